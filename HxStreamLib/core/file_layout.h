#pragma once

#include "HxStreamLib/core/data_type.h"
#include "interfaces/HxStreamLib/stream_types.types.h"

#include <limits>
#include <vector>

namespace hx::stream {

/// The frames of a file: their size, their samples, and the lines that the format delivers.
struct FileLayout {
    std::int32_t width = -1;
    std::int32_t height = -1;
    /// Not counting a fourth sample that `packRgbx` drops.
    std::int32_t channels = 1;
    std::int32_t frames = 0;
    DataType dataType = DataType::UnsignedChar;
    /// The bits of a sample in the file; 0 stands for all the bits of `dataType`.
    std::int32_t bitDepth = 0;
    /// The lines of a hxcmMinIsWhite file are inverted as they are stored.
    hxColorModel colorModel = hxcmRGB;
    /// The colours of a hxcmPalette file, as 0x00BBGGRR.
    std::vector<COLORREF> palette;

    /// The significant bits of the image's samples; 0 stands for 12 if `bitDepth` is 12, and
    /// otherwise for all the bits of `dataType`.
    std::int32_t imageBits = 0;
    /// The host's colour class of the image; 0 lets the colour model and the channels decide.
    std::int32_t colorClass = 0;

    /// Lines hold fields of `bitDepth` bits, most significant first. Fields of 1, 2 and 4 bits are
    /// scaled to 0..255; others keep their value.
    bool packed = false;
    /// Samples are shifted right by this many bits, or left if it is negative.
    std::int32_t bitShift = 0;
    /// Lines hold four samples a pixel, of which the first three are the channels.
    bool packRgbx = false;
    /// Samples are big-endian.
    bool swapBytes = false;
    /// Samples that were signed and that the codec has raised by half the range of `bitDepth` bits,
    /// as lines of signed data types are raised: the image is calibrated alike.
    bool raisedSigned = false;
    /// The last row comes first in the file, so lines are asked for from the bottom up.
    bool bottomUp = false;

    /// The most bytes of lines that the file can give: its length less its headers, times the
    /// largest expansion of its codec. Frames beyond that are refused before an image is made.
    std::int64_t availableBytes = std::numeric_limits<std::int64_t>::max();
    /// The pixels lie in the file as they are delivered, so that `availableBytes` is what the file
    /// holds, and a claim beyond it is a damaged header rather than a short file.
    bool storedPlain = false;

    std::int32_t SampleBytes() const { return GetDataTypeSize(dataType); }
    /// The samples of a line, dropped ones included.
    std::int64_t LineSamples() const { return std::int64_t{width} * (packRgbx ? 4 : channels); }
    /// The size of a line as the format delivers it.
    std::int64_t LineBytes() const;
    std::int64_t FrameBytes() const { return LineBytes() * height; }
};

// Nothing is allocated on the word of a header before it has passed these checks.

/// Throws unless every size is positive and a line, a frame and all frames can be addressed.
void CheckLayout(const FileLayout& layout);

/// Throws if the file is too short to hold this frame and those before it: kInvalidSource, with
/// both sizes, where its pixels are stored plain, and else kReadFailed.
void CheckFileHolds(const FileLayout& layout, std::int32_t frame);

/// How many of the frames the file can hold, at least one.
std::int32_t FramesHeld(const FileLayout& layout);

/// The bytes of a file that follow its headers, none if they are longer than the file.
std::int64_t BytesAfter(std::uint64_t fileSize, std::uint64_t headerBytes);

/// Checks a layout, fills in the fields that were left 0, and turns a palette that is the grey
/// ramp into plain grey.
FileLayout Completed(FileLayout layout);

/// The text of the ColorSpace property.
std::u16string_view ColorModelName(hxColorModel model);

} // namespace hx::stream
