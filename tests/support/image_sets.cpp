#include "tests/support/image_sets.h"

#include "platform/automation/bstr.h"
#include "platform/files/paths.h"
#include "tests/support/host.h"

namespace hx::test {

api::ImageSetLocations SetLocation(const SetCoordinates& indices)
{
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (const auto& [dimension, index] : indices)
        location.SetIndex(dimension, index);
    return location;
}

api::ImageSetExtents SetExtents(const SetCoordinates& lengths)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    for (const auto& [dimension, length] : lengths)
        extents.SetLength(dimension, length);
    return extents;
}

api::ImageSet MakeImageSet(const std::vector<api::Image>& channels)
{
    const auto set = HostEngine().CreateObject(u"HxImageSet").As<api::ImageSet>();
    LONG channel = 0;
    for (const api::Image& image : channels) {
        set.AddImage(image, SetExtents({{hxsdZ, image.FrameCount()}}),
                     SetLocation({{hxsdChannel, channel++}}));
    }
    return set;
}

HRESULT CanOpenFailure(const api::ImageSetFile& plugin, const std::filesystem::path& path,
                       bool& result)
{
    VARIANT_BOOL answer = VARIANT_TRUE;
    const HRESULT code = plugin.Raw()->CanOpen(Bstr(PathText(path)).Get(), &answer);
    result = answer == VARIANT_TRUE;
    return code;
}

} // namespace hx::test
