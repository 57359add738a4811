#pragma once

// The language that tells how a file without a format of its own is laid out. docs/flat-files.md
// describes it.

#include "platform/files/file.h"

namespace hx::stream {

/// The layout of one kind of file. Offsets are in bytes.
struct FlatDescription {
    enum class Class { Bilevel, Grey, Palette, Rgb };

    static constexpr std::int32_t kNoPalette = -1;

    Class imageClass{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// Of one sample.
    std::int32_t bits = 0;
    std::int32_t startOffset = 0;
    /// From a row to the next.
    std::int32_t lineOffset = 0;
    /// From the first channel of a pixel to its second, and from that to its third.
    std::int32_t sampleOffset = 1;
    std::int32_t sampleOffset1 = 0;
    /// From a sample to the next of its channel; 1 also stands for "no gap".
    std::int32_t nextSample = 1;
    ByteOrder byteOrder = ByteOrder::Big;
    /// How far a word is shifted right.
    std::int32_t bitOffset = 0;
    /// Where the colour table lies.
    std::int32_t palette = kNoPalette;

    int Channels() const { return imageClass == Class::Rgb ? 3 : 1; }
};

/// The first description in the text that fits the file; the text after it is not looked at.
/// Throws E_INVALIDARG if there is none, or an error before it.
FlatDescription DescriptorParse(const File& file, std::string_view text);

} // namespace hx::stream
