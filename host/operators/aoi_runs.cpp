// The area of interest is an object of whichever library adds the member "Aoi" to images, so it is
// called late-bound.

#include "host/operators/aoi_runs.h"

#include "host/objects/host_object.h"

namespace hx::host {
namespace {

api::Dispatch ExistingMember(IHxObjMgrItem* owner, std::u16string_view name)
{
    return api::Dispatch::TryQuery(MemberObject(owner, name).Get());
}

Variant Ask(const api::Dispatch& object, const char16_t* member)
{
    return InvokeMember(object.Raw(), member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
}

/// That of the image's set holds over the image's own. Null when it is reset or empty.
api::Dispatch ActiveAoi(const HostImage& image)
{
    const api::ObjMgrItem item = image.HostItem();
    const api::Dispatch set = ExistingMember(item.Raw(), u"ImageSet");
    api::Dispatch aoi =
        set ? ExistingMember(HXU::HostItemFromUnknown(set.Raw()).Raw(), u"Aoi") : nullptr;
    if (!aoi)
        aoi = ExistingMember(item.Raw(), u"Aoi");
    // The order matters: the object is asked for its state only if there is one, and for its count
    // only if it is not reset.
    const bool inForce =
        aoi && !Ask(aoi, u"IsReset").As<bool>() && Ask(aoi, u"Count").As<LONG>() > 0;
    return inForce ? aoi : nullptr;
}

std::vector<PixelRect> RunsOf(const api::Dispatch& aoi, const PixelRect& image)
{
    // The identifier is looked up once, since the method is called for each row of the image.
    const DISPID getLineSegments = DispatchMember(u"GetLineSegments").IdOn(aoi.Raw());
    std::vector<PixelRect> runs;
    for (LONG y = image.top; y <= image.bottom; ++y) {
        Variant segments;
        const Variant count =
            aoi.Call(getLineSegments, {Variant::ReferenceTo(segments), y, image.left, image.right});
        const std::span<const LONG> ends = segments.Elements<LONG>();
        // The array holds pairs of first and last column, and the smaller of the reported count
        // and the pairs present is used. A count of 3 with 4 elements reads 2 pairs.
        const std::size_t used = std::min<std::size_t>(count.As<ULONG>(), ends.size() / 2);
        for (std::size_t i = 0; i < used; ++i) {
            // Both ends belong to the run. In an image with columns 0 to 99, a segment from -5 to
            // 20 becomes 0 to 20, and one wholly outside is dropped.
            const PixelRect run = image.ClippedTo({ends[2 * i], y, ends[2 * i + 1], y});
            if (!run.IsEmpty())
                runs.push_back(run);
        }
    }
    return runs;
}

} // namespace

AoiRuns::AoiRuns(HostImage& image, bool ignoreAoi)
{
    const PixelRect whole = image.Model().Frames().Bounds();
    const api::Dispatch aoi = ignoreAoi ? nullptr : ActiveAoi(image);
    // Without an area in force, the whole image is a single run, so Visit shows the plane in one
    // piece.
    runs_ = aoi ? RunsOf(aoi, whole) : std::vector{whole};
    for (const PixelRect& run : runs_)
        bounds_.UnionWith(run);
    // An area that misses the image still gets bounds at the origin, while Visit shows nothing
    // because there are no runs.
    if (runs_.empty())
        bounds_ = PixelRect::AtPoint({0, 0});
}

void AoiRuns::Visit(const Plane& pixels, const PlaneVisitor& visit) const
{
    for (PixelRect run : runs_) {
        // The plane starts at the corner of the bounds, not of the image. With bounds from column
        // 10 and row 5, a run in row 7 from 12 to 20 is cropped at row 2 from 2 to 10.
        run.Offset(-bounds_.left, -bounds_.top);
        visit(pixels.Crop(run));
    }
}

} // namespace hx::host
