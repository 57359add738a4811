#pragma once

#include "imagesets/HxImageSetFileLifLib/plugin/lif_set.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"

#include <optional>

namespace hx::imagesets {

/// How a set is described: Open sets an empty description and counts a channel row's bytes from
/// its bits; the experiment interface leaves the description and rounds a row up to whole bytes.
enum class LifSetDescription { Open, Document };

/// The name of the set of element `index`: the file's title, then the element's name or number.
std::u16string LifSetName(const LifFile& file, std::int32_t index);

/// Adds the set of element `index` of the file to `sets`, with its channels, positions, source,
/// sizes and dates, and records `plugin` on it; nothing for an element without dimensions. A set
/// that cannot keep the plug-in is removed again. `before` is what the sets built before it from
/// the file claim (see CheckLifClaims).
std::optional<LifSet> BuildLifImageSet(const api::ImageSets& sets,
                                       const std::shared_ptr<LifFile>& file, std::int32_t index,
                                       IUnknown* plugin,
                                       LifSetDescription description = LifSetDescription::Open,
                                       const LifFileClaims& before = {});

/// The dimensions that the frames of a channel image run over, fastest first, each at its first
/// index: focus planes, time points and the fields of a tile scan as positions.
void AddFrameExtents(const LifSetLayout& layout, const api::ImageSetExtents& extents,
                     const api::ImageSetLocations& locations);

/// Labels channels "550 nm", "Channel 2", or, in a sweep, by the channel and the step's wavelengths
/// ("Channel 2, 405 nm", "500 nm, 450 nm"), from texts looked up once for all of them.
class LifChannelLabeller {
public:
    /// Made on first use: its texts are the module's own, the same for every set.
    static const LifChannelLabeller& Instance();

    std::u16string Label(const LifChannelLight& light, std::int32_t channel) const;

private:
    LifChannelLabeller();

    LifTextPattern wavelength_;
    LifTextPattern numbered_;
};

/// The tint of each channel, if it has one: from the wavelengths when every channel has one, else
/// from the look-up tables' names.
std::vector<std::optional<LONG>> LifChannelTints(const LifElement& element,
                                                 const LifSetLayout& layout,
                                                 const std::vector<LifChannelLight>& lights);

/// The bytes that the set's pixels take in the file: its memory block, or, without one, what its
/// planes would take.
std::uint64_t LifDataSize(const LifSet& lif);

} // namespace hx::imagesets
