/*
 * Holds the geometry of one feature as an outline, an ellipse, a box or a list of pixels, and
 * derives points, chains, scan list, bounds and measures from it. The derived forms are made on
 * first use, also in const methods, and kept, so even reading one object from two threads needs a
 * lock. A change of the geometry must end in DropCache or replace the whole object. Copies share
 * their pixel list, which is therefore copied or replaced and not changed while another holds it.
 */
#include "HxRegionLib/features/model/sub_feature.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/outline_clip.h"
#include "HxRegionLib/geometry/checksum.h"
#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/outline_form.h"
#include "HxRegionLib/geometry/outline_trace.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rasterize.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

// Only neighbours are compared, so an outline may come back to a point later on. If closed, it
// also loses a last point equal to its first: A B B A becomes A B. The size test keeps the one
// point of an outline that has no other.
template <class Point>
std::vector<Point> WithoutRepeats(std::vector<Point> points, Closure closure)
{
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (closure == Closure::Closed && points.size() > 1 && points.back() == points.front())
        points.pop_back();
    return points;
}

// The cross product is 0 all along the infinite line through a and b; the box limits that to the
// segment. There is no tolerance. The first point is tested by itself because a polyline of one
// point has no segments, and there must be at least one point.
bool IsOnPolyline(CHxPointF p, PointSpan points)
{
    const auto passesThrough = [p](CHxPointF a, CHxPointF b) {
        CHxRectF box = CHxRectF::AtPoint(a);
        box.Include(b);
        return box.Contains(p) && Cross(ScaledVector(a, b), ScaledVector(a, p)) == 0;
    };
    return p == points.front() || std::ranges::adjacent_find(points, passesThrough) != points.end();
}

// Has to agree with the path that TracedPoints takes for the same style, so that the bounds can be
// had without tracing.
CHxRectF OutlineBounds(const CHxRect& pixels, OutlineStyle style)
{
    CHxRectF bounds = ToFloat(pixels);
    if (style == OutlineStyle::OutsidePixels)
        bounds.Inflate(1, 1);
    if (style != OutlineStyle::PixelTiles)
        return bounds;
    return {bounds.left + kTileNearEdge, bounds.top + kTileNearEdge, bounds.right + kTileFarEdge,
            bounds.bottom + kTileFarEdge};
}

std::vector<CHxPointF> TracedPoints(const CHxScanList& list, OutlineStyle style)
{
    if (style == OutlineStyle::PixelCentres)
        return ToFloat(TraceFeatureOutline(list, 0));
    const bool tiles = style == OutlineStyle::PixelTiles;
    return TraceAroundFeature(list, 0,
                              tiles ? OutlinePath::PixelTiles : OutlinePath::OutsidePixels);
}

void Shift(std::span<CHxPointF> points, CHxPointF delta)
{
    for (CHxPointF& point : points)
        point = point + delta;
}

// The box must meet the rectangle; one that lies outside would be flattened onto its edge.
CHxRectF PressedInto(const CHxRectF& box, const CHxRect& rect)
{
    CHxPointF topLeft{box.left, box.top};
    CHxPointF bottomRight{box.right, box.bottom};
    ClampPointToRect(topLeft, rect);
    ClampPointToRect(bottomRight, rect);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Counts the pixels at both edges: from 2 to 5 is a size of 4.
CHxPointF InclusiveSize(const CHxRectF& rect)
{
    return {rect.right - rect.left + 1, rect.bottom - rect.top + 1};
}

} // namespace

void RequireFinite(std::initializer_list<double> coordinates)
{
    const auto isFinite = [](double value) { return std::isfinite(value); };
    Require(std::ranges::all_of(coordinates, isFinite), E_INVALIDARG,
            "A coordinate is not a finite number.");
}

CSubFeature::CSubFeature(PointSpan points, Closure closure)
    : geometry_(
          Outline{WithoutRepeats<CHxPointF>({points.begin(), points.end()}, closure), closure})
{
    // The initialiser has already run here, so WithoutRepeats has to cope with an empty list.
    // Throwing now still leaves no object behind.
    Require(!points.empty(), E_INVALIDARG, "A feature needs at least one point.");
    for (const CHxPointF point : points)
        RequireFinite({point.x, point.y});
}

CSubFeature::CSubFeature(const Ellipse& ellipse) : geometry_(ellipse)
{
    RequireFinite({ToFloat(ellipse.centre).x, ToFloat(ellipse.centre).y, ellipse.degrees});
    // An axis that is NaN fails this comparison, and an infinite one exceeds the limit on the
    // number of points below.
    Require(ellipse.width >= 0 && ellipse.height >= 0, E_INVALIDARG,
            "An axis of the ellipse is negative.");
    // An ellipse too large to have an outline is refused now, and not at every later use.
    EllipsePointCount(ellipse);
}

CSubFeature::CSubFeature(Box box)
{
    const CHxRectF& rect = box.rect;
    Require(!rect.IsEmpty(), kEmptyBounds);
    // An edge that is not finite makes the size infinite or NaN, so testing the size covers all
    // four edges.
    const CHxPointF size{rect.right - rect.left, rect.bottom - rect.top};
    RequireFinite({size.x, size.y, box.degrees});
    if (box.corner) {
        // The axes are limited to the sides so that opposite arcs cannot overlap: with a width of
        // 10, an axis of -16 becomes 10, and the two arcs meet in the middle.
        box.corner = {std::min(size.x, std::abs(box.corner->x)),
                      std::min(size.y, std::abs(box.corner->y))};
    }
    geometry_ = box;
}

CSubFeature::CSubFeature(CHxScanList pixels, OutlineStyle style)
{
    Require(!pixels.IsEmpty(), E_FAIL, "The region has no pixels.");
    geometry_ = Pixels{std::make_shared<CHxScanList>(std::move(pixels)), style};
}

// The derived forms are copied as well, which spares the copy from making them again. Their holder
// has a single owner and so needs a copy of its own.
CSubFeature::CSubFeature(const CSubFeature& other)
    : geometry_(other.geometry_),
      points_(other.points_),
      bounds_(other.bounds_),
      derived_(other.derived_ ? std::make_unique<Derived>(*other.derived_) : nullptr)
{
}

CSubFeature& CSubFeature::operator=(const CSubFeature& other)
{
    // The copy is finished before anything here changes, so an exception while copying leaves this
    // object as it was. The temporary selects the move assignment; without one, this operator
    // would call itself endlessly.
    if (this != &other)
        *this = CSubFeature(other);
    return *this;
}

CSubFeature::~CSubFeature() = default;

CSubFeature::Derived& CSubFeature::Cache() const
{
    if (!derived_)
        derived_ = std::make_unique<Derived>();
    return *derived_;
}

// Spans and references handed out earlier, such as those from GetPoints or GetScanList, end here
// for all that was derived.
void CSubFeature::DropCache()
{
    points_ = {};
    bounds_ = {};
    derived_.reset();
}

hxFeaturesType CSubFeature::Type() const
{
    if (const Box* box = AsBox())
        return box->corner ? hxftRoundedBox : hxftBox;
    if (Is<Ellipse>())
        return hxftEllipse;
    if (Is<Pixels>())
        return hxftScanList;
    return Is<Outline>() ? hxftHasCoordsAny : hxftEmptyAny;
}

Closure CSubFeature::GetClosure() const
{
    const auto* outline = std::get_if<Outline>(&geometry_);
    return outline ? outline->closure : Closure::Closed;
}

bool CSubFeature::IsUprightBox() const
{
    return Type() == hxftBox && AsBox()->degrees == 0;
}

// An outline returns its own points, and the other kinds those made on the first call. The span
// holds until the geometry next changes.
PointSpan CSubFeature::GetPoints() const
{
    if (const auto* outline = std::get_if<Outline>(&geometry_))
        return outline->points;
    if (points_.empty())
        points_ = MakePoints();
    return points_;
}

std::vector<CHxPointF> CSubFeature::MakePoints() const
{
    if (const auto* pixels = std::get_if<Pixels>(&geometry_)) {
        std::vector<CHxPointF> points = TracedPoints(*pixels->list, pixels->style);
        // The list lies on whole pixels; what Move could not put into it is added here.
        Shift(points, pixels->fraction);
        return points;
    }
    if (const Ellipse* ellipse = AsEllipse())
        return ShapePoints(*ellipse);
    return AsBox() ? ShapePoints(*AsBox()) : std::vector<CHxPointF>();
}

PixelSpan CSubFeature::GetPixelPoints() const
{
    Derived& cache = Cache();
    if (!cache.pixelPoints.empty())
        return cache.pixelPoints;
    if (const auto* pixels = std::get_if<Pixels>(&geometry_))
        return cache.pixelPoints = TraceFeatureOutline(*pixels->list, 0);

    // Rounding can make neighbours equal that were different before, so repeats are removed once
    // more.
    std::vector<CHxPoint> rounded(GetPoints().size());
    std::ranges::transform(GetPoints(), rounded.begin(),
                           [](CHxPointF p) { return PointToPixel(p); });
    return cache.pixelPoints = WithoutRepeats(std::move(rounded), GetClosure());
}

PixelSpan CSubFeature::Chain(bool connect8) const
{
    // GetPixelPoints fills another member of the same cache, which leaves this reference valid.
    std::vector<CHxPoint>& chain = connect8 ? Cache().chain8 : Cache().chain4;
    if (chain.empty())
        chain = RasterizePolyline(GetPixelPoints(), GetClosure(), connect8);
    return chain;
}

const CHxScanList& CSubFeature::GetScanList(bool connect8) const
{
    if (const auto* pixels = std::get_if<Pixels>(&geometry_))
        return *pixels->list;
    Derived& cache = Cache();
    // Only an open line depends on the connectivity, so a closed shape keeps one list for both.
    // Asking a line for the other connectivity replaces its list, and a reference from the earlier
    // call must no longer be used.
    if (!cache.list || (GetClosure() == Closure::Open && cache.listConnect8 != connect8)) {
        cache.list = std::make_shared<CHxScanList>(MakeScanList(connect8));
        cache.listConnect8 = connect8;
    }
    return *cache.list;
}

CHxScanList CSubFeature::MakeScanList(bool connect8) const
{
    if (IsEmpty())
        return {};
    if (IsUprightBox())
        return CHxScanList::FromRect(GetPixelBounds());
    if (GetClosure() == Closure::Open)
        return PixelsToScanList(Chain(connect8));
    return PolygonToScanList(GetPixelPoints());
}

CHxRectF CSubFeature::GetBounds() const
{
    // Empty bounds mean that none have been made yet.
    if (bounds_.IsEmpty())
        bounds_ = MakeBounds();
    return bounds_;
}

CHxRectF CSubFeature::MakeBounds() const
{
    if (const auto* pixels = std::get_if<Pixels>(&geometry_)) {
        CHxRectF bounds = OutlineBounds(pixels->list->Bounds(), pixels->style);
        bounds.Offset(pixels->fraction.x, pixels->fraction.y);
        return bounds;
    }
    // A rounded box does not count as upright even at 0 degrees, so its bounds come from its
    // points.
    return IsUprightBox() ? AsBox()->rect : PointsBoundingRect(GetPoints());
}

bool CSubFeature::ContainsPoint(CHxPointF p) const
{
    if (!GetBounds().Contains(p))
        return false;
    if (const auto* pixels = std::get_if<Pixels>(&geometry_))
        return pixels->list->Contains(PointToPixel(p));
    if (GetClosure() == Closure::Open)
        return IsOnPolyline(p, GetPoints());
    // The bounds of an upright box are the box itself, so the test at the top has already decided.
    return IsUprightBox() || PointInPolygon(p, GetPoints());
}

double CSubFeature::Area() const
{
    if (const auto* pixels = std::get_if<Pixels>(&geometry_))
        return static_cast<double>(pixels->list->TotalArea());
    // This includes rotated boxes, as rotation does not change the area. Edges 0 to 9 and 0 to 4
    // give 10 * 5 = 50.
    if (Type() == hxftBox) {
        const CHxPointF size = InclusiveSize(AsBox()->rect);
        return size.y * size.x;
    }
    // Whole pixels have an exact area, also where the products no longer fit a float.
    const auto isWhole = [](CHxPointF p) { return p == ToFloat(PointToPixel(p)); };
    if (std::ranges::all_of(GetPoints(), isWhole))
        return std::abs(PolygonSignedArea(GetPixelPoints()));
    return PolygonAreaScaled(GetPoints());
}

double CSubFeature::Length() const
{
    if (Type() == hxftBox) {
        const CHxPointF size = InclusiveSize(AsBox()->rect);
        return 2.0 * size.y + 2.0 * size.x;
    }
    return PolylineLength(GetPoints(), Is<Outline>() ? GetClosure() : Closure::Open);
}

uint32_t CSubFeature::Signature() const
{
    // The style and the fraction of a pixel do not enter, so regions that differ only in these
    // have equal signatures.
    if (const auto* pixels = std::get_if<Pixels>(&geometry_))
        return FeatureChecksum(*pixels->list, kAllFeatures);

    // The order of the values is part of the result: adding them in another order would change the
    // signatures.
    Checksum sum;
    if (const Ellipse* ellipse = AsEllipse()) {
        sum.Add(ellipse->width).Add(ellipse->height).Add(ellipse->degrees).Add(ellipse->centre);
    } else if (const Box* box = AsBox()) {
        sum.Add(box->rect).Add(box->degrees);
        if (box->corner)
            sum.Add(*box->corner);
    } else {
        sum.AddAll(GetPoints());
    }
    return sum.Value();
}

void CSubFeature::Move(CHxPointF delta)
{
    if (auto* pixels = std::get_if<Pixels>(&geometry_)) {
        // Only whole pixels go into the list and the rest is carried over, so that small moves add
        // up. From a fraction of 0, a move by 2.25 shifts the list by 2 and leaves 0.25.
        const CHxPointF total = pixels->fraction + delta;
        const CHxPoint whole = PointToPixel(total);
        // A move of every region would otherwise copy every list, and leave the copies wherever the
        // allocator finds room: the passes that follow would then read them out of order.
        if (whole != CHxPoint{}) {
            // Other sub-features may hold the same list, and they must stay where they are.
            if (pixels->list.use_count() > 1)
                pixels->list = std::make_shared<CHxScanList>(*pixels->list);
            pixels->list->Offset(whole.x, whole.y);
        }
        pixels->fraction = total - ToFloat(whole);
    } else if (auto* outline = std::get_if<Outline>(&geometry_)) {
        Shift(outline->points, delta);
    } else if (auto* ellipse = std::get_if<Ellipse>(&geometry_)) {
        ellipse->centre = ellipse->centre + ToDouble(delta);
    } else if (auto* box = std::get_if<Box>(&geometry_)) {
        box->rect.Offset(delta.x, delta.y);
    }
    DropCache();
}

ClipResult CSubFeature::ClipToRect(const CHxRect& rect)
{
    // Returning early also keeps the derived forms. Whenever the result is NothingLeft, the
    // geometry is still the old one, and it is up to the caller to remove the feature.
    if (IsEmpty() || rect.Contains(GetPixelBounds()))
        return ClipResult::Unchanged;
    if (!rect.Meets(GetPixelBounds()))
        return ClipResult::NothingLeft;

    if (const auto* pixels = std::get_if<Pixels>(&geometry_)) {
        // Clipping works on a copy because the list may be shared, and because the old one must
        // survive if nothing is left.
        CHxScanList list = *pixels->list;
        if (!region::ClipToRect(list, rect))
            return ClipResult::Unchanged;
        if (list.IsEmpty())
            return ClipResult::NothingLeft;
        ReplacePixels(std::move(list));
    } else if (IsUprightBox()) {
        *this = CSubFeature(Box{PressedInto(AsBox()->rect, rect)});
    } else {
        // Ellipses and rotated or rounded boxes also come here. Once cut they are no longer such
        // shapes and continue as closed outlines of points.
        const std::vector<CHxPointF> points = ClipOutline(GetPoints(), GetClosure(), rect);
        if (points.empty())
            return ClipResult::NothingLeft;
        *this = CSubFeature(points, GetClosure());
    }
    return ClipResult::Changed;
}

void CSubFeature::FilterOutline(int32_t filterSize)
{
    if (const auto* pixels = std::get_if<Pixels>(&geometry_)) {
        CHxScanList list = *pixels->list;
        FilterRuns(list, filterSize);
        // A filter that would remove the whole region leaves it as it was, since a region must
        // have pixels.
        if (!list.IsEmpty())
            ReplacePixels(std::move(list));
    } else if (Is<Outline>()) {
        // The filter works on the 8-connected chain of pixels, so any fractions of the coordinates
        // are lost. Ellipses and boxes are left alone.
        const std::vector<CHxPoint> smooth = OutlineForm(Chain(true), filterSize, {});
        *this = CSubFeature(ToFloat(smooth), Closure::Closed);
    }
}

bool CSubFeature::SetOutlineStyle(OutlineStyle style)
{
    auto* pixels = std::get_if<Pixels>(&geometry_);
    // The exchange stores the new style and compares the old one with it, so the derived forms are
    // dropped only after a real change.
    if (!pixels || std::exchange(pixels->style, style) == style)
        return false;
    DropCache();
    return true;
}

int32_t CSubFeature::FillHoles()
{
    const auto* pixels = std::get_if<Pixels>(&geometry_);
    // Counting first means that a region without holes keeps its shared list and its derived
    // forms.
    const int32_t count = pixels ? FindHoles(*pixels->list).Count() : 0;
    if (count > 0) {
        CHxScanList list = *pixels->list;
        region::FillHoles(list);
        ReplacePixels(std::move(list));
    }
    return count;
}

void CSubFeature::ReplacePixels(CHxScanList list)
{
    // A new list is put in place of the old one, which copies of this sub-feature may still use.
    // Style and fraction stay as they are.
    std::get<Pixels>(geometry_).list = std::make_shared<CHxScanList>(std::move(list));
    DropCache();
}

} // namespace hx::region
