#pragma once

#include "HxRegionLib/features/model/features_display.h"
#include "HxRegionLib/features/model/record_list.h"

namespace hx::region {

inline constexpr hxOptionFlags kDefaultOptions = hxofDefaultFreeEllipse | hxofDefaultFreeBox;

/// Lines and points join pixels that meet at a corner, so that a thin diagonal stays one feature.
constexpr hxOptionFlags DefaultOptionsOf(hxFeaturesType family)
{
    return family == hxftEmptyRegions ? kDefaultOptions : kDefaultOptions | hxofConnect8;
}

/// What the features data need to know of the object that holds them.
class FeaturesOwner {
public:
    /// The pixels of the image that the features belong to; empty when there is none.
    virtual CHxRect ParentImageBounds() const = 0;

protected:
    ~FeaturesOwner() = default;
};

struct Removal {
    int32_t count = 0;
    /// The index that the feature had, if it was only one and that is known.
    int32_t index = kAllFeatures;

    explicit operator bool() const { return count > 0; }
};

/// The features of one collection, and what is derived from them.
///
/// They are a list of records, save for regions in "union form" (hxofKeepRegionsAsUnion): those are
/// one scan list whose connected parts are the features, and their records are made on demand and
/// lost with every change of the pixels. Whichever form is not the primary one is a cache.
///
/// This class keeps the forms, the caches and the display in step. The operations that are built on
/// it are in the other headers of this folder. An index that names no feature is E_INVALIDARG, and
/// what an accessor returns is valid until the next change.
class CHxFeaturesData {
public:
    /// `family` is hxftEmptyRegions, hxftEmptyLines or hxftEmptyPoints.
    CHxFeaturesData(hxFeaturesType family, FeaturesOwner& owner)
        : family_(family), owner_(owner), options_(DefaultOptionsOf(family))
    {
    }
    CHxFeaturesData(const CHxFeaturesData&) = delete;
    CHxFeaturesData& operator=(const CHxFeaturesData&) = delete;

    hxFeaturesType FamilyType() const { return family_; }
    bool IsRegions() const { return family_ == hxftEmptyRegions; }
    bool IsPoints() const { return family_ == hxftEmptyPoints; }
    Closure GetClosure() const { return IsRegions() ? Closure::Closed : Closure::Open; }
    /// Throws kFamilyMismatch.
    void CheckSameFamily(const CHxFeaturesData& other) const;

    FeaturesOwner& Owner() const { return owner_; }
    FeaturesDisplay& Display() const { return *display_; }
    /// It must live until it is replaced, by NoDisplay() if need be.
    void SetDisplay(FeaturesDisplay& display) { display_ = &display; }

    // Options

    hxOptionFlags Options() const { return options_; }
    bool HasOption(hxOptionFlags option) const { return HasAny(options_, option); }
    bool IsUnion() const { return HasOption(hxofKeepRegionsAsUnion); }
    bool Connect8() const { return HasOption(hxofConnect8); }
    OutlineStyle GetOutlineStyle() const;

    /// Applies what the options mean for the features; returns those that changed.
    hxOptionFlags SetOptions(hxOptionFlags mask, hxOptionFlags value);

    // State

    /// 0 until the first change. Every change, in any collection, gets another stamp.
    uint32_t ChangeStamp() const { return changeStamp_; }
    void Touch();

    /// Rises when the geometry changes, and only then: the key for a cache of measurements.
    uint64_t Revision() const { return revision_; }

    bool IsReset() const { return HasOption(hxofEmptyIsReset) ? Count() == 0 : changeStamp_ == 0; }
    bool IsEmpty() const { return Count() == 0 && !IsReset(); }

    // Features

    int32_t Count() const;
    bool IsIndex(int32_t index) const { return index >= 0 && index < Count(); }

    const FeatureRecord& Record(int32_t index) const;
    /// A change of the geometry must be followed by Invalidate.
    FeatureRecord& Record(int32_t index);

    /// Points have none, which is E_INVALIDARG.
    const CSubFeature& SubFeature(int32_t index) const;

    /// The vertices of a region or a line, or the one position of a point.
    PointSpan Points(int32_t index) const;

    /// kNoFeature for an unknown identifier.
    int32_t IndexFromId(uint32_t id) const;

    /// The features that belong to a frame.
    std::span<const int32_t> FrameView(int32_t frame) const;

    // Pixels

    /// The pixels of all features.
    const CHxScanList& GetScanList() const;

    /// Whether the labels of that list are the features' indices, as for regions from a mask.
    /// Otherwise features may overlap, and only SubFeature tells their pixels apart.
    bool LabelsAreIndices() const { return IsUnion() || recordsFromList_; }

    /// What the features cover as a mask: their pixels, or with hxofInvertFeatureMask the others.
    const CHxScanList& MaskScanList() const;
    int32_t MaxMaskRunsPerRow() const;

    /// For each hole of GetScanList, the feature around it.
    std::span<const int32_t> HoleOwners() const;

    /// For each region, the one that it lies in, or kNoFeature.
    std::span<const int32_t> EnclosingFeatures() const;

    // Changes. Each updates the display, save where it says otherwise.

    /// These tell whether anything changed.
    bool SetStatusFlags(int32_t index, StatusChange change);
    bool SetFrameIndex(int32_t index, int32_t frame);

    /// The record, after empty ones have been added up to it. For record form only.
    FeatureRecord& GrowTo(int32_t index);

    /// Call it when the geometry of records has been changed. The display is the caller's to
    /// update.
    void Invalidate();

    /// For record form only. The display is the caller's to update.
    void Append(std::vector<FeatureRecord> records);

    /// Replaces all regions by the connected parts of the list.
    void SetScanList(CHxScanList list);

    /// A record for each connected part of the list.
    std::vector<FeatureRecord> RecordsOf(const CHxScanList& list) const;

    /// Replaces the features by copies of the flagged ones of `source`, or of all. With them come
    /// the source's options, but for `keptOptions`. The display is the caller's to update.
    void CopyFeatures(const CHxFeaturesData& source, const FeatureFlags* selection,
                      hxOptionFlags keptOptions);

    /// A move by a fraction of a pixel ends union form.
    void Move(CHxPointF delta);

    /// The other features keep their order, and their records.
    Removal Remove(const FeatureFlags& flags);
    Removal RemoveFeatureAt(int32_t index);
    void RemoveAll();
    /// Also goes back to the reset state.
    void ResetFeatures();

    /// Has the display show the features from `first` on, which have no graphic objects yet.
    void ShowFrom(int32_t first);

private:
    struct Tables {
        /// Ordered by identifier, and for each identifier by index.
        std::optional<std::vector<std::pair<uint32_t, int32_t>>> indexOfId;
        std::optional<int32_t> viewFrame;
        std::vector<int32_t> frameView;
        std::optional<std::vector<int32_t>> holeOwners;
        std::optional<std::vector<int32_t>> enclosing;
        std::optional<CHxScanList> inverse;
        CHxRect inverseArea;
        std::optional<int32_t> maxMaskRuns;
    };

    RecordList& Records() const;
    CHxScanList& OwnScanList() const;
    void EraseRecord(int32_t index);
    void RemoveDisplayedObjects(FeatureRecord& record);
    void SwitchForm();
    void SwitchConnectivity();
    void ApplyOutlineOptions();
    void ReleaseDerivedList();
    void DropTables();

    hxFeaturesType family_;
    FeaturesOwner& owner_;
    FeaturesDisplay* display_ = &NoDisplay();
    hxOptionFlags options_;
    uint32_t changeStamp_ = 0;
    uint64_t revision_ = 0;

    mutable RecordList records_;
    mutable std::optional<CHxScanList> scanList_;
    /// The records are the connected parts of their pixels, in the order of the labels.
    bool recordsFromList_ = false;
    mutable Tables tables_;
};

} // namespace hx::region
