/*
 * Tells a host set where its planes lie, in one declaration where that is possible.
 * DeclarePlaneSources first walks the planes channel by channel through the callback and stops at
 * the first that breaks a run of directories 0, 1, 2 and so on in one file. Without such a break a
 * single declaration covers the set; otherwise the callback is asked again, and the planes it can
 * place are declared one at a time. The callback must therefore answer the same for a plane both
 * times.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/plane_sources.h"

#include "interfaces/host/set_location.h"
#include "platform/automation/variant.h"

#include <algorithm>

namespace hx::tifset {
namespace {

// Entry i pairs with otherLengths[i], and the first entry varies fastest, so a new order here
// needs the same order in the arrays that callers pass.
constexpr hxSetDimension kFrameDimensions[] = {hxsdZ, hxsdScanPosition, hxsdSite, hxsdTime};

/// Whether every plane lies in one file, directory after directory in the set's order, as one
/// declaration of the whole set says.
bool LieInOrder(std::int64_t framesPerChannel, LONG channels, const PlaneSourceOf& sourceOf,
                std::u16string& path)
{
    // Runs on across channels: with 10 frames a channel, frame 0 of channel 1 has to lie in
    // directory 10.
    std::int64_t directory = 0;
    for (LONG c = 0; c < channels; ++c) {
        for (std::int64_t f = 0; f < framesPerChannel; ++f, ++directory) {
            const std::optional<PlaneSource> plane = sourceOf(c, std::int32_t(f));
            if (!plane || plane->directory != directory)
                return false;
            if (directory == 0)
                path = plane->path;
            else if (plane->path != path)
                return false;
        }
    }
    return true;
}

void DeclareWholeFile(const api::ImageSet& set, const std::array<LONG, 4>& otherLengths,
                      LONG channels, std::u16string_view path)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (std::size_t i = 0; i < std::size(kFrameDimensions); ++i) {
        if (otherLengths[i] > 1) {
            extents.SetLength(kFrameDimensions[i], otherLengths[i]);
            locations.SetIndex(kFrameDimensions[i], 0);
        }
    }
    if (channels > 1) {
        extents.SetLength(hxsdChannel, channels);
        locations.SetIndex(hxsdChannel, 0);
    }
    set.DeclareSource(Variant(path), extents, locations);
}

void DeclareEachPlane(const api::ImageSet& set, const std::array<LONG, 4>& otherLengths,
                      std::int64_t framesPerChannel, LONG channels, const PlaneSourceOf& sourceOf)
{
    // Reused for all planes. No stale index remains, since each dimension longer than 1 is written
    // again for every declared plane and the channel's index for every channel.
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (LONG c = 0; c < channels; ++c) {
        if (channels > 1)
            location.SetIndex(hxsdChannel, c);
        for (std::int64_t f = 0; f < framesPerChannel; ++f) {
            const std::optional<PlaneSource> plane = sourceOf(c, std::int32_t(f));
            if (!plane)
                continue;
            // Splits the frame number, fastest dimension first: with lengths 5, 1, 1 and 3, frame
            // 7 gives Z index 7 % 5 = 2, then time index 7 / 5 = 1.
            std::int64_t rest = f;
            for (std::size_t i = 0; i < std::size(kFrameDimensions); ++i) {
                const LONG length = std::max<LONG>(otherLengths[i], 1);
                if (length > 1)
                    location.SetIndex(kFrameDimensions[i], LONG(rest % length));
                rest /= length;
            }
            set.AddFrameSource(Variant(plane->path), plane->directory, location);
        }
    }
}

} // namespace

void DeclarePlaneSources(const api::ImageSet& set, const std::array<LONG, 4>& otherLengths,
                         LONG channels, const PlaneSourceOf& sourceOf)
{
    std::int64_t framesPerChannel = 1;
    for (const LONG length : otherLengths)
        framesPerChannel *= std::max<LONG>(length, 1);
    std::u16string path;
    if (LieInOrder(framesPerChannel, channels, sourceOf, path))
        return DeclareWholeFile(set, otherLengths, channels, path);
    DeclareEachPlane(set, otherLengths, framesPerChannel, channels, sourceOf);
}

} // namespace hx::tifset
