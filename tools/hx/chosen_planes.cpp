/*
 * Resolves a selection to a list of indices for each dimension of an image set, and turns a
 * running position into the plane at that place. The table kOrder ties it together: its order is
 * that of the lists in `indices_` and decides which dimension runs fastest. The constructor checks
 * the selection and fills every list; the other methods only read them, and planes are fetched
 * from the set one at a time, when asked for.
 */
#include "tools/hx/chosen_planes.h"

#include "tools/hx/failure.h"
#include "tools/hx/image_sets.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace hx::cli {
namespace {

/// The dimensions in the order of the planes, Z fastest, with their names.
struct Dimension {
    hxSetDimension dimension;
    std::string_view name;
};

// Plane unpacks its places by number in this order, and the length must match the array
// `indices_`, so a change here has to be made there too.
constexpr Dimension kOrder[] = {
    {hxsdChannel, "channel"}, {hxsdTime, "time point"},
    {hxsdSite, "site"},       {hxsdScanPosition, "scan position"},
    {hxsdZ, "Z plane"},
};

std::size_t PlaceOf(hxSetDimension dimension)
{
    const auto found = std::ranges::find(kOrder, dimension, &Dimension::dimension);
    Require(found != std::end(kOrder), E_INVALIDARG);
    return std::size_t(found - std::begin(kOrder));
}

/// The indices of a dimension that the selection takes: the one given, or all.
std::vector<LONG> IndicesOf(const api::ImageSet& set, hxSetDimension dimension,
                            std::optional<long> chosen)
{
    // A dimension of length 0 gives an empty list when nothing is chosen, which makes Count 0, and
    // refuses any chosen index.
    const LONG length = set.Length(dimension);
    if (!chosen) {
        std::vector<LONG> all(static_cast<std::size_t>(length));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    Require(*chosen >= 0 && *chosen < length, E_INVALIDARG,
            fmt::format("The set has {}, from 0.", CountOf(dimension, std::size_t(length))));
    return {LONG(*chosen)};
}

api::ImageSet ChooseSet(const api::ImageSets& sets, std::optional<long> chosen)
{
    const LONG count = sets.Count();
    const long index = chosen.value_or(0);
    // Without any set, even the default index 0 is refused.
    Require(index >= 0 && index < count, E_INVALIDARG,
            fmt::format("It has {} image set{}, from 0.", count, count == 1 ? "" : "s"));
    return sets.Item(Variant(LONG(index)));
}

} // namespace

std::string_view NameOf(hxSetDimension dimension)
{
    return kOrder[PlaceOf(dimension)].name;
}

std::string CountOf(hxSetDimension dimension, std::size_t count)
{
    return fmt::format("{} {}{}", count, NameOf(dimension), count == 1 ? "" : "s");
}

ChosenPlanes::ChosenPlanes(const api::ImageSets& sets, const std::filesystem::path& source,
                           const SetSelection& selection, bool allChannels)
    : sets_(sets), source_(source)
{
    Concerning(source, [&] {
        set_ = ChooseSet(sets, selection.set);
        // A given channel wins. Otherwise an empty value stands for all channels, and 0 for the
        // first.
        const std::optional<long> channel =
            selection.channel || allChannels ? selection.channel : std::optional<long>(0);
        const std::pair<hxSetDimension, std::optional<long>> chosen[] = {
            {hxsdChannel, channel},     {hxsdTime, selection.time},
            {hxsdSite, selection.site}, {hxsdScanPosition, selection.position},
            {hxsdZ, selection.z},
        };
        // Placed through PlaceOf, so the order of the pairs above is free, but each dimension must
        // be among them: an empty list would make Plane divide by zero.
        for (const auto& [dimension, index] : chosen)
            indices_[PlaceOf(dimension)] = IndicesOf(set_, dimension, index);
    });
}

std::size_t ChosenPlanes::Count() const
{
    std::size_t count = 1;
    for (const std::vector<LONG>& indices : indices_)
        count *= indices.size();
    return count;
}

const std::vector<LONG>& ChosenPlanes::Indices(hxSetDimension dimension) const
{
    return indices_[PlaceOf(dimension)];
}

std::vector<hxSetDimension> ChosenPlanes::Several() const
{
    std::vector<hxSetDimension> several;
    for (std::size_t i = 0; i < indices_.size(); ++i) {
        if (indices_[i].size() > 1)
            several.push_back(kOrder[i].dimension);
    }
    return several;
}

// Takes the position apart like a number with mixed digits, Z being the lowest. With 2 channels, 3
// times and 4 Z planes, position 17 gives Z 17 % 4 = 1, leaving 4, then time 4 % 3 = 1, leaving 1,
// which is the channel. The position must be below Count(); from there on the places repeat.
api::FrameSource ChosenPlanes::Plane(std::size_t position) const
{
    std::array<LONG, std::size(kOrder)> at{};
    for (std::size_t i = indices_.size(); i-- > 0;) {
        at[i] = indices_[i][position % indices_[i].size()];
        position /= indices_[i].size();
    }
    const LONG c = at[0], t = at[1], s = at[2], p = at[3], z = at[4];
    return Concerning(source_, [&] {
        // SetLocation takes Z second and the site last, unlike kOrder. All are LONG, so the
        // compiler would not notice a swap.
        const api::FrameSource found = set_.FrameSource(SetLocation(c, z, t, p, s));
        Require(found, E_INVALIDARG,
                fmt::format("The set has no plane at channel {}, time {}, site {}, scan position "
                            "{}, Z {}.",
                            c, t, s, p, z));
        return found;
    });
}

} // namespace hx::cli
