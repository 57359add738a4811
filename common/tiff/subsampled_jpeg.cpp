#include "common/tiff/subsampled_jpeg.h"

#include "common/tiff/decoder_damage.h"
#include "platform/base/byte_order.h"
#include "platform/base/error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace hx::tiff {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;

/// Markers that stand alone, without a length: the restarts, SOI, EOI and TEM.
bool StandsAlone(std::uint8_t code)
{
    return (code >= 0xD0 && code <= 0xD9) || code == 0x01;
}

/// SOF0 to SOF15, but DHT, JPG and DAC, which share their range.
bool IsFrameHeader(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
    /// A warning of damaged data, which libjpeg decodes as grey and goes on.
    bool damaged;
};

void LeaveOnError(j_common_ptr codec)
{
    auto* errors = reinterpret_cast<ErrorExit*>(codec->err);
    codec->err->format_message(codec, errors->message);
    std::longjmp(errors->exit, 1);
}

/// Keeps the first warning of damage as the message; traces and other warnings are dropped.
void NoteWarning(j_common_ptr codec, int level)
{
    auto* errors = reinterpret_cast<ErrorExit*>(codec->err);
    if (level >= 0 || errors->damaged)
        return;
    char warning[JMSG_LENGTH_MAX];
    codec->err->format_message(codec, warning);
    if (IsDamageWarning(warning)) {
        std::memcpy(errors->message, warning, sizeof warning);
        errors->damaged = true;
    }
}

/// libjpeg leaves its calls by longjmp, so nothing here may need destroying; the row buffer is
/// libjpeg's own, freed with the codec.
bool Decompress(jpeg_decompress_struct& codec, ErrorExit& errors, ByteSpan tables, ByteSpan stream,
                std::size_t rowBytes, std::uint32_t mostRows, MutableByteSpan samples)
{
    if (setjmp(errors.exit))
        return false;
    if (!tables.empty()) {
        jpeg_mem_src(&codec, tables.data(), static_cast<unsigned long>(tables.size()));
        jpeg_read_header(&codec, FALSE);
    }
    jpeg_mem_src(&codec, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&codec, TRUE);
    if (codec.num_components != 3) {
        std::snprintf(errors.message, sizeof errors.message,
                      "A subsampled JPEG stream has %d components, not 3.", codec.num_components);
        return false;
    }
    // The decoder's time, and for a progressive stream its memory, go with the frame's size however
    // few of its rows are taken, so a frame is no larger than its strip or tile, as libtiff has it.
    if (std::size_t{codec.image_width} * 3 > rowBytes || codec.image_height > mostRows) {
        std::snprintf(errors.message, sizeof errors.message,
                      "A frame of %u x %u pixels is larger than its strip or tile.",
                      codec.image_width, codec.image_height);
        return false;
    }
    // The stream's own markers tell its colour space, YCbCr unless they say otherwise.
    codec.out_color_space = JCS_RGB;
    jpeg_start_decompress(&codec);
    const std::size_t lineBytes = std::size_t(codec.output_width) * 3;
    JSAMPARRAY line = codec.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&codec), JPOOL_IMAGE,
                                              JDIMENSION(lineBytes), 1);
    const std::size_t rows = samples.size() / rowBytes;
    for (std::size_t y = 0; codec.output_scanline < codec.output_height; ++y) {
        jpeg_read_scanlines(&codec, line, 1);
        if (y < rows)
            std::memcpy(&samples[y * rowBytes], line[0], std::min(rowBytes, lineBytes));
    }
    jpeg_finish_decompress(&codec);
    return true;
}

} // namespace

bool IsSubsampledJpeg(ByteSpan stream)
{
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        if (stream[at] != kMarker) {
            ++at;
            continue;
        }
        const std::uint8_t code = stream[at + 1];
        if (code == kMarker || StandsAlone(code)) {
            at += code == kMarker ? 1 : 2;
            continue;
        }
        if (code == kStartOfScan)
            return false;
        const std::size_t length = Load<std::uint16_t>(&stream[at + 2], ByteOrder::Big);
        const std::size_t body = at + 4;
        if (IsFrameHeader(code)) {
            // Precision, height and width, the component count, then 3 bytes per component.
            if (length < 6 || body + length - 2 > stream.size())
                return false;
            const std::size_t components = stream[body + 5];
            for (std::size_t c = 0; c < components && 6 + 3 * c + 2 <= length - 2; ++c) {
                if (stream[body + 6 + 3 * c + 1] != 0x11)
                    return true;
            }
            return false;
        }
        at += 2 + length;
    }
    return false;
}

void DecodeSubsampledJpeg(ByteSpan tables, ByteSpan stream, std::size_t rowBytes,
                          std::uint32_t mostRows, MutableByteSpan samples)
{
    Require(rowBytes != 0, E_INVALIDARG);
    jpeg_decompress_struct codec{};
    ErrorExit errors{};
    codec.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveOnError;
    errors.manager.output_message = [](j_common_ptr) {};
    errors.manager.emit_message = NoteWarning;
    jpeg_create_decompress(&codec);
    const bool decoded =
        Decompress(codec, errors, tables, stream, rowBytes, mostRows, samples) && !errors.damaged;
    jpeg_destroy_decompress(&codec);
    Require(decoded, E_FAIL, std::string("The JPEG stream cannot be decoded: ") + errors.message);
}

} // namespace hx::tiff
