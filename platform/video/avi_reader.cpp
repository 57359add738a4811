/*
 * Gives the picture for a frame number, either straight from uncompressed rows or through a codec.
 * Frames are mapped to the chunks that hold data, so an empty frame shows the chunk before it, and
 * decoding counts in chunks, not in frames. A decoder only moves forwards: nextChunk_, delay_ and
 * hasPicture_ tell whether a request can go on from the last one or must restart at a key frame.
 * Chunks share one buffer, so the rows of an uncompressed picture last only until another chunk is
 * read.
 */
#include "platform/video/avi_reader.h"

#include "platform/base/byte_reader.h"
#include "platform/base/error.h"

#include <algorithm>
#include <utility>

namespace hx::video {
namespace {

/// No codec reorders more frames than this.
constexpr std::size_t kLongestDelay = 32;

/// The compression of uncompressed pixels whose header is followed by a mask for each colour.
constexpr FourCc kBitFields = 3;
constexpr std::uint32_t kGreenMask555 = 0x03E0;
constexpr std::uint32_t kGreenMask888 = 0xFF00;

bool IsUncompressed(const FrameFormat& format)
{
    if (format.compression != kBitFields)
        return format.compression == 0;
    // The masks are red, green and blue, four bytes each, so green starts at byte 4. A 565 picture
    // has 0x07E0 there and goes to a codec, because LayoutOf takes 16 bits for 555.
    const std::uint32_t green =
        format.extra.size() >= 8 ? Load<std::uint32_t>(&format.extra[4]) : 0;
    return green == kGreenMask555 || green == kGreenMask888;
}

PixelLayout LayoutOf(int bitCount)
{
    switch (bitCount) {
    case 8:
        return PixelLayout::Indexed;
    case 16:
        return PixelLayout::Rgb555;
    case 24:
        return PixelLayout::Bgr;
    case 32:
        return PixelLayout::Bgrx;
    default:
        Throw(AVIERR_UNSUPPORTED, "Only movies of 8, 16, 24 and 32 bits a pixel can be read.");
    }
}

/// Colours that a table lacks are black. Where there is no table at all, indices are greys.
Palette PaletteOf(const FrameFormat& format)
{
    const std::size_t stored = format.extra.size() / sizeof(std::uint32_t);
    if (stored == 0 && format.colorsUsed == 0)
        return GreyRamp();
    const std::size_t used = format.colorsUsed > 0 ? format.colorsUsed : kPaletteSize;
    Palette palette{};
    // The stored table may be shorter than the header claims, or longer than a palette, so the
    // smallest of the three counts is the limit.
    for (std::size_t i = 0; i < std::min({stored, used, kPaletteSize}); ++i)
        palette[i] = Load<std::uint32_t>(&format.extra[i * sizeof(std::uint32_t)]);
    return palette;
}

/// Unlike a colour table, the record of a change has red first.
Palette Changed(Palette palette, ByteSpan record)
{
    ByteReader in(record, ByteOrder::Big, AVIERR_FILEREAD);
    const std::size_t first = in.U8();
    const std::size_t count = in.U8();
    // A count of 0 means every colour from the first index on. A run that would pass the end of
    // the palette is cut there.
    const std::size_t end = count > 0 ? std::min(first + count, kPaletteSize) : kPaletteSize;
    in.Skip(2);
    // Read with the high byte first, the bytes 10 20 30 00 make 0x10203000, and the shift drops
    // the last one and leaves 0x102030.
    for (std::size_t i = first; i < end; ++i)
        palette[i] = in.U32() >> 8;
    return palette;
}

File OpenMovie(const std::filesystem::path& path)
{
    File file(path, File::Mode::Read, AVIERR_FILEOPEN);
    // From here on a failure is one of reading, no longer of opening.
    file.SetErrorCode(AVIERR_FILEREAD);
    return file;
}

/// The position of the last element that is not above the value, or else 0.
std::size_t LastUpTo(const std::vector<std::size_t>& sorted, std::size_t value)
{
    // In {0, 3, 7} the value 5 gives position 1. An empty list also gives 0, so callers that use
    // the result as an index need a list with elements.
    return std::max<std::size_t>(std::ranges::upper_bound(sorted, value) - sorted.begin(), 1) - 1;
}

} // namespace

// Each initialiser uses the member before it, so the class must declare file_, stream_ and
// palette_ in this order.
AviReader::AviReader(const std::filesystem::path& path)
    : file_(OpenMovie(path)), stream_(ReadVideoStream(file_)), palette_(PaletteOf(stream_.format))
{
    // Frames of 900, 0 and 300 bytes, of which only the first is a key frame, make frameOfChunk_
    // {0, 2} and keyChunks_ {0}.
    for (std::size_t index = 0; index < stream_.frames.size(); ++index) {
        const Sample& frame = stream_.frames[index];
        if (frame.size == 0)
            continue;
        // The first chunk counts as a key in any case, so there is always one to start from, even
        // if the file was walked and no frame is marked.
        if (frame.isKey || keyChunks_.empty())
            keyChunks_.push_back(frameOfChunk_.size());
        frameOfChunk_.push_back(index);
    }
}

Picture AviReader::Frame(std::size_t index)
{
    Require(index < stream_.frames.size() && !frameOfChunk_.empty(), AVIERR_FILEREAD,
            "The movie lacks the frame.");
    // With chunks for frames 0 and 2, frame 1 gives chunk 0. Frames before the first chunk show
    // that chunk.
    const std::size_t number = LastUpTo(frameOfChunk_, index);
    Picture picture =
        IsUncompressed(stream_.format) ? UncompressedPicture(number) : DecodedPicture(number);
    // Changes are numbered by frame, empty ones included, so the frame's index is used here and
    // not the chunk's number.
    if (picture.layout == PixelLayout::Indexed && !stream_.paletteChanges.empty())
        picture.palette = &PaletteAt(index);
    return picture;
}

const Palette& AviReader::PaletteAt(std::size_t index)
{
    const std::vector<PaletteChange>& changes = stream_.paletteChanges;
    // Changes can only be applied forwards. With changes at frames 10 and 50 both made, a request
    // for frame 30 starts over from the file's own palette and makes just the first.
    if (changesMade_ > 0 && changes[changesMade_ - 1].frame > index) {
        changedPalette_ = palette_;
        changesMade_ = 0;
    }
    for (; changesMade_ < changes.size() && changes[changesMade_].frame <= index; ++changesMade_) {
        const Sample& record = changes[changesMade_].record;
        changedPalette_ = Changed(changedPalette_, file_.ReadAt(record.offset, record.size));
    }
    return changedPalette_;
}

/// Past the last, chunks are empty.
ByteSpan AviReader::ReadChunk(std::size_t number)
{
    if (number >= frameOfChunk_.size())
        return {};
    const Sample& frame = stream_.frames[frameOfChunk_[number]];
    // The span returned points into this buffer, so the next call overwrites it.
    buffer_.resize(frame.size);
    file_.ReadAt(frame.offset, buffer_);
    return buffer_;
}

Picture AviReader::UncompressedPicture(std::size_t number)
{
    const FrameFormat& format = stream_.format;
    const PixelLayout layout = LayoutOf(format.bitCount);
    const int height = std::abs(format.height);
    const std::ptrdiff_t stride = format.RowBytes();
    const ByteSpan rows = ReadChunk(number);
    // Dividing the size avoids a product of height and stride that might overflow. The height is
    // not 0, as ReadFrameFormat has checked.
    Require(std::ssize(rows) / height >= stride, AVIERR_FILEREAD, "A frame is cut short.");
    if (format.height < 0)
        return {format.width, height, layout, rows.data(), stride, &palette_};
    // Rows are stored from the bottom up, so the top one comes last. With three rows of 8 bytes
    // the picture starts at byte 16 and has a stride of -8.
    return {format.width, height, layout, &rows[(height - 1) * stride], -stride, &palette_};
}

Picture AviReader::DecodedPicture(std::size_t number)
{
    if (!decoder_)
        StartDecoder();
    // The decoder shows a chunk's picture only after delay_ more chunks have gone in.
    const std::size_t last = number + delay_;
    std::size_t key = KeyAtOrBefore(number);
    // The decoder restarts if an earlier run was broken off, if it has gone too far, or if a later
    // key frame lets it skip chunks. With a delay of 2, chunk 10 needs chunks up to 12: a
    // nextChunk_ of 13 means its picture is already there, and 14 means it has passed.
    if (!nextChunk_ || *nextChunk_ > last + 1 || *nextChunk_ < key)
        RestartAt(key);
    DecodeThrough(last);

    // A frame that is shown before a key frame but stored after it needs the key frame before.
    if (!hasPicture_ && key > 0) {
        RestartAt(KeyAtOrBefore(key - 1));
        DecodeThrough(last);
    }
    Require(hasPicture_, AVIERR_FILEREAD, "A frame cannot be decoded.");
    return decoder_->LastPicture();
}

void AviReader::StartDecoder()
{
    decoder_ = LoadCodecs().NewDecoder(stream_.format, palette_);
    nextChunk_ = 0;
    // Measures the delay by feeding chunks until a picture appears: if that happens at chunk 2,
    // delay_ is 2. In a movie shorter than this, ReadChunk supplies empty chunks that let the
    // decoder hand out what it holds.
    for (DecodeThrough(0); !hasPicture_ && delay_ < kLongestDelay;)
        DecodeThrough(++delay_);
}

void AviReader::RestartAt(std::size_t number)
{
    decoder_->Restart();
    nextChunk_ = number;
    hasPicture_ = false;
}

void AviReader::DecodeThrough(std::size_t number)
{
    // nextChunk_ is empty while decoding runs, so if a read or the decoder throws, the next
    // request sees an unknown position and restarts.
    for (std::size_t next = *std::exchange(nextChunk_, std::nullopt); next <= number; ++next)
        hasPicture_ |= decoder_->Decode(ReadChunk(next));
    nextChunk_ = number + 1;
}

// Frame has made sure that there is a chunk, and the first chunk is always a key, so keyChunks_
// has an element here.
std::size_t AviReader::KeyAtOrBefore(std::size_t number) const
{
    return keyChunks_[LastUpTo(keyChunks_, number)];
}

} // namespace hx::video
