/*
 * Lists the compressions that a format can be saved with, taken from the format's attributes in
 * the directory. ListCompressionTypes keeps the attributes that OfferedBy recognises and, when it
 * has an image or a pixel type, only those that CanCompress lets through. An "avi" key with an
 * image is answered by GetVideoCompressors instead.
 */
#include "HxStreamLib/dispatch/compression_types.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/texts.h"
#include "HxStreamLib/formats/avi/video_compressors.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

constexpr std::pair<std::u16string_view, hxscCompression> kCompressionAttributes[] = {
    {u"Compression None", hxscNone},
    {u"Compression LZW", hxscLZW},
    {u"Compression LZW and Differencing", hxscLZWDiff},
    {u"Compression JPEG", hxscJPEG},
    {u"Compression Zip", hxscZIP},
    {u"Compression RLE", hxscRLE},
};

std::optional<hxscCompression> OfferedBy(const HXU::HxVirtualRegistryValue& attribute)
{
    // The first character decides, so "1" and "10" both offer the compression, while "0" and an
    // empty text do not.
    if (!attribute.Text() || !attribute.Text()->starts_with(u'1'))
        return std::nullopt;
    for (const auto& [name, compression] : kCompressionAttributes) {
        if (attribute.name == name)
            return compression;
    }
    return std::nullopt;
}

bool CanCompress(std::u16string_view formatKey, hxscCompression compression, hxPixelTypeCode type)
{
    // "tif" is matched as a prefix and so covers "tiff"; "seq" and "lmw" must match whole.
    const bool storesTiff = StartsWithNoCase(formatKey, u"tif") ||
                            EqualsNoCase(formatKey, u"seq") || EqualsNoCase(formatKey, u"lmw");
    if (storesTiff && compression == hxscJPEG)
        return type == hxptGray8 || type == hxptRGB8;
    if (storesTiff && compression == hxscLZWDiff)
        return type == hxptGray8 || type == hxptRGB8 || type == hxptPalette;
    if (StartsWithNoCase(formatKey, u"bmp") && compression == hxscRLE)
        return type == hxptGray8 || type == hxptPalette;
    return true;
}

} // namespace

bool HasCustomCompressionTypes(std::u16string_view formatKey)
{
    const auto mark = OpenFormatAttributesKey(formatKey).QueryText(u"CustomCompressionTypes");
    return mark && LeadingInt(*mark) > 0;
}

std::optional<CompressionTypes> ListCompressionTypes(std::u16string_view formatKey,
                                                     const VARIANT& image)
{
    const HXU::VirtualKey attributes = OpenFormatAttributesKey(formatKey);
    if (!attributes)
        return std::nullopt;
    const bool hasImage = ObjectOf(image) != nullptr;
    if (hasImage && EqualsNoCase(formatKey, u"avi"))
        return GetVideoCompressors(image);
    const hxPixelTypeCode type = hasImage ? ImageTypeCode(image) : hxptNone;

    CompressionTypes types;
    for (const HXU::HxVirtualRegistryValue& attribute : attributes.EnumValues()) {
        const std::optional<hxscCompression> compression = OfferedBy(attribute);
        // Without an image the type is hxptNone, which CanCompress would refuse for JPEG in a
        // TIFF, so the check is skipped.
        if (compression && (!hasImage || CanCompress(formatKey, *compression, type))) {
            // Both lists grow together, in the order of the attributes rather than of the table
            // above.
            types.names.push_back(CompressionName(*compression));
            types.codes.push_back(*compression);
        }
    }
    return types;
}

} // namespace hx::stream
