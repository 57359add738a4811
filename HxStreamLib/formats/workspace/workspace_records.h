#pragma once

// The elements of a workspace's compound file, and the records in them. All are little-endian.
// docs/workspaces.md has an overview.

#include "interfaces/host/pixel_type.types.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

#include <array>
#include <optional>
#include <string>

namespace hx::stream::workspace {

inline constexpr char16_t kContents[] = u"CONTENTS";
inline constexpr char16_t kImageInfo[] = u"ImageInfo";
inline constexpr char16_t kExtendedImageInfo[] = u"ImageInfoEx";
inline constexpr char16_t kFrameInfo[] = u"FrameInfo";
inline constexpr char16_t kResponses[] = u"ImageResponse";
inline constexpr char16_t kDisplayRange[] = u"ImageDisplayRange";
inline constexpr char16_t kValueRange[] = u"ImageFloatRange";
inline constexpr char16_t kColorTable[] = u"ImagePseudoColor";
inline constexpr char16_t kPseudoColorMarker[] = u"ImageHxPseudoColor";
inline constexpr char16_t kFramePseudoColor[] = u"FrameHxPseudoColor";
inline constexpr char16_t kFrameRate[] = u"FrameRate";
inline constexpr char16_t kTiffFrame[] = u"ImageTIFF";
inline constexpr char16_t kJpegFrame[] = u"ImageJPEG";

std::u16string FrameStorageName(LONG frame);

enum class Version {
    /// 1.0, whose one frame lies in the root storage.
    SingleFrame,
    /// 1.1.
    Sequence,
    /// 2.0, for images that a type code and sizes of 16 bits cannot describe.
    Extended,
};

struct Contents {
    Version version = Version::SingleFrame;
    LONG frames = 1;
};

struct ImageRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// Only versions 1.x store it; the three fields below follow from it there.
    hxPixelTypeCode typeCode = hxptNone;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t colorClass = 0;
    std::uint32_t channels = 0;
    std::uint32_t dotsPerInchX = 0;
    std::uint32_t dotsPerInchY = 0;
};

/// They follow the image record.
struct ImageTexts {
    std::u16string title;
    std::u16string artist;
    std::u16string description;
};

inline constexpr std::size_t kLevelCount = 256;
inline constexpr std::size_t kResponseBytes = 874;

/// How one channel is shown. The file keeps whole numbers, and the gamma in 41 steps.
struct Response {
    double brightness = 0;
    double contrast = 0;
    /// Nothing for a step that does not exist.
    std::optional<double> gamma;
};

/// A reader of a record, which fails as a stream that ends too early does.
ByteReader RecordReader(ByteSpan bytes);

/// The oldest version that can hold such an image.
Version VersionFor(const ImageRecord& image, LONG frames);

Contents ReadContents(ByteReader in);
Bytes EncodeContents(const Contents& contents);

/// A record that is short or has an invalid type code is E_FAIL.
ImageRecord ReadImageRecord(ByteReader& in, Version version);
/// A text that is damaged or too long is left empty.
ImageTexts ReadImageTexts(ByteReader& in);
Bytes EncodeImageInfo(const ImageRecord& image, const ImageTexts& texts, Version version);
Bytes EncodeFrameInfo(const ImageRecord& image);

Response ReadResponse(ByteReader& in);
/// The curve and the table are what the response amounts to. Nothing reads them back.
void WriteResponse(ByteWriter& out, const Response& response, std::span<const SHORT> curve,
                   ByteSpan lookupTable);

} // namespace hx::stream::workspace
