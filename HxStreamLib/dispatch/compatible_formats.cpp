/*
 * Filters the format directory by what an image needs. NeedsOf turns the image into attribute
 * names, and FindCompatibleFormatKeys then drops each key whose attributes refuse one of them. An
 * RGB image with 3 channels of 8 bits and two frames needs "ColorSpace RGB", "Byte Order RGB",
 * "PixelTypes 24Bit" and "Support Sequence".
 */
#include "HxStreamLib/dispatch/compatible_formats.h"

#include "interfaces/host/image.h"
#include "interfaces/host/pixel_type.h"

#include <algorithm>

namespace hx::stream {
namespace {

using AttributeNames = std::vector<std::u16string_view>;

struct ImageNeeds {
    AttributeNames attributes;
    bool isSingleFrame = false;
};

AttributeNames ColorAttributes(const api::PixelType& type)
{
    switch (type.ColorClass()) {
    case hxpcGray:
        return {u"ColorSpace Mono"};
    case hxpcPalette:
        return {u"ColorSpace Palette"};
    case hxpcMultiChannel:
        Require(type.Channels() == 4, E_INVALIDARG);
        return {u"Alpha Transparency"};
    case hxpcRGB:
        return {u"ColorSpace RGB", u"Byte Order RGB"};
    case hxpcBGR:
        return {u"ColorSpace RGB", u"Byte Order BGR"};
    case hxpcHSL:
    case hxpcHSI:
        return {u"ColorSpace HSI"};
    default:
        Throw(E_INVALIDARG);
    }
}

std::u16string_view DepthAttribute(const api::Image& image)
{
    // Up to 16 bits, three channels are named by the bits of the whole pixel, as in 3 * 12 = 36.
    // Other counts are named by one channel, so four channels of 8 bits need "PixelTypes 8Bit".
    const bool color = image.Channels() == 3;
    switch (image.BitsPerChannel()) {
    case 8:
        return color ? u"PixelTypes 24Bit" : u"PixelTypes 8Bit";
    case 12:
        return color ? u"PixelTypes 36Bit" : u"PixelTypes 12Bit";
    case 16:
        return color ? u"PixelTypes 48Bit" : u"PixelTypes 16Bit";
    case 32:
        return u"PixelTypes 32Bit";
    case 64:
        return u"PixelTypes 64Bit";
    default:
        Throw(E_INVALIDARG);
    }
}

ImageNeeds NeedsOf(const VARIANT& argument)
{
    const auto image = api::Image::TryQuery(argument);
    const api::PixelType type = image ? image.PixelType() : api::PixelType::TryQuery(argument);
    Require(type, E_INVALIDARG);
    ImageNeeds needs{ColorAttributes(type)};
    if (type.SampleClass() == hxpsFloat)
        needs.attributes.push_back(u"DataTypes 32Bit Float");

    // The colour is checked first, so a pixel type that the attributes cannot describe gives
    // E_INVALIDARG, and one that they can gives E_POINTER.
    Require(image, E_POINTER);
    needs.attributes.push_back(DepthAttribute(image));
    needs.isSingleFrame = image.FrameCount() < 2;
    if (!needs.isSingleFrame)
        needs.attributes.push_back(u"Support Sequence");
    return needs;
}

bool IsFormatCompatible(std::u16string_view formatKey, const ImageNeeds& needs)
{
    const HXU::VirtualKey attributes = OpenFormatAttributesKey(formatKey);
    if (!attributes || (needs.isSingleFrame && attributes.QueryText(u"Requires Sequence") == u"1"))
        return false;
    // Only an exact "0" is a refusal; an attribute that is absent or holds other text counts as
    // support.
    return std::ranges::none_of(needs.attributes, [&](std::u16string_view name) {
        return attributes.QueryText(name) == u"0";
    });
}

} // namespace

TextList FindCompatibleFormatKeys(hxfmFileMode mode, const VARIANT& image)
{
    const ImageNeeds needs = NeedsOf(image);
    TextList formatKeys = EnumerateFormatKeys(mode);
    std::erase_if(formatKeys,
                  [&](const std::u16string& key) { return !IsFormatCompatible(key, needs); });
    return formatKeys;
}

} // namespace hx::stream
