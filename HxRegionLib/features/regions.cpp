/*
 * Implements the region-specific calls of the collection: setting and reading shapes, filling,
 * filtering and splitting, and the collection of holes. Each interface method runs its body in
 * Guarded() under its own ID, changes the features through the editing functions, and then
 * announces the change; filling and splitting announce nothing when nothing changed. The holes
 * live in a second collection that DerivedHoles() creates on first use and derives again when the
 * change stamp of the regions differs from the one it remembers.
 */
#include "HxRegionLib/features/regions.h"

#include "HxRegionLib/features/bit_mask_access.h"
#include "HxRegionLib/features/feature_coordinates.h"
#include "HxRegionLib/features/feature_editing.h"
#include "HxRegionLib/features/feature_values.h"
#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/features/model/feature_edits.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/geometry/holes.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

// The type must match exactly, so a rounded box is refused where a plain one is asked for. Callers
// rely on this check when they dereference AsEllipse(), AsBox() or the corner of a rounded box
// without testing them.
const CSubFeature& ShapeAt(const CHxFeaturesData& data, LONG index, hxFeaturesType type)
{
    Require(data.IsIndex(index), hxheIndexOutOfRange);
    const CSubFeature& shape = data.Record(index).subFeature;
    Require(shape.Type() == type, E_INVALIDARG, "The region has another shape.");
    return shape;
}

// A null variable means that the caller does not want this value, which is then dropped without an
// error.
void StoreIfWanted(VARIANT* variable, Variant value)
{
    if (variable)
        HXU::MoveVariant(HXU::ResolveVariantTarget(*variable), std::move(value));
}

void StoreBox(const Box& box, VARIANT* bounds, double* degrees)
{
    StoreIfWanted(bounds, HXU::MakeRecord(box.rect));
    if (degrees)
        *degrees = box.degrees;
}

// Turns the first argument of SplitRegion() into the pixels to cut along. A missing argument gives
// no pixels, which is different from an empty list. A mask is tried first; anything else has to be
// a collection of lines.
std::optional<CHxScanList> SplittingPixels(const VARIANT& argument, bool regionsConnect8)
{
    if (IsMissing(argument))
        return std::nullopt;
    if (const auto mask = api::BitMask::TryQuery(argument))
        return ScanListOfMask(mask);
    Require(api::Lines::TryQuery(argument), hxheWrongInterface);

    // Diagonal steps already cut regions that are not joined across corners.
    const auto lines = CHxFeaturesImpl::FromFeaturesObject(ObjectOf(argument));
    const CHxFeaturesData& data = lines->Data();
    // Regions joined by edges only get lines with diagonal steps, whatever the lines' own setting.
    // For regions that are joined across corners the lines' setting decides, since a diagonal line
    // would leave them connected there.
    return MakeFeaturesScanList(data, AllIndices(data), data.Connect8() || !regionsConnect8);
}

// The options are a pair: an array holding the one option name, then its value. Without options
// the default of RegionCut applies.
LONG LongestCutIn(const VARIANT& options)
{
    if (IsMissing(options))
        return RegionCut().longestCut;
    const HXU::ArrayArgument<Variant> pair(options, 2);
    const HXU::ArrayArgument<LONG> names(pair[0], 1);
    Require(names.size() == 1 && names[0] == hxrsoMaxAutoSplitLength, E_INVALIDARG,
            "There is no such splitting option.");
    return pair[1].As<LONG>();
}

void SetToHolesOf(CHxFeaturesImpl& target, const CHxFeaturesData& regions)
{
    // Background is joined across corners exactly where the regions are not.
    const hxOptionFlags connectivity = ~regions.Options() & hxofConnect8;
    // The first argument names the three flags to set, the second gives their values. Regions with
    // hxofConnect8 thus get holes without it, and the other way round; the tile outline is taken
    // over as it is.
    target.SetOptionFlags(hxofKeepRegionsAsUnion | hxofConnect8 | hxofOutlinePixelTiles,
                          hxofKeepRegionsAsUnion | connectivity |
                              (regions.Options() & hxofOutlinePixelTiles));

    const Variant owners = HXU::MakeArray(regions.HoleOwners());
    const Holes& holes = regions.GetScanList().ExtractHoles();
    // Without holes the target is emptied, so that none remain from an earlier derivation.
    if (holes.Count() == 0)
        return ResetCollection(target);
    target.SetFromScanList(holes.list, hxsfmmDefault, ID_IHxRegions_Holes);
    // The owners are attached after the holes are in place, and tell for each hole which region it
    // belongs to.
    PutSourceFlags(target, Variant::Missing(), -1, owners);
}

} // namespace

void CHxRegions::ResetMeasureData()
{
    CHxFeaturesImpl::ResetMeasureData();
    engine_.Reset();
    // The stamp has to go together with the contents. If it stayed, DerivedHoles() would find it
    // matching and hand out the emptied collection as current.
    holesStamp_.reset();
    if (holes_)
        ResetCollection(*holes_);
}

HRESULT CHxRegions::SetBox(LONG index, float left, float top, float right, float bottom)
{
    return Guarded(ID_IHxRegions_SetBox, [&] {
        SetShape(ID_IHxRegions_SetBox, index, {{left, top, right, bottom}});
    });
}

HRESULT CHxRegions::SetEllipse(LONG index, double x, double y, double major, double minor,
                               double degrees)
{
    return Guarded(ID_IHxRegions_SetEllipse, [&] {
        // Read before the edit, because the announcement needs the earlier count next to the
        // index.
        const LONG before = Data().Count();
        SetEllipseFeature(Data(), index, {{x, y}, major, minor, NormalizeDegrees(degrees)});
        AnnounceFeatureSet(*this, ID_IHxRegions_SetEllipse, index, before);
    });
}

HRESULT CHxRegions::GetEllipse(LONG index, double* x, double* y, double* major, double* minor,
                               double* degrees)
{
    return Guarded(ID_IHxRegions_GetEllipse, [&] {
        const Ellipse& ellipse = *ShapeAt(Data(), index, hxftEllipse).AsEllipse();
        Out(x) = ellipse.centre.x;
        Out(y) = ellipse.centre.y;
        // The major axis is kept as the width and the minor one as the height, in the same order
        // as SetEllipse() stores them.
        Out(major) = ellipse.width;
        Out(minor) = ellipse.height;
        Out(degrees) = ellipse.degrees;
    });
}

HRESULT CHxRegions::UpdateCount(LONG* count)
{
    return Guarded(ID_IHxRegions_UpdateCount, [&] { Out(count) = Data().Count(); });
}

HRESULT CHxRegions::FillHoles()
{
    return Guarded(ID_IHxRegions_FillHoles, [&] {
        if (region::FillHoles(Data()) > 0)
            Events().NotifyPropertyChanged(ID_IHxRegions_FillHoles);
    });
}

HRESULT CHxRegions::FilterOutlines(LONG filterSize)
{
    return Guarded(ID_IHxRegions_FilterOutlines, [&] {
        // A size of zero leaves the outlines alone and sends no notification.
        if (filterSize == 0)
            return;
        region::FilterOutlines(Data(), filterSize);
        Events().NotifyCoordinatesChanged(ID_IHxFeatures_SetFeaturePoints, kAllFeatures);
    });
}

HRESULT CHxRegions::get_Holes(IHxRegions** holes)
{
    return Guarded(ID_IHxRegions_Holes, [&] {
        CHxFeaturesImpl& derived = DerivedHoles();
        if (holes)
            derived.AsFeatures().As<api::Regions>().CopyTo(holes);
    });
}

HRESULT CHxRegions::put_Holes(IHxRegions* holes)
{
    return Guarded(ID_IHxRegions_Holes, [&] {
        // Null and an empty collection both mean that no holes shall remain, so all of them are
        // filled. Otherwise the pixels of the given features are handed to FillWith().
        const auto given = holes ? FromFeaturesObject(holes) : nullptr;
        const bool changed = given && given->Data().Count() > 0
                                 ? FillWith(Data(), given->Data().GetScanList())
                                 : region::FillHoles(Data()) > 0;
        if (changed)
            Events().NotifyPropertyChanged(ID_IHxRegions_Holes);
    });
}

HRESULT CHxRegions::get_NestedWithin(VARIANT selector, VARIANT* enclosing)
{
    return Guarded(ID_IHxRegions_NestedWithin, [&] {
        const std::span<const int32_t> table = Data().EnclosingFeatures();
        const HXU::CHxSelector selection = Select(selector);
        Out(enclosing) =
            selection.ValidCount() == 1
                ? Variant(table[selection.ItemIndex(0)])
                : IntegerPerFeature(selection, [&](LONG index) { return table[index]; });
    });
}

HRESULT CHxRegions::SetRotatableBox(LONG index, VARIANT bounds, double degrees)
{
    return Guarded(ID_IHxRegions2_SetRotatableBox, [&] {
        SetShape(ID_IHxRegions2_SetRotatableBox, index,
                 {HXU::ToRecord<CHxRectF>(bounds), NormalizeDegrees(degrees)});
    });
}

HRESULT CHxRegions::GetRotatableBox(LONG index, VARIANT* bounds, double* degrees)
{
    return Guarded(ID_IHxRegions2_GetRotatableBox,
                   [&] { StoreBox(*ShapeAt(Data(), index, hxftBox).AsBox(), bounds, degrees); });
}

HRESULT CHxRegions::SetRoundedRect(LONG index, VARIANT bounds, VARIANT roundness, double degrees)
{
    return Guarded(ID_IHxRegions2_SetRoundedRect, [&] {
        // The braces follow the order of Box, with the angle before the corner size, unlike the
        // parameters of this method.
        SetShape(ID_IHxRegions2_SetRoundedRect, index,
                 {HXU::ToRecord<CHxRectF>(bounds), NormalizeDegrees(degrees),
                  HXU::ToRecord<CHxPointF>(roundness)});
    });
}

HRESULT CHxRegions::GetRoundedRect(LONG index, VARIANT* bounds, VARIANT* roundness, double* degrees)
{
    return Guarded(ID_IHxRegions2_GetRoundedRect, [&] {
        const Box& box = *ShapeAt(Data(), index, hxftRoundedBox).AsBox();
        StoreBox(box, bounds, degrees);
        StoreIfWanted(roundness, HXU::MakeRecord(*box.corner));
    });
}

HRESULT CHxRegions::SplitRegion(VARIANT lines, VARIANT selector, VARIANT options, LONG* count)
{
    return Guarded(ID_IHxRegions2_SplitRegion, [&] {
        const std::optional<CHxScanList> pixels = SplittingPixels(lines, Data().Connect8());
        const FeatureFlags selection = FlagsOf(Data(), IndicesOf(Select(selector)));
        // The cut merely points to the pixels, so `pixels` has to outlive the call to
        // SplitRegion(). A null pointer stands for a missing lines argument.
        const RegionCut cut{pixels ? &*pixels : nullptr, LongestCutIn(options)};
        Out(count) = region::SplitRegion(Data(), selection, cut);
        if (*count > 0)
            Events().NotifyCoordinatesChanged(ID_IHxRegions2_SplitRegion, kAllFeatures);
    });
}

void CHxRegions::SetShape(hxRegionLibPropertyIDs id, LONG index, const Box& box)
{
    const LONG before = Data().Count();
    SetShapeFeature(Data(), index, box);
    AnnounceFeatureSet(*this, id, index, before);
}

CHxFeaturesImpl& CHxRegions::DerivedHoles()
{
    if (!holes_) {
        holes_ = FromFeaturesObject(CreateObjectUnder(ControllingUnknown(), u"HxRegions").Get());
        holes_->MarkAsHoles();
    }
    // The stamp is empty at first, which forces the first derivation. It is stored last, so if
    // deriving throws, the next call tries again.
    if (const uint32_t stamp = Data().ChangeStamp(); holesStamp_ != stamp) {
        SetToHolesOf(*holes_, Data());
        holesStamp_ = stamp;
    }
    // The same object is refilled each time, so a client that kept the holes sees their contents
    // change after a later call.
    return *holes_;
}

} // namespace hx::region
