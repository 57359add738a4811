/*
 * Reads and writes the settings for weighting profiles, finding edges and drawing tic marks, as
 * properties of a COM object. The bodies run in Guarded under the id of their property. A typical
 * setter checks the value, stores it, notifies listeners and then marks either the weighting or
 * only the finding as stale. Tic mark settings redraw the marks instead, since the edges stay as
 * they are. Some setters adjust a second setting to keep the two consistent, and store their own
 * value first so that these calls come to an end.
 */
#include "HxRegionLib/profiles/edges/edge_settings.h"

#include "HxRegionLib/frame/messages.h"
#include "common/values/arrays.h"
#include "platform/base/flags.h"

namespace hx::region {
namespace {

// One value alone cannot vary, and put_Pattern takes only patterns that do.
constexpr LONG kShortestPattern = 2;
constexpr hxProfileEdgesOptionFlags kAllOptions =
    hxpeofAutoClearOnProfileMove | hxpeofAutoClearOnLuminanceChange | hxpeofAbsoluteThresholding;

void RequirePercent(double value)
{
    // Both ends are allowed; NaN fails the comparisons and is refused.
    Require(value >= 0 && value <= 100, E_INVALIDARG, "The value is a percentage from 0 to 100.");
}

bool AreValidWeights(const std::vector<double>& weights)
{
    // {0, 1, 0} passes, while {0, 0} and an empty list fail for want of a positive weight.
    return std::ranges::all_of(weights, [](double weight) { return weight >= 0; }) &&
           std::ranges::any_of(weights, [](double weight) { return weight > 0; });
}

bool Varies(const std::vector<double>& pattern)
{
    // {1, 1, 2} varies; {1, 1}, a single value and an empty list do not.
    return std::ranges::adjacent_find(pattern, std::not_equal_to()) != pattern.end();
}

} // namespace

template <class T>
void CHxEdgeSettings::Change(DISPID id, T& setting, T value, Stale stale)
{
    // The value is in place before the notice, so a listener that reads the property gets the new
    // one. Putting the same value again does nothing further.
    if (std::exchange(setting, value) == value)
        return;
    FireObjectNotify(id);
    MarkStale(stale);
}

template <class T>
void CHxEdgeSettings::ChangeTicMarks(DISPID id, T& setting, T value)
{
    if (std::exchange(setting, value) == value)
        return;
    // The edges stay valid, so nothing is marked stale. Listeners are told once the marks have
    // been drawn in the new style.
    RebuildTicMarks(id == kIdTicMarkLabel);
    FireObjectNotify(id);
}

// Puts the settings one by one through the target's setters, whose side effects fix the order. The
// pattern comes before the match length because it sets it, and the method before the option flags
// because peaks and valleys switch absolute thresholding off.
void CHxEdgeSettings::CopySettings(const api::ProfileEdges& source, const api::ProfileEdges& target)
{
    // In this order no setting undoes an earlier one.
    constexpr DISPID kSettings[] = {
        kIdChannelOfInterest,
        kIdEdgeFindingMethod,
        kIdWeights,
        kIdPattern,
        kIdMatchLength,
        kIdMatchHotspot,
        kIdSizeWeighting,
        kIdWeightingFlags,
        kIdThresholdForEdge,
        kIdMinEdgesPerProfile,
        kIdMaxEdgesPerProfile,
        kIdTicMarkOrientation,
        kIdTicMarkLength,
        kIdTicMarkLabel,
        kIdOptionFlags,
    };
    std::vector<Variant> values;
    // All values are read before the first is put, so nothing that the puts set off can alter
    // them.
    for (const DISPID id : kSettings)
        values.push_back(source.Get(id));
    for (size_t i = 0; i < values.size(); ++i)
        target.Put(kSettings[i], values[i]);
}

HRESULT CHxEdgeSettings::get_ChannelOfInterest(LONG* channel)
{
    return Guarded(kIdChannelOfInterest, [&] { Out(channel) = channel_; });
}

HRESULT CHxEdgeSettings::put_ChannelOfInterest(LONG channel)
{
    return Guarded(kIdChannelOfInterest, [&] {
        // The present channel may be put again even when there are fewer channels now, as when
        // settings are copied back.
        Require(channel == channel_ || (channel >= 0 && channel < ChannelCount()), E_INVALIDARG,
                "There is no such channel.");
        Change(kIdChannelOfInterest, channel_, channel, Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_EdgeFindingMethod(hxProfileEdgeFindingMethod* method)
{
    return Guarded(kIdEdgeFindingMethod, [&] { Out(method) = weighting_.method; });
}

HRESULT CHxEdgeSettings::put_EdgeFindingMethod(hxProfileEdgeFindingMethod method)
{
    return Guarded(kIdEdgeFindingMethod, [&] {
        Require(method >= hxpefmPeaks && method <= hxpefmCorrelatedValleys, E_INVALIDARG);
        if (std::exchange(weighting_.method, method) == method)
            return;
        // Matching a pattern needs a length of at least two, so a match length of 1 is raised to
        // 2, with a notice of its own before that of the method.
        if (method == hxpefmMatchPattern && weighting_.matchLength < kShortestPattern) {
            weighting_.matchLength = kShortestPattern;
            FireObjectNotify(kIdMatchLength);
        }
        FireObjectNotify(kIdEdgeFindingMethod);
        // Peaks and valleys go without absolute thresholding. The setter is used so that
        // detection_ and the listeners follow; it does nothing when the flag is off already.
        if (method == hxpefmPeaks || method == hxpefmValleys)
            Self().SetOptionFlags(options_ & ~hxpeofAbsoluteThresholding);
        MarkStale(Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_Weights(VARIANT* weights)
{
    return Guarded(kIdWeights, [&] { Out(weights) = HXU::MakeArray(weighting_.weights); });
}

HRESULT CHxEdgeSettings::put_Weights(VARIANT weights)
{
    return Guarded(kIdWeights, [&] {
        std::vector<double> values = HXU::ToVector<double>(weights);
        Require(AreValidWeights(values), kInvalidWeights);
        if (SameBits<double>(values, weighting_.weights))
            return;
        weighting_.weights = std::move(values);
        FireObjectNotify(kIdWeights);
        // Pattern matching does not use the weights. If the method changes later,
        // put_EdgeFindingMethod marks the weighting stale itself.
        if (weighting_.method != hxpefmMatchPattern)
            MarkStale(Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_Pattern(VARIANT* pattern)
{
    return Guarded(kIdPattern, [&] { Out(pattern) = HXU::MakeArray(weighting_.pattern); });
}

HRESULT CHxEdgeSettings::put_Pattern(VARIANT pattern)
{
    return Guarded(kIdPattern, [&] {
        std::vector<double> values = HXU::ToVector<double>(pattern);
        Require(Varies(values), kInvalidPattern);
        const auto length = LONG(values.size());
        const bool isNew = !SameBits<double>(values, weighting_.pattern);
        if (isNew) {
            weighting_.pattern = std::move(values);
            FireObjectNotify(kIdPattern);
        }
        Change(kIdMatchLength, weighting_.matchLength, length, Stale::Weighting);
        // Change marks nothing when the length stays the same, as from {0, 1, 0} to {1, 0, 1},
        // though the new pattern still asks for new weights. Under other methods the pattern
        // itself has no effect.
        if (isNew && weighting_.method == hxpefmMatchPattern)
            MarkStale(Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_MatchLength(LONG* length)
{
    return Guarded(kIdMatchLength, [&] { Out(length) = weighting_.matchLength; });
}

HRESULT CHxEdgeSettings::put_MatchLength(LONG length)
{
    return Guarded(kIdMatchLength, [&] {
        Require(length >= (weighting_.method == hxpefmMatchPattern ? kShortestPattern : 1),
                E_INVALIDARG);
        Change(kIdMatchLength, weighting_.matchLength, length, Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_MatchHotspot(double* percent)
{
    return Guarded(kIdMatchHotspot, [&] { Out(percent) = weighting_.hotspot; });
}

HRESULT CHxEdgeSettings::put_MatchHotspot(double percent)
{
    return Guarded(kIdMatchHotspot,
                   [&] { Change(kIdMatchHotspot, weighting_.hotspot, percent, Stale::Weighting); });
}

HRESULT CHxEdgeSettings::get_SizeWeighting(double* percent)
{
    return Guarded(kIdSizeWeighting, [&] { Out(percent) = weighting_.sizeWeighting; });
}

HRESULT CHxEdgeSettings::put_SizeWeighting(double percent)
{
    return Guarded(kIdSizeWeighting, [&] {
        RequirePercent(percent);
        Change(kIdSizeWeighting, weighting_.sizeWeighting, percent, Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_WeightingFlags(hxProfileEdgesWeightingFlags* flags)
{
    return Guarded(kIdWeightingFlags, [&] { Out(flags) = weighting_.flags; });
}

HRESULT CHxEdgeSettings::put_WeightingFlags(hxProfileEdgesWeightingFlags flags)
{
    return Guarded(kIdWeightingFlags, [&] {
        // The wrap flag is accepted, so flags that were read can be put back, but its stored state
        // is kept: only the bits of kMatchFlags are taken over.
        Require(!HasAny(flags, ~(kMatchFlags | hxpewfWrapAtEnds)), E_INVALIDARG);
        Change(kIdWeightingFlags, weighting_.flags,
               (weighting_.flags & ~kMatchFlags) | (flags & kMatchFlags), Stale::Weighting);
    });
}

HRESULT CHxEdgeSettings::get_ThresholdForEdge(double* percent)
{
    return Guarded(kIdThresholdForEdge, [&] { Out(percent) = detection_.threshold; });
}

HRESULT CHxEdgeSettings::put_ThresholdForEdge(double percent)
{
    return Guarded(kIdThresholdForEdge, [&] {
        RequirePercent(percent);
        // The weights do not depend on the threshold, so only the finding is repeated.
        Change(kIdThresholdForEdge, detection_.threshold, percent, Stale::Finding);
    });
}

HRESULT CHxEdgeSettings::get_MinEdgesPerProfile(LONG* count)
{
    return Guarded(kIdMinEdgesPerProfile, [&] { Out(count) = detection_.minEdges; });
}

HRESULT CHxEdgeSettings::put_MinEdgesPerProfile(LONG count)
{
    return Guarded(kIdMinEdgesPerProfile, [&] {
        Require(count >= 0, E_INVALIDARG);
        if (std::exchange(detection_.minEdges, count) == count)
            return;
        // With 0 to 3 edges, a minimum of 5 raises the maximum to 5. That setter sees the minimum
        // already stored as 5 and does not call back. The notice of the maximum comes first.
        if (count > detection_.maxEdges)
            Self().SetMaxEdgesPerProfile(count);
        FireObjectNotify(kIdMinEdgesPerProfile);
        MarkStale(Stale::Finding);
    });
}

HRESULT CHxEdgeSettings::get_MaxEdgesPerProfile(LONG* count)
{
    return Guarded(kIdMaxEdgesPerProfile, [&] { Out(count) = detection_.maxEdges; });
}

HRESULT CHxEdgeSettings::put_MaxEdgesPerProfile(LONG count)
{
    return Guarded(kIdMaxEdgesPerProfile, [&] {
        Require(count >= 1, E_INVALIDARG);
        if (std::exchange(detection_.maxEdges, count) == count)
            return;
        // The mirror case: with 4 to 6 edges, a maximum of 2 lowers the minimum to 2.
        if (count < detection_.minEdges)
            Self().SetMinEdgesPerProfile(count);
        FireObjectNotify(kIdMaxEdgesPerProfile);
        MarkStale(Stale::Finding);
    });
}

HRESULT CHxEdgeSettings::get_TicMarkOrientation(double* degrees)
{
    return Guarded(kIdTicMarkOrientation, [&] { Out(degrees) = ticMarks_.orientation; });
}

HRESULT CHxEdgeSettings::put_TicMarkOrientation(double degrees)
{
    return Guarded(kIdTicMarkOrientation, [&] {
        // Negative angles turn the other way; NaN is refused.
        Require(std::abs(degrees) <= 360, E_INVALIDARG);
        ChangeTicMarks(kIdTicMarkOrientation, ticMarks_.orientation, degrees);
    });
}

HRESULT CHxEdgeSettings::get_TicMarkLength(LONG* length)
{
    return Guarded(kIdTicMarkLength, [&] { Out(length) = ticMarks_.length; });
}

HRESULT CHxEdgeSettings::put_TicMarkLength(LONG length)
{
    return Guarded(kIdTicMarkLength, [&] {
        Require(length >= 1, E_INVALIDARG);
        ChangeTicMarks(kIdTicMarkLength, ticMarks_.length, length);
    });
}

HRESULT CHxEdgeSettings::get_TicMarkLabel(BSTR* label)
{
    return Guarded(kIdTicMarkLabel, [&] {
        // A null BSTR counts as an empty string in COM, so no memory is allocated for it.
        Out(label) = ticMarks_.label.empty() ? nullptr : AllocBstr(ticMarks_.label);
    });
}

HRESULT CHxEdgeSettings::put_TicMarkLabel(BSTR label)
{
    return Guarded(kIdTicMarkLabel, [&] {
        // The string is copied, because the caller keeps the BSTR.
        ChangeTicMarks(kIdTicMarkLabel, ticMarks_.label, std::u16string(View(label)));
    });
}

HRESULT CHxEdgeSettings::get_OptionFlags(hxProfileEdgesOptionFlags* flags)
{
    return Guarded(kIdOptionFlags, [&] { Out(flags) = options_; });
}

HRESULT CHxEdgeSettings::put_OptionFlags(hxProfileEdgesOptionFlags flags)
{
    return Guarded(kIdOptionFlags, [&] {
        Require(!HasAny(flags, ~kAllOptions), E_INVALIDARG);
        if (std::exchange(options_, flags) == flags)
            return;
        const bool absolute = HasAny(flags, hxpeofAbsoluteThresholding);
        const bool wasAbsolute = std::exchange(detection_.absolute, absolute);
        FireObjectNotify(kIdOptionFlags);
        // The auto-clear options matter only when profiles are replaced, so just a switch of
        // absolute thresholding has the edges found again.
        if (absolute != wasAbsolute)
            MarkStale(Stale::Finding);
    });
}

HRESULT CHxEdgeSettings::get_ParentProfileEdges(IHxProfileEdges** edges)
{
    return Guarded(kIdParentProfileEdges, [&] { Self().CopyTo(edges); });
}

HRESULT CHxEdgeSettings::get_CommandFlags(hxProfileEdgesExCommandFlags mask,
                                          hxProfileEdgesExCommandFlags* flags)
{
    return Guarded(kIdCommandFlags, [&] {
        // Bits outside the mask read as 0.
        Out(flags) = static_cast<hxProfileEdgesExCommandFlags>(commands_.CommandFlags() & mask);
    });
}

HRESULT CHxEdgeSettings::put_CommandFlags(hxProfileEdgesExCommandFlags mask,
                                          hxProfileEdgesExCommandFlags flags)
{
    return Guarded(kIdCommandFlags, [&] { Check(commands_.put_CommandFlags(mask, flags)); });
}

HRESULT CHxEdgeSettings::get_CommandData(VARIANT* data)
{
    return Guarded(kIdCommandData, [&] { Check(commands_.get_CommandData(data)); });
}

HRESULT CHxEdgeSettings::put_CommandData(VARIANT data)
{
    return Guarded(kIdCommandData, [&] { Check(commands_.put_CommandData(data)); });
}

HRESULT CHxEdgeSettings::get_BackgroundAvgLength(LONG* length)
{
    return Guarded(kIdBackgroundAvgLength, [&] { Out(length) = weighting_.backgroundLength; });
}

HRESULT CHxEdgeSettings::put_BackgroundAvgLength(LONG length)
{
    return Guarded(kIdBackgroundAvgLength, [&] {
        // Zero is allowed here, unlike for the match and tic mark lengths.
        Require(length >= 0, E_INVALIDARG);
        Change(kIdBackgroundAvgLength, weighting_.backgroundLength, length, Stale::Weighting);
    });
}

} // namespace hx::region
