/*
 * Keeps host objects for reuse across the sets of a file: pixel types in a list searched by DM
 * data type, and one pair of extents and locations, made at the first use and cleared at later
 * ones.
 */
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_shared_objects.h"

namespace hx::dm3 {

const api::PixelType* DmPixelTypes::Find(std::uint32_t dataType) const
{
    for (const Made& made : made_)
        if (made.dataType == dataType)
            return &made.type;
    return nullptr;
}

// Appending can move the list, which ends pointers from Find and references from earlier calls.
const api::PixelType& DmPixelTypes::Add(std::uint32_t dataType, api::PixelType type)
{
    // Asked before `type` is moved from below.
    const LONG bits = type.BitsPerPixel();
    return made_.emplace_back(Made{dataType, std::move(type), bits}).type;
}

LONG DmPixelTypes::BitsPerPixel(std::uint32_t dataType) const
{
    for (const Made& made : made_)
        if (made.dataType == dataType)
            return made.bitsPerPixel;
    return 0;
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
