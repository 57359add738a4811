#include "HxStreamLib/core/host_services.h"

#include "HxStreamLib/core/file_layout.h"
#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "common/values/variant.h"
#include "interfaces/HxStreamLib/extended_properties.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/object_link.h"

namespace hx::stream {
namespace {

constexpr std::size_t kPaletteSize = 256;

api::ObjMgrItem ItemOf(IUnknown* stream)
{
    const auto link = api::HasObject::TryQuery(stream);
    return link ? link.Object() : nullptr;
}

hxColorClass ColorClassOf(const FileLayout& layout, LONG channels)
{
    if (layout.colorClass != 0 && channels == layout.channels)
        return static_cast<hxColorClass>(layout.colorClass);
    if (channels == 1)
        return layout.palette.empty() || layout.imageBits != 8 ? hxpcGray : hxpcPalette;
    return channels == 3 ? hxpcRGB : hxpcMultiChannel;
}

} // namespace

void NotifyImage(const api::Image& image, StreamEvent event, IUnknown* stream)
{
    if (const api::ObjMgrItem item = HXU::HostItemFromUnknown(image.Raw()))
        item.Notify(event, api::Dispatch::Query(stream));
}

api::Engine FindHostEngine(IUnknown* stream)
{
    const api::ObjMgrItem item = ItemOf(stream);
    return item ? HXU::GetHostEngine(item.Raw()) : HXU::GetHostApplication();
}

api::Engine RequireHostEngine(IUnknown* stream)
{
    api::Engine engine = FindHostEngine(stream);
    Require(engine, E_POINTER, "There is no host on this thread.");
    return engine;
}

api::Image AttachedImage(IUnknown* stream)
{
    const api::ObjMgrItem item = ItemOf(stream);
    const api::ObjMgrItem parent = item ? item.Parent() : nullptr;
    return parent ? parent.Target().TryAs<api::Image>() : nullptr;
}

bool IsFileOfImage(IUnknown* stream)
{
    const api::ObjMgrItem item = ItemOf(stream);
    return item && item.Id() == DISPID_IMAGE_FILE;
}

api::PixelType PixelTypeOf(const FileLayout& layout, LONG channels)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    const hxColorClass colorClass = ColorClassOf(layout, channels);
    type.Define(IsFloatingPoint(layout.dataType) ? hxpsFloat : hxpsUnsigned, colorClass,
                layout.imageBits, channels);
    if (colorClass == hxpcPalette && !layout.palette.empty()) {
        std::vector<LONG> colors(layout.palette.begin(), layout.palette.end());
        colors.resize(kPaletteSize);
        type.SetPalette(HXU::MakeArray(colors));
    }
    return type;
}

api::PixelType FileViewType(const api::Image& image)
{
    api::PixelType type = image.PixelType();
    const hxColorClass colorClass = type.ColorClass();
    if (colorClass == hxpcBGR || colorClass == hxpcHSL || colorClass == hxpcHSI)
        type.SetColorClass(hxpcRGB);
    return type;
}

hxPixelTypeCode ImageTypeCode(const VARIANT& type)
{
    if (const auto image = api::Image::TryQuery(type))
        return image.TypeCode();
    if (const auto pixelType = api::PixelType::TryQuery(type))
        return pixelType.TypeCode();
    Variant code;
    if (HXU::IsObjectVariant(type) || FAILED(VariantChangeType(&code, &type, 0, VT_I4)))
        return hxptNone;
    return code.As<hxPixelTypeCode>();
}

} // namespace hx::stream
