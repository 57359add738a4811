#pragma once

#include "platform/files/file.h"

#include <string>

namespace hx::stream {

/// The header of a Bio-Rad PIC file. The planes follow it, and the notes follow them.
struct PicHeader {
    static constexpr std::int64_t kSize = 76;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 0;
    bool hasNotes = false;
    /// Else the samples have 16 bits.
    bool hasByteSamples = false;
};

/// What is used of the notes. Of two that say the same, the later one counts.
struct PicNotes {
    std::string comment;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::string unit;
};

PicHeader ReadPicHeader(const File& file);

/// A chain that the end of the file breaks gives what came before.
PicNotes ReadPicNotes(const File& file, std::uint64_t offset);

} // namespace hx::stream
