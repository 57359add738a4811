#pragma once

#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "tools/hx/commands.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace hx::cli {

/// The planes of one set that a selection takes, in the order in which `dump` writes them: channel
/// slowest, then time, site and scan position, and Z fastest. Errors are blamed on the source.
class ChosenPlanes {
public:
    /// Without a channel in the selection, `allChannels` takes every channel, else the first.
    ChosenPlanes(const api::ImageSets& sets, const std::filesystem::path& source,
                 const SetSelection& selection, bool allChannels);

    const api::ImageSet& Set() const { return set_; }
    std::size_t Count() const;
    /// The chosen indices of a dimension.
    const std::vector<LONG>& Indices(hxSetDimension dimension) const;
    /// The dimensions of which more than one index is chosen, in the order above.
    std::vector<hxSetDimension> Several() const;
    /// The plane at a position of the order, from 0; a place without one fails.
    api::FrameSource Plane(std::size_t position) const;

private:
    /// The sets close their images when they go.
    api::ImageSets sets_;
    api::ImageSet set_;
    std::filesystem::path source_;
    /// Channel, time, site, scan position and Z.
    std::array<std::vector<LONG>, 5> indices_;
};

/// "Z plane", "time point".
std::string_view NameOf(hxSetDimension dimension);

/// "3 Z planes", "1 channel".
std::string CountOf(hxSetDimension dimension, std::size_t count);

} // namespace hx::cli
