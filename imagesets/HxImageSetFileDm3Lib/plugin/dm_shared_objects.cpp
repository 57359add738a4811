#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_shared_objects.h"

namespace hx::dm3 {

const api::PixelType* DmPixelTypes::Find(std::uint32_t dataType) const
{
    for (const auto& [code, type] : made_)
        if (code == dataType)
            return &type;
    return nullptr;
}

const api::PixelType& DmPixelTypes::Add(std::uint32_t dataType, api::PixelType type)
{
    return made_.emplace_back(dataType, std::move(type)).second;
}

std::pair<api::ImageSetExtents, api::ImageSetLocations> DmPlacement::Cleared()
{
    if (!extents_) {
        extents_ = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
        locations_ = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    } else {
        extents_.Clear();
        locations_.Clear();
    }
    return {extents_, locations_};
}

} // namespace hx::dm3
