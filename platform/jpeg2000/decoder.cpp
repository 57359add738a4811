/*
 * Decodes a JPEG 2000 image with OpenJPEG and hands it out as rows of interleaved samples.
 * Construction checks the tile grid, reads the main header and settles the format; the pixels are
 * decoded once, by the first ReadRow, so a window has to be set before it. The library's image
 * then holds one plane for each component, from which rows are converted by palette, from YCbCr or
 * by plain interleaving. A decode that throws leaves the decoder failed for good.
 */
#include "platform/jpeg2000/decoder.h"

#include "platform/base/numeric.h"
#include "platform/jpeg2000/code_stream.h"
#include "platform/jpeg2000/codec_session.h"
#include "platform/jpeg2000/ycbcr.h"

#include <algorithm>
#include <chrono>

namespace hx::jpeg2000 {
namespace {

constexpr unsigned kMostBits = 16;

/// The samples that a component has for a row of the image.
class ComponentRow {
public:
    ComponentRow(const opj_image_t& image, int index, std::uint32_t row)
    {
        const opj_image_comp_t& component = image.comps[index];
        // A component of half height serves two rows of the image with each of its own: rows 6 and
        // 7 both read row 3.
        const std::uint32_t ownRow = component.h < image.comps[0].h ? row / 2 : row;
        // IsHalf also admits a half rounded down. With 2 rows for an image of 5, row 4 would ask
        // for row 2 and gets row 1.
        samples_ = component.data + std::size_t{std::min(ownRow, component.h - 1)} * component.w;
        last_ = component.w - 1;
        columnShift_ = component.w < image.comps[0].w ? 1 : 0;
        // Signed samples of 8 bits run from -128 to 127; adding 128 brings them to 0 to 255.
        offset_ = component.sgnd ? 1 << (component.prec - 1) : 0;
    }

    /// For a component of full width.
    std::int32_t operator[](std::size_t x) const { return samples_[x] + offset_; }
    /// For one that may be half as wide.
    std::int32_t Widened(std::size_t x) const
    {
        // The same limit as for rows, where an odd width has its half rounded down.
        return (*this)[std::min(x >> columnShift_, last_)];
    }

private:
    // Points into the image, which must outlive this row.
    const std::int32_t* samples_;
    std::size_t last_;
    int columnShift_;
    std::int32_t offset_;
};

// Each pass fills one channel and starts one sample further on. In RGB of 16 bits a pixel takes 6
// bytes, and green starts at byte 2. Components beyond the format's channels are not touched.
template <class Sample>
void InterleaveRow(const opj_image_t& image, std::int32_t row, const ImageFormat& format,
                   std::uint8_t* line)
{
    const std::size_t width = format.width, pixelBytes = format.channels * sizeof(Sample);
    for (int channel = 0; channel < format.channels; ++channel, line += sizeof(Sample)) {
        const ComponentRow samples(image, channel, row);
        for (std::size_t x = 0; x < width; ++x)
            Store(line + x * pixelBytes, static_cast<Sample>(samples[x]));
    }
}

/// Of a side sampled every second pixel: an odd side ends with a sample of its own.
bool IsHalf(std::uint32_t part, std::uint32_t whole)
{
    // A side of 5 may have 2 or 3 samples. Without the first test, a side of 1 would accept a
    // component of none.
    return part > 0 && (part == whole / 2 || part == (whole + 1) / 2);
}

} // namespace

// The session's transfer captures this, so a Library must stay where it was built; the decoder
// therefore holds it by pointer.
struct Decoder::Library {
    Library(CodecSession::Transfer read, std::uint64_t size)
        : session(
              [this, read = std::move(read)](std::uint64_t offset, MutableByteSpan bytes) {
                  // What this throws takes the path of a failed read: OnTransfer stores it and
                  // Check throws it again.
                  Checkpoint();
                  read(offset, bytes);
              },
              size)
    {
    }

    /// The codec reads a tile's bytes just before it decodes the tile, so what is asked here is
    /// asked between tiles.
    void Checkpoint()
    {
        // None is set during construction, so reading the headers asks nothing.
        if (!checkpoint)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheckpoint < kCheckpointInterval)
            return;
        lastCheckpoint = now;
        checkpoint();
    }

    static constexpr std::chrono::milliseconds kCheckpointInterval{50};

    std::function<void()> checkpoint;
    std::chrono::steady_clock::time_point lastCheckpoint;
    CodecSession session;
    ImagePtr image;
};

Decoder::Decoder(const File& file)
{
    const Jp2Header header = ReadJp2Header(file);
    // The offset is copied because the header is local, while the file is held by reference for as
    // long as the library reads.
    const auto read = [&file, start = header.codeStreamOffset](auto offset, MutableByteSpan bytes) {
        file.ReadAt(start + offset, bytes);
    };
    Bytes start(std::min<std::uint64_t>(header.codeStreamSize, kTileGridBytes));
    read(0, start);
    // This has to come before the codec sees the main header, which is where it reserves its
    // tiles.
    CheckTileGrid(start, header.codeStreamSize);
    library_ = std::make_unique<Library>(read, header.codeStreamSize);
    // ReadMainHeader relies on the colour space and the palette, so both are set before it.
    colorSpace_ = header.colorSpace;
    palette_ = header.palette;
    ReadMainHeader();

    // The image may start away from the origin of its grid, so its size is the difference of the
    // corners.
    const opj_image_t& image = *library_->image;
    Require(image.x1 - image.x0 == header.width && image.y1 - image.y0 == header.height, E_FAIL,
            "The file and its code stream differ about the size of the image.");
}

Decoder::Decoder(ByteSpan codeStream, ColorSpace colorSpace) : colorSpace_(colorSpace)
{
    // OnTransfer has already cut the request to the size of the code stream, so the subspan stays
    // inside it.
    const auto read = [codeStream](std::uint64_t offset, MutableByteSpan bytes) {
        std::ranges::copy(codeStream.subspan(offset, bytes.size()), bytes.begin());
    };
    CheckTileGrid(codeStream.first(std::min(codeStream.size(), kTileGridBytes)), codeStream.size());
    library_ = std::make_unique<Library>(read, codeStream.size());
    ReadMainHeader();
}

// Defined here because the unique_ptr needs the complete Library to destroy it.
Decoder::~Decoder() = default;

void Decoder::SetCheckpoint(std::function<void()> checkpoint)
{
    library_->checkpoint = std::move(checkpoint);
    // Forgets when the last one was asked, so a new checkpoint does not wait out the old interval.
    library_->lastCheckpoint = {};
}

int Decoder::ComponentCount() const
{
    return static_cast<int>(library_->image->numcomps);
}

void Decoder::ReadMainHeader()
{
    const CodecSession& session = library_->session;
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    session.Check(opj_setup_decoder(session.Codec(), &parameters));

    opj_image_t* image = nullptr;
    const OPJ_BOOL succeeded = opj_read_header(session.Stream(), session.Codec(), &image);
    // Owned before the result is checked, so that an image left by a failed call is freed too.
    library_->image.reset(image);
    session.Check(succeeded);
    CheckComponents();

    const opj_image_comp_t& first = image->comps[0];
    // This describes the rows that are given, not what is stored: indices of 4 bits with a palette
    // count as three channels of 8 bits. Only isSigned speaks of the source, as ReadRow has
    // already raised the samples.
    format_ = {
        .width = Narrow<std::int32_t>(first.w),
        .height = Narrow<std::int32_t>(first.h),
        .channels = colorSpace_ == ColorSpace::Grey && !palette_ ? 1 : 3,
        .bits = palette_ ? 8 : Narrow<std::int32_t>(first.prec),
        .isSigned = !palette_ && first.sgnd != 0,
    };
}

// Runs after the header and again after the decode. ReadRow depends on it for sizes above zero,
// planes that match, and indices that fit the palette.
void Decoder::CheckComponents() const
{
    const std::span components(library_->image->comps, library_->image->numcomps);
    const bool isYCbCr = colorSpace_ == ColorSpace::YCbCr;
    Require(components.size() >= (colorSpace_ == ColorSpace::Grey || palette_ ? 1 : 3), E_FAIL,
            "The image has too few components for its colour space.");

    const opj_image_comp_t& first = components.front();
    Require(first.w > 0 && first.h > 0, E_FAIL, "The image has no pixels.");
    Require(first.prec <= kMostBits, E_FAIL, "A sample has more than 16 bits.");
    Require(!palette_ || first.prec <= 8, E_FAIL, "An index has more than 8 bits.");
    Require(!isYCbCr || first.prec == 8, E_FAIL, "YCbCr is only read with samples of 8 bits.");
    // Components that are dropped later must match as well.
    for (const opj_image_comp_t& other : components) {
        const bool sameSize = other.w == first.w && other.h == first.h;
        // Chroma may be halved in width alone or in both directions, but not in height alone.
        const bool subsampled =
            isYCbCr && IsHalf(other.w, first.w) && (other.h == first.h || IsHalf(other.h, first.h));
        Require((sameSize || subsampled) && other.prec == first.prec, E_FAIL,
                "The components of the image differ in size or depth.");
    }
}

Decoder::Window Decoder::SetWindow(Window window)
{
    Require(state_ == State::Fresh && window.left >= 0 && window.top >= 0 &&
                window.left < window.right && window.top < window.bottom &&
                window.right <= format_.width && window.bottom <= format_.height,
            E_INVALIDARG);
    // Chroma of half the size starts at even columns and rows, and ends there or with the image.
    window.left &= ~1;
    window.top &= ~1;
    // In an image 101 wide, a window from 3 to 99 becomes 2 to 100, and a right edge of 101 stays
    // at 101.
    window.right = std::min(format_.width, (window.right + 1) & ~1);
    window.bottom = std::min(format_.height, (window.bottom + 1) & ~1);
    const opj_image_t& image = *library_->image;
    const CodecSession& session = library_->session;
    // The codec counts from the origin of the grid, not of the image: with x0 at 10, a left edge
    // of 2 is passed as 12.
    session.Check(opj_set_decode_area(
        session.Codec(), library_->image.get(), std::int32_t(image.x0) + window.left,
        std::int32_t(image.y0) + window.top, std::int32_t(image.x0) + window.right,
        std::int32_t(image.y0) + window.bottom));
    // From here on rows count from the top of the window, and Decode expects components of this
    // size.
    format_.width = window.right - window.left;
    format_.height = window.bottom - window.top;
    return window;
}

void Decoder::Decode()
{
    Require(state_ == State::Fresh, E_FAIL, "The image could not be decoded.");
    // Set ahead of the work, so that whatever throws below leaves this state and a later ReadRow
    // is refused instead of using a spent stream.
    state_ = State::Failed;
    const CodecSession& session = library_->session;
    opj_image_t& image = *library_->image;
    session.Check(opj_decode(session.Codec(), session.Stream(), &image));
    session.Check(opj_end_decompress(session.Codec(), session.Stream()));

    // The decode may change the sizes of the components, as it does for a window, so the earlier
    // check no longer covers them.
    CheckComponents();
    const std::span components(image.comps, image.numcomps);
    // A component that was not decoded has null data, which ReadRow would follow without a test.
    Require(std::ranges::all_of(components, &opj_image_comp_t::data) &&
                std::cmp_equal(components[0].w, format_.width) &&
                std::cmp_equal(components[0].h, format_.height),
            E_FAIL, "The code stream lacks a part of the image.");
    state_ = State::Decoded;
}

void Decoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    // The line may be longer than a row; what lies beyond the row is left as it was.
    Require(row >= 0 && row < format_.height && line.size() >= format_.RowBytes(), E_INVALIDARG);
    // After a failure this leads to Decode again, which throws at once.
    if (state_ != State::Decoded)
        Decode();

    const opj_image_t& image = *library_->image;
    const std::size_t width = format_.width;
    if (palette_) {
        const ComponentRow indices(image, 0, row);
        // An index has at most 8 bits and is raised if signed, so it lies within the 256 entries.
        for (std::size_t x = 0; x < width; ++x)
            std::ranges::copy((*palette_)[static_cast<std::uint8_t>(indices[x])], &line[3 * x]);
    } else if (colorSpace_ == ColorSpace::YCbCr) {
        const ComponentRow y(image, 0, row), cb(image, 1, row), cr(image, 2, row);
        // Chroma is repeated, not interpolated: at half width, pixels 6 and 7 both take sample 3.
        for (std::size_t x = 0; x < width; ++x)
            std::ranges::copy(YCbCrToRgb(y[x], cb.Widened(x), cr.Widened(x)), &line[3 * x]);
    } else if (format_.SampleBytes() == 1) {
        InterleaveRow<std::uint8_t>(image, row, format_, line.data());
    } else {
        InterleaveRow<std::uint16_t>(image, row, format_, line.data());
    }
}

} // namespace hx::jpeg2000
