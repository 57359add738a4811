#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"

#include "common/pixels/sample_packing.h"
#include "common/tiff/private_tags.h"
#include "common/tiff/row_decoder.h"
#include "imagesets/common/messages.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

namespace hx::imagesets {
namespace {

/// Grey, palette indices (read as grey) and RGB.
constexpr std::uint16_t kLastPhotometric = PHOTOMETRIC_RGB;

/// The sizes of sample that are unpacked into whole bytes or words.
bool IsPacked(int bits)
{
    return bits == 1 || bits == 12;
}

template <class Step>
void Decoding(Step step)
{
    try {
        step();
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY || error.Code() == kCorruptSetData)
            throw;
        Throw(kSetReadFailed, error.Detail());
    }
}

FrameShape ShapeOfDirectory(const tiff::DirectoryInfo& info)
{
    Require(info.photometric <= kLastPhotometric, kSetOptionsNotSupported,
            "the frame file holds colours that a set cannot show");
    const int bits = info.bitsPerSample;
    Require(IsPacked(bits) || (bits % 8 == 0 && bits > 0 && bits <= 64), kSetOptionsNotSupported,
            "the frame file holds samples of a size that no set has");
    return {.width = std::int32_t(info.width),
            .height = std::int32_t(info.length),
            .samplesPerPixel = info.samplesPerPixel,
            .bytesPerSample = bits == 1 ? 1 : (bits + 7) / 8};
}

/// Rows of packed samples become bytes of 0 or 255 (1 bit), or 16-bit words (12 bits).
void UnpackRows(ByteSpan packed, std::size_t rowBytes, std::size_t count, std::size_t samples,
                int bits, MutableByteSpan target)
{
    const std::size_t targetRow = target.size() / count;
    for (std::size_t row = 0; row < count; ++row)
        UnpackSamples(target.subspan(row * targetRow, targetRow),
                      packed.subspan(row * rowBytes, rowBytes), samples, bits,
                      ImageSampleMode(bits));
}

/// Copies the samples of one plane into every `samples`th place of interleaved rows.
void Interleave(ByteSpan plane, std::size_t sample, const FrameShape& shape, MutableByteSpan frame)
{
    const std::size_t bytes = std::size_t(shape.bytesPerSample);
    const std::size_t pixelBytes = bytes * std::size_t(shape.samplesPerPixel);
    const std::size_t pixels = plane.size() / bytes;
    for (std::size_t p = 0; p < pixels; ++p)
        std::memcpy(frame.data() + p * pixelBytes + sample * bytes, plane.data() + p * bytes,
                    bytes);
}

} // namespace

FrameFileReader::FrameFileReader() = default;
FrameFileReader::~FrameFileReader() = default;

void FrameFileReader::Open(const std::filesystem::path& path)
{
    if (file_ && path == path_)
        return;
    Close();
    Require(!path.empty(), kCannotOpenSetFile, "a frame file of the set is missing");
    try {
        file_ = std::make_unique<tiff::TiffReader>(path);
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kCannotOpenSetFile, error.Detail());
    }
    path_ = path;
}

void FrameFileReader::Close()
{
    file_.reset();
    path_.clear();
}

void FrameFileReader::Select(std::int32_t frame)
{
    Require(file_, E_INVALIDARG);
    Require(frame >= 0 && std::size_t(frame) < file_->FrameCount(), kCorruptSetHeader,
            fmt::format("the frame file has no frame {}", frame));
    Decoding([&] { file_->SelectFrame(std::size_t(frame)); });
}

FrameShape FrameFileReader::ShapeOf(std::int32_t frame)
{
    Select(frame);
    return ShapeOfDirectory(file_->Current());
}

const tiff::DirectoryTags* FrameFileReader::OwnTagsOf(std::int32_t frame)
{
    Select(0);
    if (!tiff::HasOwnFileMarker(file_->Tags()))
        return nullptr;
    Select(frame);
    return &file_->Tags();
}

FrameFileInfo FrameFileReader::InfoOf(std::int32_t frame)
{
    Select(frame);
    const tiff::DirectoryInfo info = file_->Current();
    constexpr std::int32_t kUnsigned = 1;
    constexpr std::int32_t kFloat = 2;
    constexpr std::int32_t kGrey = 1;
    constexpr std::int32_t kRgb = 4;
    const bool rgb = info.photometric == PHOTOMETRIC_RGB && info.samplesPerPixel >= 3;
    return {.width = std::int32_t(info.width),
            .height = std::int32_t(info.length),
            .dataType = info.sampleFormat == SAMPLEFORMAT_IEEEFP ? kFloat : kUnsigned,
            .interpretation = rgb ? kRgb : kGrey,
            // A frame of 1 bit is read as bytes.
            .bitDepth = info.bitsPerSample == 1 ? 8 : info.bitsPerSample};
}

void FrameFileReader::ReadFrame(std::int32_t frame, const FrameShape& shape,
                                MutableByteSpan destination)
{
    Select(frame);
    const FrameShape stored = ShapeOfDirectory(file_->Current());
    Require(stored.width == shape.width && stored.height == shape.height &&
                stored.samplesPerPixel == shape.samplesPerPixel &&
                stored.bytesPerSample == shape.bytesPerSample &&
                destination.size() >= shape.Bytes(),
            kCorruptSetData, "a frame file holds a frame of another shape than the set's");
    if (shape.Bytes() == 0)
        return;
    Decoding([&] { ReadRows(shape, destination); });
}

void FrameFileReader::ReadRows(const FrameShape& shape, MutableByteSpan destination)
{
    tiff::RowDecoder rows(*file_);
    const int bits = rows.Directory().bitsPerSample;
    const bool packed = IsPacked(bits);
    const std::size_t rowBytes = rows.RowBytes();
    const std::uint32_t band = rows.BandRows();
    const bool separate = rows.Directory().HasSeparatePlanes() && shape.samplesPerPixel > 1;
    const std::size_t planeSamples = separate ? 1 : std::size_t(shape.samplesPerPixel);
    const std::size_t frameRow = shape.Bytes() / std::size_t(shape.height);
    // The samples of one row of one plane, as the frame holds them.
    const std::size_t planeRow = frameRow / (separate ? std::size_t(shape.samplesPerPixel) : 1);
    Require(packed ? PackedSize(std::size_t(shape.width) * planeSamples, bits) == rowBytes
                   : rowBytes == planeRow,
            kCorruptSetData, "a frame file's rows are not those of its frame");
    const bool direct = !separate && !packed;
    if (!direct)
        plane_.resize(rowBytes * band + planeRow * band);
    const std::uint16_t planes = separate ? std::uint16_t(shape.samplesPerPixel) : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t y = 0; y < std::uint32_t(shape.height); y += band) {
            const std::size_t count = std::min<std::size_t>(band, std::size_t(shape.height) - y);
            const MutableByteSpan frameRows = destination.subspan(y * frameRow, count * frameRow);
            if (direct) {
                rows.Read(0, y, frameRows);
                continue;
            }
            const MutableByteSpan stored(plane_.data(), count * rowBytes);
            rows.Read(plane, y, stored);
            MutableByteSpan samples = stored;
            if (packed) {
                samples = MutableByteSpan(plane_.data() + rowBytes * band, count * planeRow);
                UnpackRows(stored, rowBytes, count, std::size_t(shape.width) * planeSamples, bits,
                           separate ? samples : frameRows);
                if (!separate)
                    continue;
            }
            Interleave(samples, plane, shape, frameRows);
        }
    }
}

std::filesystem::path ResolveFramePath(const std::filesystem::path& path,
                                       const std::filesystem::path& folder)
{
    const std::filesystem::path beside = folder / path.filename();
    for (const std::filesystem::path& candidate : {path, beside})
        if (FileExists(candidate))
            return candidate;
    for (const std::filesystem::path& candidate : {path, beside})
        if (const std::optional<std::filesystem::path> found = FindCompanion(candidate))
            return *found;
    return {};
}

} // namespace hx::imagesets
