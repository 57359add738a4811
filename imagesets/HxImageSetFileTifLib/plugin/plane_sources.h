#pragma once

#include "interfaces/host/image_set.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace hx::tifset {

/// The file and the directory in it that hold one plane of a set.
struct PlaneSource {
    std::u16string path;
    std::int32_t directory = 0;
};

/// Where the plane of a channel's frame lies, as the plug-in reads it; nothing for a plane that no
/// file holds.
using PlaneSourceOf =
    std::function<std::optional<PlaneSource>(std::int32_t channel, std::int32_t frame)>;

/// Tells the set where each of its planes lies, so that whoever saves the set can name them rather
/// than copy them. A channel's frames count Z fastest, then the scan positions, the sites and the
/// time points, whose lengths `otherLengths` gives in that order.
void DeclarePlaneSources(const api::ImageSet& set, const std::array<LONG, 4>& otherLengths,
                         LONG channels, const PlaneSourceOf& sourceOf);

} // namespace hx::tifset
