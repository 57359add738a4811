/*
 * Reads and writes PNG files by driving libpng through its callbacks. PngFile owns the file and
 * libpng's structures; the decoder and encoder make their calls that can fail inside Run, which
 * turns libpng's longjmp into an exception. Transfer moves the bytes and goes the other way,
 * turning exceptions into libpng errors. Decoding runs forward only, and encoding needs Begin,
 * then the rows from the top, then Finish.
 */
#include "HxStreamLib/formats/png/png_codec.h"

#include "platform/base/byte_reader.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

#include <png.h>

namespace hx::stream {
namespace {

/// Deflate never makes more than this of one byte.
constexpr int kLargestInflation = 1032;

void IgnoreWarning(png_structp, const char*) {}
// Given a null flush function, libpng would use its own, which takes the I/O pointer for a FILE.
void FlushNothing(png_structp) {}

/// libpng allocates and clears as much as a chunk claims before it reads any of it. Only pixels are
/// read piece by piece, and so can be had from a file that is cut short.
void CheckChunkLength(ByteSpan header, std::int64_t fileSize)
{
    ByteReader in(header, ByteOrder::Big);
    const std::int64_t length = in.U32();
    // A chunk header is a 4-byte length and a 4-byte type. A length beyond the whole file cannot
    // be honest, except that a truncated IDAT still yields its first rows.
    Require(length <= fileSize || AsText(in.Take(4)) == "IDAT", STG_E_READFAULT);
}

int ColorTypeOf(int channels)
{
    Require(channels == 1 || channels == 3 || channels == 4, E_INVALIDARG,
            "A PNG file takes 1, 3 or 4 channels.");
    return channels == 1   ? PNG_COLOR_TYPE_GRAY
           : channels == 3 ? PNG_COLOR_TYPE_RGB
                           : PNG_COLOR_TYPE_RGBA;
}

} // namespace

// libpng keeps this address for OnError and Transfer, so the object must not move.
PngFile::PngFile(const std::filesystem::path& path, File::Mode mode)
    : file_(path, mode), reading_(mode == File::Mode::Read)
{
    const auto create = reading_ ? png_create_read_struct : png_create_write_struct;
    png_ = create(PNG_LIBPNG_VER_STRING, this, OnError, IgnoreWarning);
    Require(png_, E_OUTOFMEMORY);
    // A null result is left for Run to report. Thrown from here, the error would skip the
    // destructor and leak png_.
    info_ = png_create_info_struct(png_);
    if (reading_)
        png_set_read_fn(png_, this, Transfer);
    else
        png_set_write_fn(png_, this, Transfer, FlushNothing);
}

PngFile::~PngFile()
{
    if (reading_)
        png_destroy_read_struct(&png_, &info_, nullptr);
    else
        png_destroy_write_struct(&png_, &info_);
}

template <class Calls>
void PngFile::Run(Calls calls)
{
    Require(info_, E_OUTOFMEMORY);
    // After an error, libpng's structures are fit only to be destroyed.
    Require(failure_.empty(), E_FAIL, failure_);
    // setjmp returns 0 at first and a second time, with 1, when OnError jumps back. The jump is
    // valid only while this function is still running, so the calls have to be made from here.
    if (setjmp(png_jmpbuf(png_)))
        Throw(E_FAIL, failure_);
    calls();
}

void PngFile::OnError(png_structp png, const char* message)
{
    PngFile& self = *static_cast<PngFile*>(png_get_error_ptr(png));
    // Copying the message may throw, and no exception may pass through libpng's C frames.
    ToHResult([&] { self.failure_ = message; });
    // libpng does not allow an error handler to return.
    png_longjmp(png, 1);
}

void PngFile::Transfer(png_structp png, std::uint8_t* bytes, std::size_t count)
{
    PngFile& self = *static_cast<PngFile*>(png_get_io_ptr(png));
    const HRESULT result = ToHResult([&] {
        if (self.reading_)
            self.file_.ReadBuffered({bytes, count});
        else
            self.file_.WriteBuffered({bytes, count});
        if (png_get_io_state(png) == (PNG_IO_READING | PNG_IO_CHUNK_HDR))
            CheckChunkLength({bytes, count}, self.file_.Size());
    });
    // png_error jumps away without running destructors, so it is called only after the lambda has
    // finished and the exception is gone.
    if (FAILED(result))
        png_error(png, self.reading_ ? "The file ends too early." : "The file cannot be written.");
}

PngDecoder::PngDecoder(const std::filesystem::path& path) : PngFile(path, File::Mode::Read)
{
    Run([&] {
        // Every chunk's CRC-32 guards the compressed pixels already, and zlib's own checksum of
        // them costs almost as much as inflating them.
        png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        png_read_info(png_, info_);
        // Must be taken before the conversions below, as MostDecodedBytes compares the stored size
        // of a pixel with the decoded one.
        storedPixelBits_ = png_get_bit_depth(png_, info_) * png_get_channels(png_, info_);
        if (png_get_color_type(png_, info_) == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png_);
        else if (png_get_bit_depth(png_, info_) < 8)
            png_set_expand_gray_1_2_4_to_8(png_);
        png_set_strip_alpha(png_);
        // PNG stores 16-bit samples with the high byte first; rows of 8 bits are unaffected.
        png_set_swap(png_);
        passes_ = png_set_interlace_handling(png_);
        // From here on libpng's getters describe the converted rows, and header_ and rowBytes_
        // rely on that.
        png_read_update_info(png_, info_);
    });
    header_ = {
        .width = Narrow<std::int32_t>(png_get_image_width(png_, info_)),
        .height = Narrow<std::int32_t>(png_get_image_height(png_, info_)),
        .channels = png_get_channels(png_, info_),
        .bitDepth = png_get_bit_depth(png_, info_),
    };
    rowBytes_ = png_get_rowbytes(png_, info_);
}

std::vector<PngText> PngDecoder::Texts() const
{
    png_textp chunks = nullptr;
    const int count = png_get_text(png_, info_, &chunks, nullptr);
    std::vector<PngText> texts;
    for (const png_text& chunk : std::span(chunks, count)) {
        // Only iTXt chunks have these higher values, and their text is UTF-8 by definition. The
        // older tEXt and zTXt hold Latin-1. Chunks after the pixels are not found, since reading
        // stopped at the first IDAT.
        const bool isUtf8 = chunk.compression >= PNG_ITXT_COMPRESSION_NONE;
        texts.push_back({chunk.key, isUtf8 ? chunk.text : ToUtf8(FromWindows1252(chunk.text))});
    }
    return texts;
}

std::int64_t PngDecoder::MostDecodedBytes() const
{
    // A 1-bit palette pixel becomes 24 bits, a factor of 24. RGBA shrinks from 32 to 24 bits and
    // rounds up to 1.
    const int expansion = DivideRoundingUp(header_.channels * header_.bitDepth, storedPixelBits_);
    return CheckedProduct(file_.Size(), kLargestInflation, expansion);
}

void PngDecoder::ReadRow(std::int32_t row, MutableByteSpan line)
{
    Require(!IsInterlaced() && row >= nextRow_ && row < header_.height && line.size() >= rowBytes_,
            E_INVALIDARG);
    // Skipped rows still have to be inflated. With nextRow_ at 2, asking for row 5 discards 2, 3
    // and 4.
    while (nextRow_ < row)
        ReadNextRow(nullptr);
    ReadNextRow(line.data());
}

void PngDecoder::ReadImage(MutableByteSpan pixels)
{
    Require(!HasStarted() && pixels.size() >= rowBytes_ * header_.height, E_INVALIDARG);
    // Each pass of an interlaced image fills in only its own pixels, so all passes must go over
    // the same buffer.
    for (int pass = 0; pass < passes_; ++pass) {
        for (std::int32_t row = 0; row < header_.height; ++row)
            ReadNextRow(&pixels[row * rowBytes_]);
    }
}

void PngDecoder::ReadNextRow(std::uint8_t* line)
{
    // Counted before the read, so a row that fails also marks the decoder as started.
    ++nextRow_;
    Run([&] { png_read_row(png_, line, nullptr); });
}

PngEncoder::PngEncoder(const std::filesystem::path& path) : PngFile(path, File::Mode::Create) {}

void PngEncoder::Begin(const PngHeader& header, int compressionLevel)
{
    const int colorType = ColorTypeOf(header.channels);
    // Samples below 8 bits take a whole byte here because png_set_packing squeezes them later. A
    // 16-bit RGB row of 100 pixels needs 600 bytes.
    rowBytes_ = CheckedProduct<std::size_t>(header.width, header.channels,
                                            DivideRoundingUp(header.bitDepth, 8));
    Run([&] {
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png_, compressionLevel);
        png_set_IHDR(png_, info_, header.width, header.height, header.bitDepth, colorType,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png_, info_);
        // These two look at the bit depth that png_write_info has set, and would do nothing before
        // it.
        png_set_packing(png_);
        png_set_swap(png_);
    });
}

void PngEncoder::WriteRow(ByteSpan row)
{
    Require(row.size() >= rowBytes_, E_INVALIDARG);
    Run([&] { png_write_row(png_, row.data()); });
}

void PngEncoder::Finish()
{
    Run([&] { png_write_end(png_, nullptr); });
    // Closed here and not left to the destructor, because the caller moves the file into place
    // while the encoder still exists.
    file_.Close();
}

} // namespace hx::stream
