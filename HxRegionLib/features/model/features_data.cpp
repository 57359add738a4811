/*
 * Holds the records of a collection together with a scan list of their pixels, lookup tables and
 * the display. In union form the list is the source and records are made from it on demand;
 * otherwise the records are the source and the list is derived, so it can be dropped and rebuilt.
 * Const readers fill the list, records and tables lazily, so the references and spans they return
 * hold only until a change. A change to the geometry must drop what was derived from it, renew the
 * change stamp and update the display, and the order of these steps matters.
 */
#include "HxRegionLib/features/model/features_data.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"

#include <atomic>

namespace hx::region {
namespace {

constexpr hxOptionFlags kRegionOptions = hxofKeepRegionsAsUnion | hxofDisplayRegionHoles;
constexpr hxOptionFlags kOutlineOptions = hxofOutlinePixelTiles | hxofOutlineOutsidePixels;

/// An index beyond the last adds empty features, so a stray one must not decide their number.
constexpr int32_t kMaxIndexGap = 1 << 20;

constexpr auto kMaxPosition = static_cast<float>(CHxScanList::kMaxCoordinate / 2);

/// Never 0, which is the reset state, and never all ones.
uint32_t NextChangeStamp()
{
    static std::atomic<uint64_t> issued = 0;
    // The remainder runs from 0 to 4294967293, so the stamps run from 1 to 4294967294 and then
    // start again at 1.
    return static_cast<uint32_t>(issued++ % (std::numeric_limits<uint32_t>::max() - 1)) + 1;
}

} // namespace

void CHxFeaturesData::CheckSameFamily(const CHxFeaturesData& other) const
{
    Require(other.family_ == family_, kFamilyMismatch);
}

OutlineStyle CHxFeaturesData::GetOutlineStyle() const
{
    // Pixel tiles win if both outline options are set.
    if (HasOption(hxofOutlinePixelTiles))
        return OutlineStyle::PixelTiles;
    return HasOption(hxofOutlineOutsidePixels) ? OutlineStyle::OutsidePixels
                                               : OutlineStyle::PixelCentres;
}

hxOptionFlags CHxFeaturesData::SetOptions(hxOptionFlags mask, hxOptionFlags value)
{
    // Points and lines ignore these options, and the returned changes leave them out too.
    if (!IsRegions())
        mask = mask & ~kRegionOptions;
    // The exclusive or finds the bits that differ, and the mask limits them to those that the
    // caller wants to set.
    const auto changed = static_cast<hxOptionFlags>(options_ ^ value) & mask;
    if (changed == hxofNoFlags)
        return changed;

    // Switching the form below goes through RemoveAll, which issues a stamp. Options alone must
    // not end the reset state, so it is remembered here and restored at the end.
    const bool wasNeverSet = changeStamp_ == 0;
    // Both switches have to run before the options are stored: they read the pixels under the old
    // setting and flip their own bit in between.
    if (HasAny(changed, hxofKeepRegionsAsUnion))
        SwitchForm();
    if (HasAny(changed, hxofConnect8))
        SwitchConnectivity();
    options_ = (options_ & ~mask) | (value & mask);

    // A derived list depends on how overlaps merge and on clipping. Records that came from a list
    // are not affected by the clipping option.
    if (HasAny(changed, hxofDefaultXorOnMerge) ||
        (HasAny(changed, hxofClipToParentImage) && !recordsFromList_))
        ReleaseDerivedList();
    if (HasAny(changed, hxofInvertFeatureMask))
        tables_ = {};
    // The options must be stored by now, because the new outline style is read from them.
    if (HasAny(changed, kOutlineOptions))
        ApplyOutlineOptions();
    if (wasNeverSet)
        changeStamp_ = 0;
    else
        Touch();

    display_->OnOptionsChanged(changed);
    if (HasAny(changed, hxofDisplayRegionHoles) && HasAll(CollectionType(*this), hxftScanList))
        display_->AfterChange(0, Count(), FeaturesDisplay::Existing::Replace);
    return changed;
}

void CHxFeaturesData::SwitchForm()
{
    // Copied while the old form still applies. Once the flag is flipped, GetScanList and
    // SetScanList treat the records and the list the other way round.
    CHxScanList pixels = GetScanList();
    SetFlags(options_, hxofKeepRegionsAsUnion, !IsUnion());
    SetScanList(std::move(pixels));
}

void CHxFeaturesData::SwitchConnectivity()
{
    SetFlags(options_, hxofConnect8, !Connect8());
    // In union form the pixels are divided into features anew under the new connectivity, so their
    // number can change. Otherwise the features stay, and only what was derived from them goes.
    if (IsUnion())
        SetScanList(GetScanList());
    else
        Invalidate();
}

void CHxFeaturesData::ApplyOutlineOptions()
{
    DropTables();
    // Goes by the records that exist, as in union form they may not have been made yet. Only
    // shapes that report a change are redrawn.
    for (int32_t index = 0; index < records_.Size(); ++index) {
        if (records_[index].subFeature.SetOutlineStyle(GetOutlineStyle()))
            display_->UpdateDisplayedInPlace(index);
    }
}

void CHxFeaturesData::Touch()
{
    changeStamp_ = NextChangeStamp();
}

int32_t CHxFeaturesData::Count() const
{
    // In union form the labels are counted, since the records may still be waiting to be made.
    return IsUnion() ? GetScanList().FeatureCount() : records_.Size();
}

RecordList& CHxFeaturesData::Records() const
{
    // One record per label, without geometry; SubFeature adds the shape later. Their identifiers
    // are new, so they last only as long as these records.
    if (IsUnion() && records_.Size() == 0) {
        std::vector<FeatureRecord> records(Count());
        std::ranges::generate(records, [&] { return NewFeatureRecord(options_); });
        records_ = RecordList(std::move(records));
    }
    return records_;
}

const FeatureRecord& CHxFeaturesData::Record(int32_t index) const
{
    Require(IsIndex(index), E_INVALIDARG, "There is no such feature.");
    return Records()[index];
}

FeatureRecord& CHxFeaturesData::Record(int32_t index)
{
    // The constness is only removed again from an object that is not const here, so the index
    // check and the lazy filling exist once.
    return const_cast<FeatureRecord&>(std::as_const(*this).Record(index));
}

const CSubFeature& CHxFeaturesData::SubFeature(int32_t index) const
{
    Require(!IsPoints(), E_INVALIDARG, "Points have no outlines.");
    // Record checks the index and, in union form, makes the records, so the lines below may reach
    // into the array directly. The shape is cut out once and then kept.
    if (Record(index).subFeature.IsEmpty() && IsUnion())
        records_[index].subFeature = {ExtractFeature(*scanList_, index), GetOutlineStyle()};
    return records_[index].subFeature;
}

PointSpan CHxFeaturesData::Points(int32_t index) const
{
    // A point is seen as a span of one, straight into its record.
    return IsPoints() ? PointSpan(&Record(index).point, 1) : SubFeature(index).GetPoints();
}

int32_t CHxFeaturesData::IndexFromId(uint32_t id) const
{
    // A table of pairs rather than a hash map, whose nodes would lie all over memory: identifiers
    // mostly rise with the index, so it seldom needs sorting, and is searched in order.
    if (!tables_.indexOfId) {
        std::vector<std::pair<uint32_t, int32_t>> ids(Count());
        for (int32_t index = 0; index < Count(); ++index)
            ids[index] = {Record(index).id, index};
        if (!std::ranges::is_sorted(ids))
            std::ranges::sort(ids);
        tables_.indexOfId = std::move(ids);
    }
    const auto& ids = *tables_.indexOfId;
    // The first feature with the identifier, where merging has given it to several.
    const auto found = std::ranges::lower_bound(ids, id, {}, &std::pair<uint32_t, int32_t>::first);
    // The search stops at the first identifier that is not smaller. Among 3, 7 and 9 a search for
    // 8 stops at 9, so equality still has to be tested.
    return found != ids.end() && found->first == id ? found->second : kNoFeature;
}

std::span<const int32_t> CHxFeaturesData::FrameView(int32_t frame) const
{
    // Only the view of the last frame asked for is kept. Asking for another frame replaces it and
    // ends the life of the earlier span.
    if (tables_.viewFrame != frame) {
        std::vector<int32_t> view;
        for (int32_t index = 0; index < Count(); ++index) {
            // A negative frame index belongs to every frame: with frame indices -1, 2 and 3, the
            // view of frame 2 holds features 0 and 1.
            if (const int32_t own = Record(index).frameIndex; own < 0 || own == frame)
                view.push_back(index);
        }
        tables_.frameView = std::move(view);
        tables_.viewFrame = frame;
    }
    return tables_.frameView;
}

const CHxScanList& CHxFeaturesData::GetScanList() const
{
    return OwnScanList();
}

CHxScanList& CHxFeaturesData::OwnScanList() const
{
    if (scanList_)
        return *scanList_;
    // A union without a list is empty. Records that came from a list can have lost it through
    // RemoveFeatureAt, and it is put together again from their shapes. Other records are drawn
    // into a new list.
    if (IsUnion())
        scanList_ = CHxScanList::Empty(Connect8());
    else if (recordsFromList_)
        scanList_ = MakeFeaturesScanList(*this, AllIndices(*this), Connect8());
    else
        scanList_ = ScanListOfRecords(*this);
    return *scanList_;
}

const CHxScanList& CHxFeaturesData::MaskScanList() const
{
    if (!HasOption(hxofInvertFeatureMask))
        return GetScanList();

    // The features may have come to another image since the last call.
    const CHxRect area = MaskBounds(*this);
    // The inverse depends on the area as well as on the features. The run count is taken from the
    // inverse, so it goes along with it.
    if (!tables_.inverse || tables_.inverseArea != area) {
        tables_.inverse = Inverted(GetScanList(), area);
        tables_.inverseArea = area;
        tables_.maxMaskRuns.reset();
    }
    return *tables_.inverse;
}

int32_t CHxFeaturesData::MaxMaskRunsPerRow() const
{
    // This call has to come first, because it may discard the run count that is tested next.
    const CHxScanList& mask = MaskScanList();
    if (!tables_.maxMaskRuns)
        tables_.maxMaskRuns = MaxRunsPerRow(mask);
    return *tables_.maxMaskRuns;
}

std::span<const int32_t> CHxFeaturesData::HoleOwners() const
{
    // Where labels are indices, the owners found with the holes can be used directly; otherwise
    // they are looked up for the features and kept.
    const Holes& holes = GetScanList().ExtractHoles();
    if (LabelsAreIndices())
        return holes.owners;
    if (!tables_.holeOwners)
        tables_.holeOwners = FindHoleOwners(*this, holes.list);
    return *tables_.holeOwners;
}

std::span<const int32_t> CHxFeaturesData::EnclosingFeatures() const
{
    Require(IsRegions(), E_INVALIDARG, "Only regions can be nested.");
    if (!tables_.enclosing)
        tables_.enclosing = FindEnclosingFeatures(*this);
    return *tables_.enclosing;
}

bool CHxFeaturesData::SetStatusFlags(int32_t index, StatusChange change)
{
    // Clearing flags of a feature that does not exist is quietly ignored, while setting any makes
    // Record fail.
    if (!IsIndex(index) && !HasAny(change.value, change.mask))
        return false;
    FeatureRecord& record = Record(index);
    const LONG changed = record.status ^ change.AppliedTo(record.status);
    if (changed == 0)
        return false;

    record.status = change.AppliedTo(record.status);
    Touch();
    // How a region merges decides which pixels the derived list contains.
    if (HasAny(changed, hxfsfXorOnMerge))
        ReleaseDerivedList();
    // These flags change the reported type, so the feature is shown anew. Points have no shape,
    // and a union has no shapes of its own.
    if (HasAny(changed, kShapeFlags) && !IsUnion() && !IsPoints())
        display_->ShowReshaped(index);
    return true;
}

bool CHxFeaturesData::SetFrameIndex(int32_t index, int32_t frame)
{
    // The new frame is stored either way; the old one tells whether anything changed.
    if (std::exchange(Record(index).frameIndex, frame) == frame)
        return false;
    // Of the tables only the frame view depends on this, so the others stay.
    tables_.viewFrame.reset();
    Touch();
    display_->UpdateDisplayedInPlace(index);
    return true;
}

FeatureRecord& CHxFeaturesData::GrowTo(int32_t index)
{
    // With 3 features, index 5 adds the features 3, 4 and 5. The caller fills the returned record
    // and then has to call Invalidate, as nothing is dropped here.
    Require(index >= 0 && index - Count() <= kMaxIndexGap, E_INVALIDARG,
            "The index of the feature is out of range.");
    while (records_.Size() <= index)
        records_.Append(NewFeatureRecord(options_));
    return records_[index];
}

void CHxFeaturesData::Invalidate()
{
    // This returns early if there is no derived list, so the tables are dropped separately below.
    ReleaseDerivedList();
    DropTables();
    Touch();
}

void CHxFeaturesData::Append(std::vector<FeatureRecord> records)
{
    // The new records are not displayed here; callers do that with ShowFrom or by copying an
    // appearance.
    if (records_.Size() == 0) {
        records_ = RecordList(std::move(records));
    } else {
        for (FeatureRecord& record : records)
            records_.Append(std::move(record));
    }
    Invalidate();
}

void CHxFeaturesData::SetScanList(CHxScanList list)
{
    list = AsRegions(std::move(list), Connect8());
    std::vector<FeatureRecord> records;
    // In union form the records wait until someone asks for them.
    if (!IsUnion())
        records = RecordsOf(list);

    // RemoveAll clears the list and its mark, so both are set only afterwards.
    RemoveAll();
    records_ = RecordList(std::move(records));
    scanList_ = std::move(list);
    recordsFromList_ = true;
    ShowFrom(0);
}

std::vector<FeatureRecord> CHxFeaturesData::RecordsOf(const CHxScanList& list) const
{
    std::vector<FeatureRecord> records;
    records.reserve(list.FeatureCount());
    // The records, and so their identifiers, come in label order; the features come finished in
    // the order of their last rows, which is seldom far from it.
    ForEachFeatureList(list, [&](int32_t label, CHxScanList feature) {
        // If label 2 is finished first, records 0, 1 and 2 are made at once, and the shapes of 0
        // and 1 are filled in when their turn comes.
        while (std::ssize(records) <= label)
            records.push_back(NewFeatureRecord(options_));
        records[label].subFeature = {std::move(feature), GetOutlineStyle()};
    });
    return records;
}

void CHxFeaturesData::CopyFeatures(const CHxFeaturesData& source, const FeatureFlags* selection,
                                   hxOptionFlags keptOptions)
{
    CheckSameFamily(source);

    // The source may be this very object, so everything is read before anything is removed.
    std::vector<FeatureRecord> records;
    // Counts the records that exist, not the features: those that a union has not made yet are not
    // copied but made on demand in the new collection.
    records.reserve(selection ? std::ranges::count(*selection, true) : source.records_.Size());
    for (int32_t index = 0; index < source.records_.Size(); ++index) {
        if (!selection || (*selection)[index])
            records.push_back(source.records_[index].Copy());
    }
    std::optional<CHxScanList> list;
    // The list comes along only if its labels match the indices. Otherwise it is left out and
    // derived from the records when needed.
    if (source.LabelsAreIndices())
        list = selection ? ExtractFeatures(source.GetScanList(), *selection) : source.GetScanList();

    RemoveAll();
    // Bits in keptOptions stay as they are here, and the rest are taken from the source. Showing
    // the result is left to the caller.
    options_ = (options_ & keptOptions) | (source.options_ & ~keptOptions);
    records_ = RecordList(std::move(records));
    recordsFromList_ = list.has_value();
    scanList_ = std::move(list);
}

void CHxFeaturesData::Move(CHxPointF delta)
{
    if (delta == CHxPointF{})
        return;
    // What could fail half-way is checked first.
    if (CHxRectF target = CollectionBoundsF(*this); !target.IsEmpty()) {
        target.Offset(delta.x, delta.y);
        Require(CHxRectF{-kMaxPosition, -kMaxPosition, kMaxPosition, kMaxPosition}.Contains(target),
                E_INVALIDARG, "The features would move out of range.");
    }

    const CHxPoint step = PointToPixel(delta);
    // A move by (2, 3) survives the conversion to pixels and back, while one by (0.5, 0) does not.
    const bool byWholePixels = ToFloat(step) == delta;
    // Pixels cannot lie at fractions, so the union is first turned into records, whose shapes can.
    if (!byWholePixels)
        SetOptions(hxofKeepRegionsAsUnion, hxofNoFlags);

    // A whole step shifts the existing list in place, which spares rebuilding it. After a
    // fractional step the list no longer fits the shapes and is released.
    if (byWholePixels && LabelsAreIndices() && Count() > 0)
        OwnScanList().Offset(step.x, step.y);
    else
        ReleaseDerivedList();
    for (int32_t index = 0; index < records_.Size(); ++index) {
        FeatureRecord& record = records_[index];
        record.subFeature.Move(delta);
        // Empty features keep their default position.
        if (record.hasPoint)
            record.point = record.point + delta;
    }
    DropTables();
    Touch();
    for (int32_t index = 0; index < records_.Size(); ++index)
        display_->UpdateDisplayedInPlace(index);
}

Removal CHxFeaturesData::Remove(const FeatureFlags& flags)
{
    const auto first = std::ranges::find(flags, true);
    const auto count = static_cast<int32_t>(std::count(first, flags.end(), true));
    if (count == 0)
        return {};

    // The list and the records lose the same features, so labels and indices still agree
    // afterwards.
    if (LabelsAreIndices())
        RemoveFeatures(OwnScanList(), flags);
    else
        ReleaseDerivedList();
    // The graphic objects are reached through the records, so they must go before the records are
    // erased.
    for (int32_t index = 0; index < records_.Size(); ++index) {
        if (flags[index])
            RemoveDisplayedObjects(records_[index]);
    }
    records_.EraseFlagged(flags);
    DropTables();
    Touch();
    // A single removal reports its index. With several, no one index would do, so the result
    // stands for all features.
    return {count, count == 1 ? static_cast<int32_t>(first - flags.begin()) : kAllFeatures};
}

Removal CHxFeaturesData::RemoveFeatureAt(int32_t index)
{
    if (!IsIndex(index))
        return {};
    // Others may follow one by one, so the list waits until it is asked for. Not so for the last
    // part to remain: whether that counts as a box depends on the list that it came from.
    if (IsUnion() || Count() <= 2) {
        FeatureFlags flags(Count());
        flags[index] = true;
        return Remove(flags);
    }
    EraseRecord(index);
    // The mark that the records came from a list stays set, so the next request rebuilds the list
    // from the remaining shapes.
    scanList_.reset();
    DropTables();
    Touch();
    return {1, index};
}

void CHxFeaturesData::EraseRecord(int32_t index)
{
    RemoveDisplayedObjects(records_[index]);
    records_.Erase(index);
}

void CHxFeaturesData::RemoveDisplayedObjects(FeatureRecord& record)
{
    if (!record.graphObjects.empty())
        display_->RemoveDisplayedObjects(record);
}

// Options are kept. The display objects go first, while the records still hold them.
void CHxFeaturesData::RemoveAll()
{
    for (int32_t index = 0; index < records_.Size(); ++index)
        RemoveDisplayedObjects(records_[index]);
    records_ = {};
    scanList_.reset();
    recordsFromList_ = false;
    DropTables();
    Touch();
}

void CHxFeaturesData::ResetFeatures()
{
    RemoveAll();
    // Has to follow RemoveAll, which has just issued a new stamp.
    changeStamp_ = 0;
}

void CHxFeaturesData::ShowFrom(int32_t first)
{
    display_->AfterChange(first, Count() - first, FeaturesDisplay::Existing::Keep);
}

void CHxFeaturesData::ReleaseDerivedList()
{
    // In union form the list is the only source of the pixels and must not be dropped.
    if (IsUnion() || !(scanList_ || recordsFromList_))
        return;
    scanList_.reset();
    // From here on the shapes alone determine the pixels, so the next list is drawn from the
    // records anew.
    recordsFromList_ = false;
    DropTables();
}

void CHxFeaturesData::DropTables()
{
    tables_ = {};
    ++revision_;
}

} // namespace hx::region
