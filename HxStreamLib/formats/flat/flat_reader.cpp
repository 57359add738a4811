/*
 * Turns a FlatDescription into a FileLayout, then delivers raw pixels one row at a time. The
 * constructor checks the description before anything computes with it, and settles the stored
 * sample width before it counts frames. ReadRow finds a row's place in the file and hands on to an
 * RGB or a single-channel path. RowExtent links the two stages: it bounds a row's bytes for
 * counting frames, for refusing rows that start before the file, and for reading. Both paths share
 * one scratch buffer, so calls on a reader must not overlap.
 */
#include "HxStreamLib/formats/flat/flat_reader.h"

#include "HxStreamLib/core/pixel_conversion.h"
#include "HxStreamLib/core/raster_codec.h"
#include "common/pixels/sample_packing.h"
#include "platform/base/numeric.h"
#include "platform/graphics/color.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::stream {
namespace {

using Class = FlatDescription::Class;

/// A bit of the file becomes a byte of the image.
constexpr int kLargestExpansion = 8;

// Neighbouring bytes of RGB then belong to one channel, and the sample offsets say where the other
// two channels lie.
bool HasChannelRows(const FlatDescription& image)
{
    return image.nextSample == 1;
}

/// Whether pixels are three bytes, with red first for a step of 1 and last for -1.
bool HasTriples(const FlatDescription& image, int step)
{
    return image.nextSample == 3 && image.sampleOffset == step && image.sampleOffset1 == step;
}

// The third offset is the sum of both steps: 1 and 1 give {0, 1, 2}, and -1 and -1 give {0, -1,
// -2}. The sum is made in 64 bits so that large steps do not overflow.
std::array<std::int64_t, 3> ChannelOffsets(const FlatDescription& image)
{
    return {0, image.sampleOffset, std::int64_t{image.sampleOffset} + image.sampleOffset1};
}

void CheckDescription(const FlatDescription& image)
{
    // CountFrames divides by lineOffset and height, so neither may be 0.
    Require(std::min({image.width, image.height, image.lineOffset}) >= 1 && image.startOffset >= 0,
            E_INVALIDARG, "The description gives a size below 1 or a start before the file.");
    const int bits = image.bits;
    const bool isKnownDepth =
        bits == 12 || (bits >= 1 && bits <= 32 && std::has_single_bit(unsigned(bits)));
    // The limit for palettes also keeps the table that ReadPalette allocates to at most 3 << 8 =
    // 768 bytes.
    Require(isKnownDepth && (image.imageClass != Class::Palette || bits <= 8), E_INVALIDARG,
            fmt::format("Samples of {} bits cannot be read.", bits));
    Require(
        image.imageClass != Class::Rgb ||
            (bits == 8 && (HasChannelRows(image) || HasTriples(image, 1) || HasTriples(image, -1))),
        E_INVALIDARG, "RGB is read with 8 bits, as triples or as a row for each channel.");
}

} // namespace

FlatReader::FlatReader(File file, const FlatDescription& description)
    : file_(std::move(file)), description_(description)
{
    CheckDescription(description_);
    file_.SetErrorCode(STG_E_READFAULT);
    layout_ = {
        .width = description_.width,
        .height = description_.height,
        .channels = description_.Channels(),
        .bitDepth = std::max(description_.bits, 8),
        .colorModel = description_.imageClass == Class::Rgb ? hxcmRGB : hxcmMinIsBlack,
        .availableBytes = CheckedProduct(file_.Size(), kLargestExpansion),
    };
    // Must precede CountFrames, whose call to RowExtent depends on storedBits_ and the data type.
    DescribeSamples();
    layout_.frames = CountFrames();
    if (description_.imageClass == Class::Palette && description_.palette >= 0)
        ReadPalette();
}

void FlatReader::DescribeSamples()
{
    const bool bigEndian = description_.byteOrder == ByteOrder::Big;
    storedBits_ = description_.bits;
    // Twelve bits stay packed, two samples in three bytes, only if big-endian and without a bit
    // offset. Otherwise each sample fills a word and is read as 16 bits, while the layout's
    // bitDepth remains 12.
    if (storedBits_ == 12 && (!bigEndian || description_.bitOffset != 0))
        storedBits_ = 16;

    layout_.dataType = storedBits_ <= 8    ? DataType::UnsignedChar
                       : storedBits_ <= 16 ? DataType::UnsignedShort
                                           : DataType::UnsignedLong;
    if (storedBits_ == 16) {
        Require(description_.bitOffset > -16 && description_.bitOffset < 16, E_INVALIDARG,
                "The bit offset shifts everything out of a word.");
        layout_.swapBytes = bigEndian;
        layout_.bitShift = description_.bitOffset;
    } else if (storedBits_ == 32) {
        // The wrong way round, but the descriptors that are in use were written to match.
        layout_.swapBytes = !bigEndian;
    }
}

/// An image whose colour table the file does not hold stays grey.
void FlatReader::ReadPalette()
{
    Bytes table(3 << description_.bits);
    if (file_.ReadSomeAt(description_.palette, table) < table.size())
        return;
    std::vector<COLORREF> colors;
    for (std::size_t i = 0; i < table.size(); i += 3)
        colors.push_back(RGB(table[i], table[i + 1], table[i + 2]));
    if (IsIdentityPalette(colors))
        return;
    layout_.colorModel = hxcmPalette;
    // Indices below 8 bits are unpacked as Scaled, just like grey samples, so the palette is
    // spread by the same depth to fit them.
    layout_.palette = SpreadPalette(colors, description_.bits);
}

// With 100 pixels, triples of step 1 give {0, 300}. Step -1 gives {-2, 298}, because the row's
// offset is that of red, the last byte of its triple.
FlatReader::Extent FlatReader::RowExtent() const
{
    const std::int64_t width = description_.width;
    if (description_.imageClass == Class::Rgb) {
        const auto [first, last] = std::ranges::minmax(ChannelOffsets(description_));
        return {first, last + (width - 1) * description_.nextSample + 1};
    }
    // A nextSample of 1 means adjacent samples of whatever depth. Any other value is a distance in
    // bytes, and a negative one runs the row backwards.
    if (description_.nextSample == 1)
        return {0, std::int64_t(PackedSize(width, storedBits_))};
    const std::int64_t lastSample = (width - 1) * description_.nextSample;
    return {std::min<std::int64_t>(lastSample, 0),
            std::max<std::int64_t>(lastSample, 0) + layout_.SampleBytes()};
}

/// Channels that lie far apart reach beyond their rows, and must not be taken for further frames.
std::int32_t FlatReader::CountFrames() const
{
    // Take 100 x 50 pixels in channel planes, with a lineOffset of 100 and both sample offsets
    // 5000. A row then ends at 10100, so the overhang is 10000, and a file of 15000 bytes holds
    // one frame instead of three.
    const std::int64_t overhang =
        std::max<std::int64_t>(RowExtent().end - description_.lineOffset, 0);
    const std::int64_t dataBytes = std::int64_t(file_.Size()) - description_.startOffset - overhang;
    const std::int64_t frames = dataBytes / description_.lineOffset / description_.height;
    return std::int32_t(std::clamp<std::int64_t>(frames, 1, INT32_MAX));
}

void FlatReader::ReadRow(std::int32_t frame, std::int32_t row, MutableByteSpan line)
{
    Require(frame >= 0 && frame < layout_.frames && row >= 0 && row < layout_.height &&
                std::ssize(line) == layout_.LineBytes(),
            E_INVALIDARG);
    const std::int64_t rowInFile = std::int64_t{frame} * layout_.height + row;
    const std::int64_t position = description_.startOffset + rowInFile * description_.lineOffset;
    // Triples with blue first and a startOffset of 0 fail here, as their first row would begin at
    // -2.
    Require(position + RowExtent().begin >= 0, STG_E_SEEKERROR, "A row starts before the file.");
    if (description_.imageClass == Class::Rgb)
        ReadRgbRow(position, line);
    else
        ReadSingleChannelRow(position, line);
}

void FlatReader::ReadRgbRow(std::int64_t position, MutableByteSpan line)
{
    if (!HasChannelRows(description_)) {
        file_.ReadAt(position + RowExtent().begin, line);
        if (HasTriples(description_, -1))
            SwapRedBlue(line);
        return;
    }
    const std::size_t width = description_.width;
    stored_.resize(line.size());
    const auto channel = [&](std::size_t index) {
        // Each channel fills its own third of the buffer, so the order in which the call below
        // evaluates its arguments does not matter.
        const MutableByteSpan samples = std::span(stored_).subspan(index * width, width);
        file_.ReadAt(position + ChannelOffsets(description_)[index], samples);
        return samples;
    };
    InterleavePlanes(line, channel(0), channel(1), channel(2), DataType::UnsignedChar);
}

void FlatReader::ReadSingleChannelRow(std::int64_t position, MutableByteSpan line)
{
    const std::size_t sampleBytes = layout_.SampleBytes();
    const bool isPacked = storedBits_ % 8 != 0;
    const bool isContiguous = description_.nextSample == 1;
    if (isContiguous && !isPacked)
        return file_.ReadAt(position, line);

    // The whole span is read at once, gaps included, and the samples are then picked from memory.
    const auto [begin, end] = RowExtent();
    stored_ = file_.ReadAt(position + begin, end - begin);
    const ByteSpan stored = stored_;
    const SampleMode mode = storedBits_ < 8 ? SampleMode::Scaled : SampleMode::Unscaled;
    if (isContiguous)
        return UnpackSamples(line, stored, description_.width, storedBits_, mode);

    for (std::int64_t x = 0; x < description_.width; ++x) {
        // Subtracting begin keeps the index from going negative: with 100 samples at a nextSample
        // of -2, begin is -198, so x = 0 reads at 198 and x = 99 at 0.
        const ByteSpan sample = stored.subspan(x * description_.nextSample - begin, sampleBytes);
        if (isPacked)
            UnpackSamples(line.subspan(x * sampleBytes), sample, 1, storedBits_, mode);
        else
            std::ranges::copy(sample, &line[x * sampleBytes]);
    }
}

} // namespace hx::stream
