/*
 * Finds, edits and reports edges, with one record for each profile. The records follow either the
 * line profiles above the object in the tree or raw profiles that a caller puts. Events from
 * connected profiles mark things stale and may drop edges, while the computing waits for CatchUp,
 * which has to run before a selector is resolved, since it can change the number of records.
 * Changes to edges gather in the records until PublishChanges passes them to the outputs and
 * notifies clients.
 */
#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/profiles/change_as_one.h"
#include "HxRegionLib/profiles/classes.h"
#include "HxRegionLib/profiles/edges/edge_settings.h"
#include "HxRegionLib/profiles/edges/example_tuning.h"
#include "HxRegionLib/profiles/edges/raw_profiles.h"
#include "HxRegionLib/profiles/lines/line_profiles.h"
#include "HxRegionLib/profiles/per_profile.h"
#include "common/objects/ancestors.h"
#include "platform/base/flags.h"

namespace hx::region {
namespace {

using HXU::CHxSelector;

/// The list of numbers for each selected profile. All are read before anything is changed.
template <class T>
std::vector<std::vector<T>> ListsFor(const CHxSelector& selection, const VARIANT& argument)
{
    // The position counts selected profiles, not all profiles: if profiles 4 and 7 are selected,
    // they take lists 0 and 1.
    std::vector<std::vector<T>> lists;
    for (LONG position = 0; position < selection.ValidCount(); ++position)
        lists.push_back(HXU::ToVector<T>(ListForProfile(argument, position)));
    return lists;
}

template <class NumberOf>
Variant NumberPerEdge(const ProfileEdgeRecord& record, NumberOf numberOf)
{
    // The element type follows from what `numberOf` returns, so distances and attributes each keep
    // their own type.
    std::vector<decltype(numberOf(ProfileEdge()))> numbers;
    for (const ProfileEdge& edge : record.edges)
        numbers.push_back(numberOf(edge));
    return HXU::MakeArray(numbers);
}

/// HxProfileEdges. Every member that works on profiles first catches up with them; only the edges
/// of features that go or move are dropped at once, since they may be on display.
class CHxProfileEdges final : public CHxEdgeSettings {
public:
    HRESULT get_ProfilesAncestor(IHxLineProfiles** profiles) override
    {
        return Guarded(kIdProfilesAncestor, [&] { Profiles().CopyTo(profiles); });
    }

    HRESULT FindEdges(VARIANT selector, VARIANT_BOOL clearPlacedEdges, LONG* count) override
    {
        return Guarded(kIdFindEdges, [&] {
            // Has to come before Select and SearchFor: it catches up with the profiles, whose
            // number Select needs, and sets the `maxWeight_` that SearchFor reads.
            const EdgeWeighting weighting = PrepareWeighting();
            const CHxSelector selection = Select(selector);
            const EdgeSearch search = SearchFor(weighting, clearPlacedEdges != VARIANT_FALSE);
            size_t found = 0;
            for (const LONG index : selection) {
                records_.Weigh(index, channel_, weighting);
                records_.Search(index, search);
                // Counts what the record holds after the search, so placed edges that were left in
                // it count too.
                found += records_.At(index).edges.size();
            }
            // A search of some profiles leaves the object as stale as it was.
            ClearStaleIfAll(selection);
            PublishChanges();
            Out(count) = LONG(found);
        });
    }

    HRESULT get_WeightedProfiles(VARIANT selector, VARIANT* weights) override
    {
        return ReadPerProfile(kIdWeightedProfiles, selector, weights, [](const auto& record) {
            // The profile may have changed its length since it was weighted, if it ever was.
            const ProfileSpan known = record.weighted.View();
            std::vector<double> values(known.begin(), known.end());
            // Missing weights read as 0: if 80 are known and the profile now has 100 samples, the
            // last 20 are 0.
            values.resize(record.profile.sampleCount);
            return HXU::MakeArray(values);
        });
    }

    HRESULT put_WeightedProfiles(VARIANT selector, VARIANT weights) override
    {
        return Guarded(kIdWeightedProfiles, [&] {
            CatchUp();
            // A maximum put by the caller has cleared `weightingChanged_` and is kept here, so
            // that it goes with the caller's own weights. Otherwise the maximum is computed from
            // the settings.
            const EdgeSearch search =
                SearchFor(weightingChanged_ ? PrepareWeighting() : Weighting(), false);
            const CHxSelector selection = Select(selector);
            auto lists = ListsFor<double>(selection, weights);
            // Checked in a loop of its own, so that a short list for a later profile leaves the
            // earlier records untouched. Lists that are too long are cut to the profile.
            for (size_t position = 0; const LONG index : selection) {
                const size_t length = records_.At(index).profile.sampleCount;
                Require(lists[position].size() >= length, hxheTooFewElements);
                lists[position++].resize(length);
            }

            bool changed = false;
            for (size_t position = 0; const LONG index : selection) {
                // The search runs even when the weights are the same as before, because the
                // detection settings may have changed since the last one.
                changed |= records_.SetWeighted(index, lists[position++]);
                records_.Search(index, search);
            }
            ClearStaleIfAll(selection);
            if (changed)
                FireObjectNotify(kIdWeightedProfiles);
            PublishChanges();
        });
    }

    HRESULT get_AbsoluteMaxWeightValue(double* weight) override
    {
        return Guarded(kIdAbsoluteMaxWeightValue, [&] {
            // Computes only when out of date, so a maximum put by the caller is read back as it
            // was put until something makes the weighting stale or FindEdges replaces it.
            if (weightingChanged_)
                PrepareWeighting();
            Out(weight) = maxWeight_;
        });
    }

    HRESULT put_AbsoluteMaxWeightValue(double weight) override
    {
        return Guarded(kIdAbsoluteMaxWeightValue, [&] {
            Require(weight > 0, E_INVALIDARG);
            // From here on the caller's value counts as up to date, which stops the getter and
            // put_WeightedProfiles from computing another over it.
            weightingChanged_ = false;
            if (std::exchange(maxWeight_, weight) != weight)
                FireObjectNotify(kIdAbsoluteMaxWeightValue);
        });
    }

    HRESULT AddEdges(VARIANT distances, VARIANT selector, VARIANT attributes, LONG* count) override
    {
        return Guarded(kIdAddEdges, [&] {
            CatchUp();
            const CHxSelector selection = Select(selector);
            const auto places = ListsFor<double>(selection, distances);
            // Without attributes, each profile gets the one word that marks an added edge. A
            // single word serves all distances of its profile; otherwise 3 distances need at least
            // 3 words.
            const auto words = ListsFor<LONG>(
                selection, IsMissing(attributes) ? Variant(hxpeeaAddedEdgeFlag) : attributes);
            // All lists are checked before the first edge is added, so a refused call adds
            // nothing.
            for (size_t i = 0; i < places.size(); ++i) {
                Require(words[i].size() == 1 || words[i].size() >= places[i].size(),
                        hxheTooFewElements);
                Require(std::ranges::all_of(places[i], [](double d) { return std::isfinite(d); }),
                        E_INVALIDARG, "A distance is not a finite number.");
            }

            size_t added = 0;
            for (size_t i = 0; i < places.size(); ++i)
                added += records_.Add(selection.ItemIndex(LONG(i)), places[i], words[i]);
            PublishChanges();
            Out(count) = LONG(added);
        });
    }

    HRESULT RemoveEdges(VARIANT distances, VARIANT selector, double pixels, LONG* count) override
    {
        return Guarded(kIdRemoveEdges, [&] {
            CatchUp();
            const CHxSelector selection = Select(selector);
            size_t removed = 0;
            // Without distances all edges of the selection go, and `pixels` has no further effect.
            // A negative value asks whether an edge is near a distance, so it cannot do without
            // one.
            if (IsMissing(distances)) {
                Require(!(pixels < 0), E_INVALIDARG, "Asking for an edge takes a distance.");
                for (const LONG index : selection)
                    removed += records_.RemoveAll(index);
            } else {
                removed = RemoveNearest(selection, ListsFor<double>(selection, distances), pixels);
            }
            PublishChanges();
            Out(count) = LONG(removed);
        });
    }

    HRESULT AdjustPropertiesByExample(hxAdjustPropertiesByExampleFlags flags,
                                      VARIANT* results) override
    {
        return Guarded(kIdAdjustPropertiesByExample, [&] {
            std::optional<Tuning> tuning = TuneToExamples(flags);
            // hxapbefAnalyzeOnly holds back the settings, but not the removal of bad examples,
            // which TuneToExamples has done on its way.
            if (tuning && !HasAny(flags, hxapbefAnalyzeOnly)) {
                const LONG changed = Adopt(*tuning, HasAny(flags, hxapbefKeepPattern));
                tuning->results[hxapberiChangedPropertiesCount] = changed;
                if (changed > 0)
                    FireObjectNotify(kIdAdjustPropertiesByExample);
            }
            // When no example was left, a default Tuning supplies an array of the usual length
            // filled with zeros.
            Out(results) = HXU::MakeArray(tuning.value_or(Tuning()).results);
        });
    }

    HRESULT get_EdgeCounts(VARIANT selector, VARIANT* counts) override
    {
        return ReadPerProfile(kIdEdgeCounts, selector, counts,
                              [](const auto& record) { return LONG(record.edges.size()); });
    }

    HRESULT get_EdgeDistances(VARIANT selector, VARIANT* distances) override
    {
        return ReadPerProfile(kIdEdgeDistances, selector, distances, [](const auto& record) {
            return NumberPerEdge(record, [](const ProfileEdge& e) { return e.place.distance; });
        });
    }

    HRESULT get_EdgeAttributes(VARIANT selector, VARIANT* attributes) override
    {
        return ReadPerProfile(kIdEdgeAttributes, selector, attributes, [](const auto& record) {
            return NumberPerEdge(record, [](const ProfileEdge& e) { return e.attributes; });
        });
    }

    HRESULT get_WeightedThresholds(VARIANT selector, VARIANT* levels) override
    {
        return ReadPerProfile(kIdWeightedThresholds, selector, levels,
                              [](const auto& record) { return record.level; });
    }

    HRESULT get_EdgesAsHxPoints(VARIANT selector, IHxPoints** points) override
    {
        return Guarded(kIdEdgesAsHxPoints,
                       [&] { Output(kEdgePoints, selector).As<api::Points>().CopyTo(points); });
    }

    HRESULT get_EdgeTicMarksAsHxLines(VARIANT selector, IHxLines** lines) override
    {
        return Guarded(kIdEdgeTicMarksAsHxLines,
                       [&] { Output(kTicMarks, selector).As<api::Lines>().CopyTo(lines); });
    }

    HRESULT get_IsStale(VARIANT_BOOL* stale) override
    {
        // Reads the flag without catching up, so that asking does not make the profiles compute.
        return Guarded(kIdIsStale, [&] { Out(stale) = ToVariantBool(stale_); });
    }

    HRESULT Duplicate(IHxProfileEdges** copy) override
    {
        return Guarded(kIdDuplicate, [&] {
            // Placed under this object, where MayConnectTo accepts it and where it can find the
            // same line profiles further up the tree. The edges themselves are not copied.
            const auto made =
                CreateObjectUnder(HostItem().Get(), u"HxProfileEdges").As<api::ProfileEdges>();
            CopySettings(Self(), made);
            // Raw profiles cannot be found through the tree, so the copy is given them together
            // with their closure and range.
            if (!Profiles()) {
                const ProfileRange range = records_.Range();
                made.SetRawProfiles(records_.GetClosure() == Closure::Closed,
                                    HXU::MakeArray({range.min, range.max}), Self().RawProfiles());
            }
            made.CopyTo(copy);
        });
    }

    HRESULT CopyFrom(IHxProfileEdges* source) override
    {
        return Guarded(kIdCopyFrom, [&] {
            Require(source, E_INVALIDARG);
            ChangeAsOne(*this, kIdCopyFrom, kIdIsStale, stale_,
                        [&] { CopySettings(source, Self()); });
        });
    }

    HRESULT get_RawProfiles(VARIANT_BOOL, VARIANT, VARIANT* profiles) override
    {
        return Guarded(kIdRawProfiles, [&] {
            Require(!Profiles(), kRawProfilesRefused);
            Out(profiles) = ResultPerProfile(Select(Variant::Missing()), [&](LONG index) {
                return HXU::MakeArray(records_.At(index).profile.values.View());
            });
        });
    }

    HRESULT put_RawProfiles(VARIANT_BOOL closed, VARIANT range, VARIANT profiles) override
    {
        return Guarded(kIdRawProfiles, [&] {
            // While line profiles are connected the records belong to them, and raw values would
            // be replaced when CatchUp next follows a new generation.
            Require(!Profiles(), kRawProfilesRefused);
            const Closure closure = closed != VARIANT_FALSE ? Closure::Closed : Closure::Open;
            // The arguments are parsed before the records are touched, so profiles that cannot be
            // read change nothing.
            records_.Follow(ParseRawProfiles(profiles, closure, range), options_);
            NoteClosure(closure);
            FireObjectNotify(kIdRawProfiles);
            PublishChanges();
            // Comes after the records hold the new profiles, so that it is their weighting that is
            // forgotten and a client told of staleness finds the new values in place.
            MarkStale(Stale::Weighting);
        });
    }

private:
    // The place in the tree

    /// Without profiles the object stands alone: at the top of the tree, or under its original.
    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override
    {
        const api::ObjMgrItem parent = item.Parent();
        // A parent without a parent of its own is the root of the tree. Under another
        // HxProfileEdges is where Duplicate puts its copies.
        const bool standsAlone = !parent || !parent.Parent() || TargetOf<api::ProfileEdges>(parent);
        if (!standsAlone && !FindAncestor<api::LineProfiles>(item))
            return hxcaWrongPlace;
        return CHxEdgeSettings::MayConnectTo(item);
    }

    void ResolveInputs() override
    {
        CHxEdgeSettings::ResolveInputs();
        const api::ObjMgrItem item =
            HXU::HostItemFromUnknown(FindAncestor<api::LineProfiles>(HostItem()).Get());
        // The same profiles as before: going on would throw away the records and with them the
        // edges.
        if (item == profilesSource_.Source())
            return;
        Detach();
        // Profiles() finds its object through this registration, so it has to be attached before
        // the calls below.
        profilesSource_.AttachNotifySource(item);
        MarkStale(Stale::Weighting);
        if (const ComPtr<CHxLineProfiles> profiles = Profiles()) {
            FollowFeatures();
            if (const ComPtr<CHxFeaturesImpl> features = profiles->ParentFeatures())
                NoteClosure(features->Data().GetClosure());
            CatchUp();
        }
    }

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        // Detach releases the outputs as well; the call below serves an object that had no
        // profiles attached.
        if (profilesSource_.Source())
            Detach();
        outputs_.Release();
        CHxEdgeSettings::DisconnectFrom(item);
    }

    void Detach()
    {
        profilesSource_.Detach();
        FollowFeatures(false);
        outputs_.Release();
        // The records and the generation go together. A generation left behind could equal that of
        // the next profiles, and CatchUp would then leave the records empty.
        records_ = {};
        generation_.reset();
        channel_ = 0;
    }

    ComPtr<CHxLineProfiles> Profiles() const
    {
        // Null when no line profiles are attached, which is how the other methods tell that the
        // object works on raw profiles or has none yet.
        return ImplementationOf<CHxLineProfiles>(
            TargetOf<api::LineProfiles>(profilesSource_.Source()).Get());
    }

    void NoteClosure(Closure closure)
    {
        // Sets the flag but does not clear it for open profiles, so a wrap that was asked for
        // stays. The field is written without a notification or MarkStale, which leaves staleness
        // to the callers.
        if (closure == Closure::Closed)
            SetFlags(weighting_.flags, hxpewfWrapAtEnds);
    }

    // Following the profiles

    void OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data) override
    {
        if (code != hxoePropertyChanged || IsMissing(data))
            return;
        const auto property = As<LONG>(data);
        // A property id means something only together with its sender, so the features are told
        // apart from the profiles before the id is compared.
        if (item == FeaturesItem()) {
            if (MayChangeFeatures(property))
                OnProfilesChanged();
        } else if (property == IHxLineProfiles::kIdIsStale) {
            OnProfilesChanged();
        } else if (property == IHxLineProfiles::kIdCalibratedLength) {
            // The weights are kept, since only the search has to be repeated.
            MarkStale(Stale::Finding);
        } else if (property == IHxLineProfiles::kIdInterpretation && channel_ >= ChannelCount()) {
            // If the profiles go from 3 channels to 1, a channel of 2 no longer exists and the
            // first takes its place.
            channel_ = 0;
        }
    }

    void OnProfilesChanged()
    {
        const ComPtr<CHxLineProfiles> profiles = Profiles();
        // Compares the old records with the present features and does not make the profiles
        // compute, which is left to CatchUp.
        if (const auto features = profiles ? profiles->ParentFeatures() : nullptr) {
            const CHxFeaturesData& data = features->Data();
            const bool allValuesChanged =
                HasAny(options_, hxpeofAutoClearOnLuminanceChange) && !profiles->HasValues();
            records_.ClearWhere([&](const ProfileEdgeRecord& record) {
                // An index of kNoFeature must be ruled out first, because the last test uses it to
                // fetch the points. Edges of a vanished feature go whatever the options say; lost
                // values and moved points count only if their option is set.
                const int32_t index = data.IndexFromId(record.profile.featureId);
                return index == kNoFeature || allValuesChanged ||
                       (HasAny(options_, hxpeofAutoClearOnProfileMove) &&
                        !record.edgesOn.vertices.Holds(data.Points(index)));
            });
            PublishChanges();
        }
        MarkStale(Stale::Profiles);
    }

    /// Brings the profiles up to date, and the records in line with them.
    void CatchUp()
    {
        const ComPtr<CHxLineProfiles> profiles = Profiles();
        if (!profiles)
            return;
        // Computing comes before the comparison, because it may bring a new generation. If the
        // generation is still the same, the records and their edges stay as they are.
        const ProfileSet& set = profiles->ComputeProfileValues();
        if (generation_ == profiles->Generation())
            return;
        records_.Follow(set, options_);
        // Noted only once the records have followed. If that fails, the old number stays and the
        // next call tries again.
        generation_ = profiles->Generation();
        if (channel_ >= set.channels)
            channel_ = 0;
        PublishChanges();
    }

    void MarkStale(Stale stale) override
    {
        if (stale == Stale::Weighting) {
            weightingChanged_ = true;
            records_.ForgetWeighting();
        } else if (stale == Stale::Finding) {
            records_.ForgetSearches();
        }
        // The exchange gives the former state, so a run of changes sends one notification until a
        // full search or a full set of weights clears the flag.
        if (!std::exchange(stale_, true))
            FireObjectNotify(kIdIsStale);
    }

    void ClearStaleIfAll(const CHxSelector& selection)
    {
        // With 5 profiles, a selection of 5 clears the flag and one of 4 does not. Clearing sends
        // no notification.
        if (size_t(selection.ValidCount()) == records_.Count())
            stale_ = false;
    }

    LONG ChannelCount() const override
    {
        const ComPtr<CHxLineProfiles> profiles = Profiles();
        return profiles ? api::LineProfiles(profiles).NumberOfChannels() : 1;
    }

    // Edges

    CHxSelector Select(const VARIANT& selector) const { return {selector, LONG(records_.Count())}; }

    template <class ResultOf>
    HRESULT ReadPerProfile(DISPID id, const VARIANT& selector, VARIANT* results, ResultOf resultOf)
    {
        return Guarded(id, [&] {
            // Select takes the number of profiles from the records, so they have to be brought up
            // to date first.
            CatchUp();
            Out(results) = ResultPerProfile(
                Select(selector), [&](LONG index) { return resultOf(records_.At(index)); });
        });
    }

    EdgeWeighting Weighting() const
    {
        return {weighting_, records_.Range(), records_.GetClosure()};
    }

    EdgeWeighting PrepareWeighting()
    {
        // The range and closure in the weighting come from the records, so catching up has to come
        // first. The maximum is stored along with it, so that the two match.
        CatchUp();
        EdgeWeighting weighting = Weighting();
        maxWeight_ = weighting.MaxWeight();
        weightingChanged_ = false;
        return weighting;
    }

    EdgeSearch SearchFor(const EdgeWeighting& weighting, bool clearPlacedEdges) const
    {
        // Uses the stored maximum and not that of `weighting`, so that one put by the caller also
        // governs the search.
        return {detection_, maxWeight_, weighting.HotspotFraction(), clearPlacedEdges};
    }

    /// With a negative tolerance it removes nothing, and gives 1 if it could have.
    size_t RemoveNearest(const CHxSelector& selection,
                         const std::vector<std::vector<double>>& distances, double pixels)
    {
        const Scale scale = records_.GetScale();
        // Turns pixels into a distance by the mean of the two scales: 3 pixels at scales of 0.5
        // and 0.7 give 1.8.
        const double tolerance = std::abs(pixels) * (scale.x + scale.y) / 2;
        size_t removed = 0;
        for (size_t position = 0; const LONG index : selection) {
            const std::vector<double>& list = distances[position++];
            // The last distance in the list is served first. An edge that it removes is gone for
            // the others, so two distances near a single edge remove it once.
            for (auto distance = list.rbegin(); distance != list.rend(); ++distance) {
                const std::optional<size_t> edge = records_.Nearest(index, *distance, tolerance);
                if (!edge)
                    continue;
                if (pixels < 0)
                    return 1;
                records_.Remove(index, *edge);
                ++removed;
            }
        }
        return removed;
    }

    void PublishChanges()
    {
        const EdgeChanges changes = records_.TakeChanges();
        if (!changes.Any())
            return;
        // The outputs follow before the notification, so that a client that reads them in response
        // finds the present edges.
        outputs_.Follow(changes);
        FireObjectNotify(kIdEdgeCounts);
    }

    // Tuning

    /// Removes the bad examples first. Nothing when no example is left.
    std::optional<Tuning> TuneToExamples(hxAdjustPropertiesByExampleFlags flags)
    {
        // Each removal changes the average that makes up the pattern, so the examples that are
        // left are judged afresh with a new tuner.
        for (;;) {
            CatchUp();
            Require(records_.Count() > 0, kNoEdgePlaced);
            // Only the first profile serves as the example, whatever the number of profiles.
            const ProfileEdgeRecord& record = records_.At(0);
            if (record.edges.empty())
                return std::nullopt;

            // The tuner holds views of this record's values and edges, so it must not be used
            // after the RemoveEdges below.
            const ExampleTuner tuner({record.profile.Channel(channel_), records_.GetClosure(),
                                      records_.Range(), record.edges},
                                     weighting_, detection_, flags);
            const std::vector<double> bad = tuner.BadExamples();
            if (bad.empty()) {
                const Tuning tuning = tuner.Tune();
                records_.SetLevel(0, tuning.searchLevel);
                return tuning;
            }
            // The distances were read from the edges themselves, so a tolerance of 0 is enough to
            // find them. The call also publishes the change, as it would for an outside caller.
            Self().RemoveEdges(HXU::MakeArray(bad), 0);
        }
    }

    /// Returns how many properties it changed.
    LONG Adopt(const Tuning& tuning, bool keepPattern)
    {
        const WeightingSettings& tuned = tuning.weighting;
        LONG changed = 0;
        // Puts only what differs, and through the property, so that its accessor handles the
        // change. If the pattern and the threshold alone differ, the result is 2.
        const auto put = [&](bool differs, DISPID id, const Variant& value) {
            if (!differs)
                return;
            Self().Put(id, value);
            ++changed;
        };
        put(!keepPattern && !SameBits<double>(tuned.pattern, weighting_.pattern), kIdPattern,
            HXU::MakeArray(tuned.pattern));
        put(tuned.hotspot != weighting_.hotspot, kIdMatchHotspot, tuned.hotspot);
        put(tuned.flags != weighting_.flags, kIdWeightingFlags, tuned.flags);
        put(tuned.sizeWeighting != weighting_.sizeWeighting, kIdSizeWeighting, tuned.sizeWeighting);
        put(tuning.threshold != detection_.threshold, kIdThresholdForEdge, tuning.threshold);
        return changed;
    }

    // Outputs

    api::Features Output(EdgeOutput output, const VARIANT& selector)
    {
        const EdgeOutputs::Surroundings surroundings = {CachedImage(), InputFeatures()};
        Require(surroundings.image, kNoAncestorImage);
        CatchUp();
        CHxSelector selection;
        // The failure is caught so that an index out of range can be reported as an invalid
        // argument; other failures keep their own code.
        const HRESULT decoded = ToHResult([&] { selection = Select(selector); });
        Check(decoded == hxheIndexOutOfRange ? E_INVALIDARG : decoded);
        // The kept output is shared and follows later changes to the edges. A selection of some
        // profiles, or one that asks for hxfsAll by name, gets a snapshot instead.
        if (selection.IsWhole() && selection.FirstIndex() != hxfsAll)
            return outputs_.Kept(output, surroundings);
        return outputs_.Snapshot(output, surroundings, selection);
    }

    void RebuildTicMarks(bool labelChanged) override { outputs_.RebuildTicMarks(labelChanged); }

    NotifyRegistration profilesSource_{*this};
    /// That of the profiles when the records last followed them.
    std::optional<uint64_t> generation_;
    // Must stay above `outputs_`, which is constructed from it.
    EdgeRecords records_;
    EdgeOutputs outputs_{records_, ticMarks_};

    // Stays 0 until PrepareWeighting computes it or a caller puts one. The flag below starts as
    // true, so the first reader does not get the 0.
    double maxWeight_ = 0;
    /// `maxWeight_` is out of date.
    bool weightingChanged_ = true;
    // Nothing has been searched yet. Since it starts as true, changes made before the first full
    // search send no notification of staleness.
    bool stale_ = true;
};

} // namespace

// The class itself is local to this source, so this entry is the way for other code to create it.
const HXU::ClassEntry kProfileEdgesClass{CLSID_HxProfileEdges, u"HxRegionLib.HxProfileEdges",
                                         Allocate<CHxProfileEdges>};

} // namespace hx::region
