#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"

#include "common/pixels/sample_packing.h"
#include "common/tiff/colour_map.h"
#include "common/tiff/private_tags.h"
#include "common/tiff/row_decoder.h"
#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/byte_order.h"
#include "platform/base/sign_bits.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace hx::imagesets {
namespace {

/// The most bytes of rows that an area read decodes at once.
constexpr std::size_t kLargestRun = std::size_t{1} << 20;

/// The sizes of sample that are unpacked into whole bytes or words.
bool IsPacked(int bits)
{
    return bits == 1 || bits == 12;
}

/// Runs a step of libtiff's on frame `frame` of the file, whose failure names both.
template <class Step>
void Decoding(const std::filesystem::path& file, std::int32_t frame, Step step)
{
    try {
        step();
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY || error.Code() == kCorruptSetData)
            throw;
        Throw(kSetReadFailed,
              fmt::format("frame {} of \"{}\": {}", frame, ToUtf8(PathText(file)), error.Detail()));
    }
}

bool IsJpegYcbcr(const tiff::DirectoryInfo& info)
{
    return info.photometric == PHOTOMETRIC_YCBCR && info.compression == COMPRESSION_JPEG;
}

/// The samples of a pixel that are its colours: those beyond, as alpha, are dropped, as the
/// TIFF readers drop them.
int ColourSamples(const tiff::DirectoryInfo& info)
{
    const int colours = info.photometric == PHOTOMETRIC_RGB || IsJpegYcbcr(info) ? 3 : 1;
    return std::min<int>(info.samplesPerPixel, colours);
}

/// Grey, palette indices, RGB, and JPEG's YCbCr, which is decoded as RGB. A palette of colours
/// gives three samples of the size of its indices, `colours` its map.
FrameShape ShapeOfDirectory(const tiff::DirectoryInfo& info, const tiff::ColourMap& colours)
{
    Require(info.photometric <= PHOTOMETRIC_PALETTE || IsJpegYcbcr(info), kSetOptionsNotSupported,
            "the frame file holds colours that a set cannot show");
    const int bits = info.bitsPerSample;
    Require(IsPacked(bits) || (bits % 8 == 0 && bits > 0 && bits <= 64), kSetOptionsNotSupported,
            "the frame file holds samples of a size that no set has");
    return {.width = std::int32_t(info.width),
            .height = std::int32_t(info.length),
            .samplesPerPixel = colours.Empty() ? ColourSamples(info) : 3,
            .bytesPerSample = bits == 1 ? 1 : (bits + 7) / 8};
}

/// Copies the first samples of each stored pixel, as many as a pixel of the frame holds.
void DropExtraSamples(ByteSpan stored, std::size_t storedPixel, MutableByteSpan frameRows,
                      std::size_t framePixel)
{
    const std::size_t pixels = std::min(frameRows.size() / framePixel, stored.size() / storedPixel);
    for (std::size_t p = 0; p < pixels; ++p)
        std::memcpy(frameRows.data() + p * framePixel, stored.data() + p * storedPixel, framePixel);
}

/// Rows of colour indices become rows of their colours: the high bytes of the entries for 8-bit
/// indices, else the entries.
void MapColours(ByteSpan indices, std::size_t rowBytes, std::size_t count, std::size_t width,
                const tiff::ColourMap& colours, MutableByteSpan target)
{
    const bool wide = rowBytes >= 2 * width;
    const std::size_t targetRow = target.size() / count;
    for (std::size_t row = 0; row < count; ++row) {
        const std::uint8_t* in = indices.data() + row * rowBytes;
        std::uint8_t* out = target.data() + row * targetRow;
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t index = wide ? Load<std::uint16_t>(in + 2 * x) : in[x];
            const std::uint16_t rgb[] = {colours.red[index], colours.green[index],
                                         colours.blue[index]};
            for (std::size_t c = 0; c < 3; ++c) {
                if (wide)
                    Store(out + (3 * x + c) * 2, rgb[c]);
                else
                    out[3 * x + c] = std::uint8_t(rgb[c] >> 8);
            }
        }
    }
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

/// The white of a frame whose integer samples run from white, which TIFF readers turn round so
/// that 0 is black; 0 for a frame that keeps its values, as those of floating point and of one bit
/// do.
std::uint32_t WhiteOf(const tiff::DirectoryInfo& info)
{
    if (info.photometric != PHOTOMETRIC_MINISWHITE || info.sampleFormat == SAMPLEFORMAT_IEEEFP ||
        info.bitsPerSample <= 1)
        return 0;
    return info.bitsPerSample >= 32 ? 0xFFFFFFFF : (std::uint32_t{1} << info.bitsPerSample) - 1;
}

template <class Sample>
void TurnRound(MutableByteSpan samples, std::uint32_t white)
{
    for (std::size_t at = 0; at + sizeof(Sample) <= samples.size(); at += sizeof(Sample))
        Store(&samples[at], Sample(white - Load<Sample>(&samples[at])));
}

/// White becomes 0 and 0 white.
void TurnRound(MutableByteSpan samples, std::size_t bytes, std::uint32_t white)
{
    if (bytes == 1)
        return TurnRound<std::uint8_t>(samples, white);
    if (bytes == 2)
        return TurnRound<std::uint16_t>(samples, white);
    TurnRound<std::uint32_t>(samples, white);
}

/// Turns rows of red-first pixels into blue-first ones, or back.
void SwapRedAndBlue(MutableByteSpan rows, const FrameShape& shape)
{
    const std::size_t bytes = std::size_t(shape.bytesPerSample);
    const std::size_t pixelBytes = bytes * std::size_t(shape.samplesPerPixel);
    for (std::size_t at = 0; at + pixelBytes <= rows.size(); at += pixelBytes)
        std::swap_ranges(rows.data() + at, rows.data() + at + bytes, rows.data() + at + 2 * bytes);
}

} // namespace

int SignedBitsOf(const tiff::DirectoryInfo& info)
{
    return info.sampleFormat == SAMPLEFORMAT_INT && info.photometric != PHOTOMETRIC_PALETTE
               ? info.bitsPerSample
               : 0;
}

int FrameFileReader::SignedBitsOf(std::int32_t frame)
{
    Select(frame);
    return imagesets::SignedBitsOf(file_->Current());
}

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
        // The file's own failures name it; those of its content do not.
        const std::string name = ToUtf8(PathText(path));
        const std::string& detail = error.Detail();
        Throw(kCannotOpenSetFile, detail.find(name) != std::string::npos
                                      ? detail
                                      : fmt::format("\"{}\": {}", name, detail));
    }
    path_ = path;
}

void FrameFileReader::Close()
{
    file_.reset();
    path_.clear();
    ownFile_.reset();
}

void FrameFileReader::Select(std::int32_t frame)
{
    Require(file_, E_INVALIDARG);
    // A frame is the directory of that number in the file's chain, thumbnails and pages of other
    // sizes counted, as the libraries that read the file name it; only a stack of planes behind
    // one directory holds more frames than directories.
    const std::vector<tiff::DirectoryInfo>& directories = file_->Index().directories;
    const bool inChain = frame >= 0 && std::size_t(frame) < directories.size() &&
                         directories[std::size_t(frame)].width != 0;
    Require(inChain || (frame >= 0 && std::size_t(frame) < file_->FrameCount()), kCorruptSetHeader,
            fmt::format("the frame file \"{}\" has no frame {}", ToUtf8(PathText(path_)), frame));
    Decoding(path_, frame, [&] {
        if (inChain)
            file_->SelectChainDirectory(std::size_t(frame));
        else
            file_->SelectFrame(std::size_t(frame));
    });
}

FrameShape FrameFileReader::ShapeOf(std::int32_t frame)
{
    Select(frame);
    return ShapeOfSelected();
}

/// A palette whose colours are grey or of one hue gives its indices as grey, as the set's image
/// shows them; any other gives the colours of its map.
FrameShape FrameFileReader::ShapeOfSelected()
{
    const tiff::DirectoryInfo info = file_->Current();
    colours_ = {};
    if (info.photometric == PHOTOMETRIC_PALETTE) {
        const int bits = info.bitsPerSample;
        Require(bits == 8 || bits == 16, kSetOptionsNotSupported,
                "the frame file holds colour indices of a size that no set has");
        colours_ = tiff::ReadColourMap(*file_, bits);
        Require(!colours_.Empty(), kCorruptSetData, "the frame file's palette has no colours");
        if (!tiff::HoldsColours(colours_, bits))
            colours_ = {};
    }
    return ShapeOfDirectory(info, colours_);
}

bool FrameFileReader::IsOwnFile()
{
    if (!ownFile_) {
        Select(0);
        ownFile_ = tiff::HasOwnFileMarker(file_->Tags());
    }
    return *ownFile_;
}

const tiff::DirectoryTags* FrameFileReader::OwnTagsOf(std::int32_t frame)
{
    return IsOwnFile() ? &TagsOf(frame) : nullptr;
}

const tiff::DirectoryTags& FrameFileReader::TagsOf(std::int32_t frame)
{
    Select(frame);
    return file_->Tags();
}

FrameFileInfo FrameFileReader::InfoOf(std::int32_t frame)
{
    Select(frame);
    const tiff::DirectoryInfo info = file_->Current();
    const bool rgb =
        ShapeOfSelected().samplesPerPixel >= 3 &&
        (info.photometric != PHOTOMETRIC_MINISBLACK && info.photometric != PHOTOMETRIC_MINISWHITE);
    // A frame of 1 bit is read as bytes; a depth that no set file has is told as no shape, since
    // a set file that named it could not be read.
    const std::int32_t bits = info.bitsPerSample == 1 ? 8 : std::int32_t(info.bitsPerSample);
    Require(std::ranges::find(kFrameBitDepths, bits) != std::end(kFrameBitDepths),
            kSetOptionsNotSupported, "the frame file holds samples of a depth that no set has");
    return {.width = std::int32_t(info.width),
            .height = std::int32_t(info.length),
            .dataType = info.sampleFormat == SAMPLEFORMAT_IEEEFP ? hxpsFloat : hxpsUnsigned,
            .interpretation = rgb ? hxpcRGB : hxpcGray,
            .bitDepth = bits};
}

/// Rows that claim more bytes than a file of its size can hold are refused before anything is
/// allocated for them. The bound takes a pass over the file's frames, so that a claim small enough
/// to be harmless is let through without it.
void RequireHeld(const tiff::TiffReader& file, const tiff::RowDecoder& rows)
{
    constexpr double kHarmlessBytes = 1 << 26;
    const double claimed = double(rows.RowBytes()) * double(rows.Directory().length);
    Require(claimed <= kHarmlessBytes || claimed <= file.MostPixelBytes(), kCorruptSetData,
            "the frame file is too short for the rows that it claims");
}

/// How the rows of the selected frame are stored, and how the frame holds them.
class FrameFileReader::RowLayout {
public:
    RowLayout(tiff::RowDecoder& rows, const FrameShape& shape, const tiff::ColourMap& colours)
        : rows_(rows),
          shape_(shape),
          colours_(colours),
          bits_(rows.Directory().bitsPerSample),
          separate_(rows.Directory().HasSeparatePlanes() && shape.samplesPerPixel > 1 &&
                    colours.Empty()),
          extra_(!rows.Directory().HasSeparatePlanes() && colours.Empty() &&
                 rows.Directory().samplesPerPixel > shape.samplesPerPixel),
          frameRow_(shape.Bytes() / std::size_t(shape.height)),
          planeRow_(frameRow_ /
                    (separate_ || !colours.Empty() ? std::size_t(shape.samplesPerPixel) : 1))
    {
        const std::size_t planeSamples =
            std::size_t(shape.width) *
            (separate_ || !colours.Empty() ? 1 : std::size_t(shape.samplesPerPixel));
        Require(!extra_ || !IsPacked(bits_), E_INVALIDARG,
                "the frame file holds more samples than its colours");
        const std::size_t storedRow = extra_ ? planeRow_ / std::size_t(shape.samplesPerPixel) *
                                                   rows.Directory().samplesPerPixel
                                             : planeRow_;
        Require(IsPacked(bits_) ? PackedSize(planeSamples, bits_) == rows.RowBytes()
                                : rows.RowBytes() == storedRow,
                kCorruptSetData, "a frame file's rows are not those of its frame");
    }

    std::uint32_t Band() const { return rows_.BandRows(); }
    std::size_t FrameRow() const { return frameRow_; }
    /// Whether the stored rows are the frame's rows as they stand.
    bool Direct() const { return !separate_ && !extra_ && !IsPacked(bits_) && colours_.Empty(); }
    std::size_t StoredBytes() const { return rows_.RowBytes() * Band() + planeRow_ * Band(); }

    /// Decodes `count` rows from the band that starts at `y` into `frameRows`, unpacked and with
    /// their planes interleaved; `stored` holds StoredBytes().
    void Decode(std::uint32_t y, std::size_t count, MutableByteSpan frameRows,
                MutableByteSpan stored, tiff::ColumnRange columns) const
    {
        if (Direct())
            return rows_.Read(0, y, frameRows, columns);
        const std::size_t rowBytes = rows_.RowBytes();
        if (!colours_.Empty()) {
            const MutableByteSpan indices = stored.first(count * rowBytes);
            rows_.Read(0, y, indices, columns);
            return MapColours(indices, rowBytes, count, std::size_t(shape_.width), colours_,
                              frameRows);
        }
        if (extra_) {
            const MutableByteSpan pixels = stored.first(count * rowBytes);
            rows_.Read(0, y, pixels, columns);
            const std::size_t framePixel = frameRow_ / std::size_t(shape_.width);
            return DropExtraSamples(pixels, rowBytes / std::size_t(shape_.width), frameRows,
                                    framePixel);
        }
        const std::uint16_t planes = separate_ ? std::uint16_t(shape_.samplesPerPixel) : 1;
        const std::size_t planeSamples = separate_ ? 1 : std::size_t(shape_.samplesPerPixel);
        for (std::uint16_t plane = 0; plane < planes; ++plane) {
            const MutableByteSpan raw = stored.first(count * rowBytes);
            rows_.Read(plane, y, raw, columns);
            MutableByteSpan samples = raw;
            if (IsPacked(bits_)) {
                samples = stored.subspan(rowBytes * Band(), count * planeRow_);
                UnpackRows(raw, rowBytes, count, std::size_t(shape_.width) * planeSamples, bits_,
                           separate_ ? samples : frameRows);
                if (!separate_)
                    continue;
            }
            Interleave(samples, plane, shape_, frameRows);
        }
    }

private:
    tiff::RowDecoder& rows_;
    const FrameShape& shape_;
    const tiff::ColourMap& colours_;
    const int bits_;
    const bool separate_;
    /// Samples beyond the colours, in each stored pixel.
    const bool extra_;
    const std::size_t frameRow_;
    /// The samples of one row of one plane, as the frame holds them.
    const std::size_t planeRow_;
};

void FrameFileReader::SelectShaped(std::int32_t frame, const FrameShape& shape)
{
    Select(frame);
    FrameShape stored = ShapeOfSelected();
    // A set of palette images is saved as the indices and the map of each frame, and a set file
    // that gives a colour-mapped frame one sample reads it as its indices again.
    if (!colours_.Empty() && shape.samplesPerPixel == 1) {
        colours_ = {};
        stored = ShapeOfDirectory(file_->Current(), colours_);
    }
    if (stored.width == shape.width && stored.height == shape.height &&
        stored.samplesPerPixel == shape.samplesPerPixel &&
        stored.bytesPerSample == shape.bytesPerSample)
        return;
    Throw(kCorruptSetData,
          fmt::format("frame {} of \"{}\" is {} x {} pixels of {} x {} bytes, where "
                      "the set file gives {} x {} of {} x {}",
                      frame, ToUtf8(PathText(path_)), stored.width, stored.height,
                      stored.samplesPerPixel, stored.bytesPerSample, shape.width, shape.height,
                      shape.samplesPerPixel, shape.bytesPerSample));
}

void FrameFileReader::ReadFrame(std::int32_t frame, const FrameShape& shape,
                                MutableByteSpan destination)
{
    SelectShaped(frame, shape);
    Require(destination.size() >= shape.Bytes(), kCorruptSetData,
            "a frame file holds a frame of another shape than the set's");
    if (shape.Bytes() == 0)
        return;
    Decoding(path_, frame, [&] {
        tiff::RowDecoder rows(*file_);
        RequireHeld(*file_, rows);
        const RowLayout layout(rows, shape, colours_);
        // Rows stored as the frame holds them come in one call, which reads strips that follow
        // each other at once.
        if (layout.Direct()) {
            layout.Decode(0, std::size_t(shape.height), destination.first(shape.Bytes()), {}, {});
        } else {
            stored_.resize(layout.StoredBytes());
            const auto height = std::uint32_t(shape.height);
            for (std::uint32_t y = 0; y < height; y += layout.Band()) {
                const std::size_t count = std::min<std::size_t>(layout.Band(), height - y);
                layout.Decode(y, count,
                              destination.subspan(y * layout.FrameRow(), count * layout.FrameRow()),
                              stored_, {});
            }
        }
    });
    if (const std::uint32_t white = WhiteOf(file_->Current()); white != 0)
        TurnRound(destination.first(shape.Bytes()), std::size_t(shape.bytesPerSample), white);
    if (const int bits = imagesets::SignedBitsOf(file_->Current()); bits > 0)
        RaiseSignedSamples(destination.first(shape.Bytes()), std::size_t(shape.bytesPerSample),
                           bits);
    if (shape.blueFirst)
        SwapRedAndBlue(destination.first(shape.Bytes()), shape);
}

void FrameFileReader::ReadFrameArea(std::int32_t frame, const FrameShape& shape,
                                    const HXU::tCHxRect<std::int32_t>& area,
                                    MutableByteSpan destination, std::size_t pitch)
{
    SelectShaped(frame, shape);
    const int signedBits = imagesets::SignedBitsOf(file_->Current());
    const std::uint32_t white = WhiteOf(file_->Current());
    const HXU::tCHxRect<std::int32_t> bounds{0, 0, shape.width - 1, shape.height - 1};
    Require(bounds.Contains(area), E_INVALIDARG, "the area lies outside the frame");
    const std::size_t pixelBytes =
        std::size_t(shape.samplesPerPixel) * std::size_t(shape.bytesPerSample);
    const std::size_t lineBytes = std::size_t(area.Width()) * pixelBytes;
    Require(pitch >= lineBytes &&
                destination.size() >= pitch * std::size_t(area.Height() - 1) + lineBytes,
            E_INVALIDARG, "the area does not fit its destination");
    Decoding(path_, frame, [&] {
        tiff::RowDecoder rows(*file_);
        RequireHeld(*file_, rows);
        const RowLayout layout(rows, shape, colours_);
        // Rows stored as they stand are read in runs of whole bands, as many as a strip of the
        // largest size holds, rather than band by band.
        const std::uint32_t band =
            layout.Direct() ? std::max<std::uint32_t>(
                                  layout.Band(), std::uint32_t(kLargestRun / layout.FrameRow()) /
                                                     layout.Band() * layout.Band())
                            : layout.Band();
        stored_.resize(layout.Direct() ? 0 : layout.StoredBytes());
        band_.resize(layout.FrameRow() * std::min<std::size_t>(band, std::size_t(shape.height)));
        const tiff::ColumnRange columns{std::uint32_t(area.left), std::uint32_t(area.right) + 1};
        const auto top = std::uint32_t(area.top);
        const auto bottom = std::uint32_t(area.bottom);
        const std::uint32_t stored = layout.Band();
        const std::uint32_t end =
            std::min<std::uint32_t>(std::uint32_t(shape.height), (bottom / stored + 1) * stored);
        for (std::uint32_t y = top - top % stored; y <= bottom; y += band) {
            const std::size_t count = std::min(band, end - y);
            layout.Decode(y, count, {band_.data(), count * layout.FrameRow()}, stored_, columns);
            const std::uint32_t first = std::max(y, top);
            const std::uint32_t last =
                std::min<std::uint32_t>(y + std::uint32_t(count) - 1, bottom);
            for (std::uint32_t row = first; row <= last; ++row) {
                std::uint8_t* line = destination.data() + (row - top) * pitch;
                std::memcpy(line,
                            band_.data() + (row - y) * layout.FrameRow() +
                                std::size_t(area.left) * pixelBytes,
                            lineBytes);
                if (white != 0)
                    TurnRound({line, lineBytes}, std::size_t(shape.bytesPerSample), white);
                if (signedBits > 0)
                    RaiseSignedSamples({line, lineBytes}, std::size_t(shape.bytesPerSample),
                                       signedBits);
                if (shape.blueFirst)
                    SwapRedAndBlue({line, lineBytes}, shape);
            }
        }
    });
}

FrameFileReader& OpenFrameFiles::Open(const std::filesystem::path& path)
{
    std::size_t slot = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        if (files_[i].IsOpen(path)) {
            slot = i;
            break;
        }
        if (used_[i] < used_[slot])
            slot = i;
    }
    files_[slot].Open(path);
    used_[slot] = ++opens_;
    last_ = slot;
    return files_[slot];
}

void OpenFrameFiles::Close()
{
    for (FrameFileReader& file : files_)
        file.Close();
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

std::filesystem::path FindFramePath(const std::filesystem::path& path,
                                    const std::filesystem::path& folder)
{
    std::filesystem::path found = ResolveFramePath(path, folder);
    Require(!found.empty(), kCannotOpenSetFile,
            fmt::format("the frame file \"{}\" is missing", ToUtf8(PathText(path))));
    return found;
}

} // namespace hx::imagesets
