/*
 * Lets callers of the bit mask interface read and change one scan list. The interface methods run
 * their bodies through Guarded under a member id and return its HRESULT. Getters convert what
 * List() offers, while changes either edit the list through mask_ or build a new one and pass it
 * to SetScanList; several then fire a notification. The helpers at the top check and convert
 * arguments beforehand, so input they refuse leaves the mask untouched. The mask of the holes is
 * kept between calls.
 */
#include "HxRegionLib/segmentation/planar_bit_mask.h"

#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "HxRegionLib/segmentation/bit_mask.h"
#include "HxRegionLib/segmentation/bitmap_array.h"
#include "HxRegionLib/segmentation/mask_image.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

hxFeatureMaskFlags MaskFlagsOf(hxMaskImageType type)
{
    switch (type) {
    case hxmitBinaryImage:
        return hxfmfReturnMaskImage;
    case hxmit8BitLabeledImage:
        return hxfmfReturn8BitLabeledImage;
    case hxmit12BitLabeledImage:
        return hxfmfReturn12BitLabeledImage;
    case hxmit16BitLabeledImage:
        return hxfmfReturn16BitLabeledImage;
    }
    // Reached for a number outside the enumeration, which a caller can still pass.
    Throw(E_INVALIDARG, "There is no such type of mask image.");
}

CHxRect RectOr(const VARIANT& rect, const CHxRect& fallback)
{
    return IsMissing(rect) ? fallback : HXU::ToRecord<CHxRect>(rect);
}

// The sum is checked to fit a LONG but returned in 64 bits, because the caller doubles it:
// 1,500,000,000 segments have 3,000,000,000 ends, more than a LONG holds. Refusing negative counts
// here also lets ListFromSegments treat them as size_t.
int64_t SumOfCounts(std::span<const LONG> counts)
{
    int64_t sum = 0;
    for (const LONG count : counts) {
        Require(count >= 0, E_INVALIDARG, "The segment count of a row is negative.");
        sum += count;
    }
    return Narrow<LONG>(sum, E_INVALIDARG);
}

/// Callers need not list the segments of a row in order, nor keep them apart.
void AppendOrderedRuns(std::span<const LONG> ends, std::vector<Run>& out)
{
    std::vector<Run> row;
    for (size_t i = 0; i < ends.size(); i += 2) {
        CHxScanList::CheckBounds({ends[i], 0, ends[i + 1], 0});
        row.push_back({ends[i], ends[i + 1]});
    }
    // Uniting needs the runs in order. The ends 10, 12, 3, 5, 4, 8 sort into 3-5, 4-8 and 10-12,
    // which become 3-8 and 10-12.
    std::ranges::sort(row, {}, &Run::x0);
    UniteRuns(row, {}, out);
}

CHxScanList ListFromSegments(std::span<const LONG> counts, const VARIANT& segments, LONG top,
                             bool connect8)
{
    const HXU::ArrayArgument<LONG> allEnds(segments, 2 * SumOfCounts(counts));
    std::span<const LONG> ends = allEnds;
    std::vector<Run> runs;
    std::vector<int32_t> runCounts;
    // Each row takes its pairs off the front, so counts of 2, 0 and 1 take four, no and two
    // numbers. Uniting can leave fewer runs than the caller counted, so the number really appended
    // is stored.
    for (const size_t count : counts) {
        const size_t before = runs.size();
        AppendOrderedRuns(ends.first(2 * count), runs);
        runCounts.push_back(int32_t(runs.size() - before));
        ends = ends.subspan(2 * count);
    }
    return CHxScanList::FromSegments(runCounts, runs, top, connect8);
}

// Turns a percentage of the rectangle into a pixel count, rounded and kept between 1 and the area.
// 25 percent of 10 by 3 pixels is 7.5, which gives 8, and 0 percent still asks for one pixel.
// Exactly -1 selects the quick test instead. The area is computed in double because the product of
// two large sides could overflow an integer.
int64_t PixelsForHit(const CHxRect& rect, double percent)
{
    Require(!rect.IsEmpty() && percent >= -1 && percent <= 100, E_INVALIDARG);
    if (percent == -1)
        return kQuickHitTest;
    const double area = double(rect.Width()) * double(rect.Height());
    return Saturate<int64_t>(std::clamp(percent / 100 * area + 0.5, 1.0, area));
}

} // namespace

ComPtr<PlanarBitMask> PlanarBitMask::Of(IUnknown* object)
{
    ComPtr<PlanarBitMask> mask = ImplementationOf<PlanarBitMask>(object);
    // An object that does not yield a PlanarBitMask is refused here, so callers never get a null
    // pointer.
    Require(mask, E_INVALIDARG, "An HxBitMask is required.");
    return mask;
}

HRESULT PlanarBitMask::get_Type(hxFeaturesType* type)
{
    return Guarded(kIdType, [&] { Out(type) = static_cast<hxFeaturesType>(List().ShapeType()); });
}

HRESULT PlanarBitMask::get_Connect8(VARIANT_BOOL* connect8)
{
    return Guarded(kIdConnect8, [&] { Out(connect8) = ToVariantBool(List().Connect8()); });
}

HRESULT PlanarBitMask::put_Connect8(VARIANT_BOOL connect8)
{
    return Guarded(kIdConnect8, [&] {
        // Any value but VARIANT_FALSE counts as true. Setting the present value again neither
        // edits the mask nor notifies.
        if (List().Connect8() == (connect8 != VARIANT_FALSE))
            return;
        mask_->Edit().SetConnect8(connect8 != VARIANT_FALSE);
        FireObjectNotify(kIdConnect8);
    });
}

HRESULT PlanarBitMask::get_BoundsRect(VARIANT* bounds)
{
    return Guarded(kIdBoundsRect, [&] { Out(bounds) = HXU::MakeArray({List().Bounds()}); });
}

HRESULT PlanarBitMask::put_BoundsRect(VARIANT bounds)
{
    return Guarded(kIdBoundsRect, [&] {
        // The change is made on a copy, so refused bounds leave the mask as it was. The bounds
        // alone decide whether the copy is stored.
        CHxScanList changed = WithBounds(bounds);
        if (changed.Bounds() == List().Bounds())
            return;
        SetScanList(std::move(changed));
        FireObjectNotify(kIdBlobCount);
    });
}

// The length of the argument picks the operation. Without one the list is normalized; two or three
// numbers move its top left corner to the first two; four or more clip it to a rectangle and set
// that as its bounds. Moving a list that starts at (10, 20) to {0, 0} offsets it by -10 and -20.
CHxScanList PlanarBitMask::WithBounds(const VARIANT& bounds) const
{
    CHxScanList list = List();
    if (IsMissing(bounds)) {
        list.Normalize();
    } else if (const HXU::ArrayArgument<LONG> n(bounds, 2); n.size() < 4) {
        // The difference is taken in 64 bits so that it cannot overflow before Narrow checks it.
        list.Offset(Narrow<int32_t>(int64_t{n[0]} - list.Bounds().left, E_INVALIDARG),
                    Narrow<int32_t>(int64_t{n[1]} - list.Bounds().top, E_INVALIDARG));
    } else {
        const CHxRect rect{n[0], n[1], n[2], n[3]};
        CHxScanList::CheckBounds(rect);
        ClipAndSetBounds(list, rect);
    }
    return list;
}

HRESULT PlanarBitMask::get_Width(LONG* width)
{
    return Guarded(kIdWidth, [&] { Out(width) = LONG(List().Bounds().Width()); });
}

HRESULT PlanarBitMask::get_Height(LONG* height)
{
    return Guarded(kIdHeight, [&] { Out(height) = LONG(List().Bounds().Height()); });
}

HRESULT PlanarBitMask::get_BlobCount(LONG* count)
{
    return Guarded(kIdBlobCount, [&] { Out(count) = List().FeatureCount(); });
}

HRESULT PlanarBitMask::get_AllSegments(VARIANT* segments)
{
    // The runs are handed over as raw LONGRANGE elements, so both types must have the same size.
    static_assert(sizeof(Run) == sizeof(LONGRANGE));
    return Guarded(kIdAllSegments, [&] {
        const RunSpan runs = List().Runs();
        Out(segments) = HXU::CreateArray(HXU::kElementTypeOf<LONGRANGE>, runs.size(), runs.data());
    });
}

HRESULT PlanarBitMask::get_AllBlobTags(VARIANT* tags)
{
    return Guarded(kIdAllBlobTags, [&] { Out(tags) = HXU::MakeArray(List().Labels()); });
}

HRESULT PlanarBitMask::get_MaxSegmentsOnAnyLine(LONG* count)
{
    return Guarded(kIdMaxSegmentsOnAnyLine, [&] { Out(count) = MaxRunsPerRow(List()); });
}

HRESULT PlanarBitMask::get_SegmentCountsByLine(VARIANT* counts)
{
    return Guarded(kIdSegmentCountsByLine,
                   [&] { Out(counts) = HXU::MakeArray(RowRunCounts(List())); });
}

HRESULT PlanarBitMask::GetLineIndexAndCount(LONG y, LONG* index, LONG* count)
{
    return Guarded(kIdGetLineIndexAndCount, [&] {
        // Within the bounds, even a row without runs has its place among them.
        const RunSpan row = List().Row(y);
        // A row without data has no position to subtract from, so its index is given as 0.
        Out(index) = row.data() ? LONG(row.data() - List().Runs().data()) : 0;
        Out(count) = LONG(row.size());
    });
}

HRESULT PlanarBitMask::get_BitmapBits(VARIANT* bits)
{
    return Guarded(kIdBitmapBits, [&] { Out(bits) = BitmapToArray(GetBitmapBits(List())); });
}

HRESULT PlanarBitMask::CreateMaskImage(hxMaskImageType type, VARIANT bounds, IHxImage** image)
{
    return Guarded(kIdCreateMaskImage, [&] {
        // These flags ask neither to show nor to list the image, so it is created as a temporary
        // one.
        const hxFeatureMaskFlags flags = MaskFlagsOf(type);
        const CHxRect rect = RectOr(bounds, List().Bounds());
        CreateMaskImageFromScanList(List(), rect, flags, ControllingUnknown()).CopyTo(image);
    });
}

HRESULT PlanarBitMask::CopyFrom(IHxBitMask* source)
{
    return Guarded(kIdCopyFrom, [&] {
        // Null is a valid source and empties the mask.
        SetScanList(source ? ScanListOf(source) : CHxScanList());
        FireObjectNotify(kIdCopyFrom);
    });
}

HRESULT PlanarBitMask::Duplicate(IHxBitMask** copy)
{
    return Guarded(kIdDuplicate, [&] { CreateBitMask(ControllingUnknown(), List()).CopyTo(copy); });
}

HRESULT PlanarBitMask::SetFromSegments(VARIANT counts, VARIANT segments, LONG top,
                                       VARIANT_BOOL connect8)
{
    return Guarded(kIdSetFromSegments, [&] {
        // The list is built in full before it replaces the old one, so refused segments change
        // nothing.
        SetScanList(ListFromSegments(HXU::ArrayArgument<LONG>(counts), segments, top,
                                     connect8 != VARIANT_FALSE));
        FireObjectNotify(kIdSetFromSegments);
    });
}

HRESULT PlanarBitMask::SetFromBitmapBits(VARIANT bits, VARIANT origin, VARIANT_BOOL connect8)
{
    return Guarded(kIdSetFromBitmapBits, [&] {
        const CHxPoint start = IsMissing(origin) ? CHxPoint() : HXU::ToRecord<CHxPoint>(origin);
        SetScanList(ScanListFromBitmapArray(bits, start, connect8 != VARIANT_FALSE));
        FireObjectNotify(kIdSetFromBitmapBits);
    });
}

HRESULT PlanarBitMask::get_HolesBitMask(IHxBitMask** holes)
{
    return Guarded(kIdHolesBitMask, [&] {
        // The holes are kept until the mask's revision moves on. If they were made at revision 3
        // and the mask is now at 4, the exchange stores 4, returns 3, and the old object is
        // dropped. Until then callers share one object. Without holes the pointer stays null, and
        // that is what is copied out.
        if (std::exchange(holesRevision_, mask_->Revision()) != mask_->Revision())
            holes_ = nullptr;
        if (!holes_ && List().ExtractHoles().Count() > 0)
            holes_ = CreateBitMask(ControllingUnknown(), List().ExtractHoles().list);
        holes_.CopyTo(holes);
    });
}

HRESULT PlanarBitMask::get_HolesBelongTo(VARIANT* owners)
{
    return Guarded(kIdHolesBelongTo,
                   [&] { Out(owners) = HXU::MakeArray(List().ExtractHoles().owners); });
}

HRESULT PlanarBitMask::SetToRect(LONG left, LONG top, LONG right, LONG bottom)
{
    return Guarded(kIdSetToRect, [&] {
        // The new rectangle keeps the connectivity that the mask had.
        SetScanList(CHxScanList::FromRect({left, top, right, bottom}, List().Connect8()));
    });
}

HRESULT PlanarBitMask::MergeBitMask(IHxBitMask* source)
{
    return Guarded(kIdMergeBitMask, [&] {
        const CHxScanList& other = ScanListOf(source);
        // An empty mask takes over the other list whole; otherwise the other is combined into the
        // present list in place.
        if (List().IsEmpty())
            SetScanList(other);
        else
            Combine(mask_->Edit(), other);
    });
}

HRESULT PlanarBitMask::HitTestPoint(LONG x, LONG y, LONG* tag)
{
    return Guarded(kIdHitTestPoint, [&] { Out(tag) = List().FeatureAtPoint({x, y}); });
}

HRESULT PlanarBitMask::HitTestRect(LONG left, LONG top, LONG right, LONG bottom, double percent,
                                   VARIANT_BOOL* hit)
{
    return Guarded(kIdHitTestRect, [&] {
        const CHxRect rect{left, top, right, bottom};
        // The qualifier is needed to reach the free function, which the method of the same name
        // hides.
        Out(hit) = ToVariantBool(region::HitTestRect(List(), rect, PixelsForHit(rect, percent)));
    });
}

HRESULT PlanarBitMask::GetDecimatedBitmapBits(LONG stepX, LONG stepY, LONG* width, LONG* height,
                                              VARIANT rect, VARIANT* bits)
{
    return Guarded(kIdGetDecimatedBitmapBits, [&] {
        // An area that reaches beyond the mask is cut to its bounds, so the bitmap can cover less
        // than the caller asked for.
        const CHxRect area = RectOr(rect, List().Bounds()).ClippedTo(List().Bounds());
        const PackedBitmap bitmap = region::GetDecimatedBitmapBits(List(), {stepX, stepY}, area);
        Out(width) = bitmap.width;
        Out(height) = bitmap.height;
        Out(bits) = BitmapToArray(bitmap);
    });
}

} // namespace hx::region
