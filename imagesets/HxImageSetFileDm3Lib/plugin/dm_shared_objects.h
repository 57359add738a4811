#pragma once

#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_location.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace hx::dm3 {

/// The host's pixel types that the images of a file's sets are made with, one for each DM data
/// type: the host takes the format from a type, and a storage only hands it back as its source.
class DmPixelTypes {
public:
    /// The type made for a data type before, or null.
    const api::PixelType* Find(std::uint32_t dataType) const;
    const api::PixelType& Add(std::uint32_t dataType, api::PixelType type);
    /// The bits of a pixel of the type made for a data type, asked of the host once; 0 for a data
    /// type that has none.
    LONG BitsPerPixel(std::uint32_t dataType) const;
    void Clear() { made_.clear(); }

private:
    struct Made {
        std::uint32_t dataType;
        api::PixelType type;
        LONG bitsPerPixel;
    };
    std::vector<Made> made_;
};

/// One pair of extents and locations for placing every set and image of a file: the host takes
/// their values at each call, so a use starts from the pair cleared rather than from a new one.
class DmPlacement {
public:
    /// Both cleared: every length 1 and no dimension given, every index 0.
    std::pair<api::ImageSetExtents, api::ImageSetLocations> Cleared();

private:
    api::ImageSetExtents extents_;
    api::ImageSetLocations locations_;
};

} // namespace hx::dm3
