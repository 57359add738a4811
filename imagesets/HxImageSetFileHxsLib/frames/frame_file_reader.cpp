#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"

#include "common/tiff/row_decoder.h"
#include "imagesets/common/messages.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

namespace hx::imagesets {
namespace {

/// Grey, palette indices (read as grey) and RGB.
constexpr std::uint16_t kLastPhotometric = PHOTOMETRIC_RGB;

template <class Step>
void Decoding(Step step)
{
    try {
        step();
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kSetReadFailed, error.Detail());
    }
}

FrameShape ShapeOfDirectory(const tiff::DirectoryInfo& info)
{
    Require(info.photometric <= kLastPhotometric, kSetOptionsNotSupported,
            "the frame file holds colours that a set cannot show");
    Require(info.bitsPerSample % 8 == 0 && info.bitsPerSample > 0 && info.bitsPerSample <= 64,
            kSetOptionsNotSupported, "the frame file holds samples of a size that no set has");
    return {.width = std::int32_t(info.width),
            .height = std::int32_t(info.length),
            .samplesPerPixel = info.samplesPerPixel,
            .bytesPerSample = info.bitsPerSample / 8};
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
            .bitDepth = info.bitsPerSample};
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
    Decoding([&] {
        tiff::RowDecoder rows(*file_);
        const std::size_t rowBytes = rows.RowBytes();
        const std::uint32_t band = rows.BandRows();
        const bool separate = rows.Directory().HasSeparatePlanes() && shape.samplesPerPixel > 1;
        Require(rowBytes * (separate ? std::size_t(shape.samplesPerPixel) : 1) ==
                    shape.Bytes() / std::size_t(shape.height),
                kCorruptSetData, "a frame file's rows are not those of its frame");
        const std::uint16_t planes = separate ? std::uint16_t(shape.samplesPerPixel) : 1;
        if (separate)
            plane_.resize(rowBytes * band);
        for (std::uint16_t plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < std::uint32_t(shape.height); y += band) {
                const std::size_t count =
                    std::min<std::size_t>(band, std::size_t(shape.height) - y);
                if (!separate) {
                    rows.Read(0, y, destination.subspan(y * rowBytes, count * rowBytes));
                    continue;
                }
                const MutableByteSpan work(plane_.data(), count * rowBytes);
                rows.Read(plane, y, work);
                const std::size_t frameRow = rowBytes * std::size_t(shape.samplesPerPixel);
                Interleave(work, plane, shape, destination.subspan(y * frameRow, count * frameRow));
            }
        }
    });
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
