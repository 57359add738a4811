/*
 * Reads the blocks that a caller passes as VARIANTs into one ProfileSet. AddBlock appends the rows
 * of each block, then RangeAround runs once over the values of all blocks, and only after that can
 * the caller's own range be checked against the result.
 */
#include "HxRegionLib/profiles/edges/raw_profiles.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/profiles/per_profile.h"

namespace hx::region {
namespace {

constexpr size_t kFewestSamples = 2;

/// A block is one profile, or a table with a profile in each row.
void AddBlock(const VARIANT& block, std::vector<Profile>& profiles)
{
    Require(!IsArrayOfVariants(block), hxheWrongDimensions);
    const HXU::ArrayArgument<double> values(block);
    const Shape shape = values.Shape();
    Require(shape.Rank() <= 2, hxheWrongDimensions);
    const size_t length = shape.Rank() == 2 ? shape[1] : values.size();
    Require(length >= kFewestSamples, hxheTooFewElements);

    // A 3 by 4 table starts its profiles at 0, 4 and 8. The ids count on from earlier blocks, so
    // they stay unique in the set.
    for (size_t first = 0; first + length <= values.size(); first += length) {
        profiles.push_back({.featureId = uint32_t(profiles.size() + 1),
                            .sampleCount = length,
                            .values = SharedArray(ProfileSpan(values).subspan(first, length))});
    }
}

ProfileRange RangeAround(const std::vector<Profile>& profiles)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    ProfileRange range = {kLargest, -kLargest};
    for (const Profile& profile : profiles) {
        for (const double value : profile.values.View())
            range.Include({value, value});
    }
    return {range.min - 1, range.max + 1};
}

} // namespace

ProfileSet ParseRawProfiles(const VARIANT& blocks, Closure closure, const VARIANT& range)
{
    ProfileSet set = {.closure = closure};
    const size_t blockCount = IsArrayOfVariants(blocks) ? ElementCount(ArrayOf(blocks)) : 1;
    for (size_t block = 0; block < blockCount; ++block)
        AddBlock(ListForProfile(blocks, block), set.profiles);
    if (!set.profiles.empty())
        set.range = RangeAround(set.profiles);

    const HXU::ArrayArgument<double> given(range);
    // The maximum, or both ends, may be left out. Values from 2 to 9 give 1 to 10; a given 0 alone
    // makes that 0 to 10, while 3 alone is refused.
    const ProfileRange wanted = {given.size() > 0 ? given[0] : set.range.min,
                                 given.size() > 1 ? given[1] : set.range.max};
    Require(wanted.min <= set.range.min && wanted.max >= set.range.max, kProfileOutOfRange);
    set.range = wanted;
    return set;
}

} // namespace hx::region
