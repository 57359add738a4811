#pragma once

#include "HxRegionLib/features/model/shapes.h"
#include "HxRegionLib/geometry/scan_list.h"
#include "interfaces/HxRegionLib/feature_types.types.h"

#include <variant>

namespace hx::region {

/// Where the outline of a set of pixels runs.
enum class OutlineStyle { PixelCentres, PixelTiles, OutsidePixels };

enum class ClipResult { Unchanged, Changed, NothingLeft };

/// Throws E_INVALIDARG for NaN and infinities, which have no place in an image.
void RequireFinite(std::initializer_list<double> coordinates);

/// The geometry of one region or line: an outline, an ellipse, a box or a set of pixels.
///
/// Its other forms are derived on first use. What the accessors return is valid until it changes.
class CSubFeature {
public:
    /// No geometry yet.
    CSubFeature() = default;

    /// Repeated points are left out. No points at all are E_INVALIDARG.
    CSubFeature(PointSpan points, Closure closure);

    /// A negative axis is E_INVALIDARG.
    explicit CSubFeature(const Ellipse& ellipse);

    /// The corner size is limited to the box. An empty rectangle is kEmptyBounds.
    explicit CSubFeature(Box box);

    CSubFeature(CHxScanList pixels, OutlineStyle style);

    CSubFeature(const CSubFeature& other);
    CSubFeature& operator=(const CSubFeature& other);
    CSubFeature(CSubFeature&&) noexcept = default;
    CSubFeature& operator=(CSubFeature&&) noexcept = default;
    ~CSubFeature();

    /// hxftEmptyAny, hxftHasCoordsAny, hxftEllipse, hxftBox, hxftRoundedBox or hxftScanList.
    hxFeaturesType Type() const;
    bool IsEmpty() const { return Is<std::monostate>(); }
    Closure GetClosure() const;

    /// Null for any other geometry.
    const Ellipse* AsEllipse() const { return std::get_if<Ellipse>(&geometry_); }
    const Box* AsBox() const { return std::get_if<Box>(&geometry_); }

    PointSpan GetPoints() const;
    PixelSpan GetPixelPoints() const;

    /// The pixels along the outline, without gaps.
    PixelSpan Chain(bool connect8) const;

    /// The pixels within a closed outline, or along an open one; only the latter depend on
    /// `connect8`. The list's own connectivity need not be that.
    const CHxScanList& GetScanList(bool connect8) const;

    CHxRectF GetBounds() const;
    CHxRect GetPixelBounds() const { return PointToPixel(GetBounds()); }

    /// The boundary counts as inside.
    bool ContainsPoint(CHxPointF p) const;

    /// In pixels. Those of a box count its edges in full; those of an outline do not.
    double Area() const;
    double Length() const;

    uint32_t Signature() const;

    void Move(CHxPointF delta);

    /// A shape that is cut becomes an outline, unless it is an upright box. With nothing left the
    /// geometry stays as it was.
    ClipResult ClipToRect(const CHxRect& rect);

    /// Smooths an outline or a set of pixels; shapes stay as they are.
    void FilterOutline(int32_t filterSize);

    // These concern a set of pixels only.

    /// Tells whether the outline changed.
    bool SetOutlineStyle(OutlineStyle style);

    /// Returns the number of holes.
    int32_t FillHoles();

private:
    struct Outline {
        std::vector<CHxPointF> points;
        Closure closure;
    };

    struct Pixels {
        /// Shared between copies, and changed in place only by the one that holds it alone.
        std::shared_ptr<CHxScanList> list;
        OutlineStyle style;

        /// What moves have added beyond whole pixels. It shifts the outline but not the list.
        CHxPointF fraction = {};
    };

    /// What fewer callers ask for than the points and the bounds.
    struct Derived {
        std::vector<CHxPoint> pixelPoints;
        std::vector<CHxPoint> chain4;
        std::vector<CHxPoint> chain8;
        std::shared_ptr<const CHxScanList> list;
        bool listConnect8 = false;
    };

    template <class Geometry>
    bool Is() const
    {
        return std::holds_alternative<Geometry>(geometry_);
    }

    /// Made on first use, which keeps features small that are only shown or compared.
    Derived& Cache() const;
    void DropCache();

    bool IsUprightBox() const;
    std::vector<CHxPointF> MakePoints() const;
    CHxScanList MakeScanList(bool connect8) const;
    CHxRectF MakeBounds() const;
    void ReplacePixels(CHxScanList list);

    std::variant<std::monostate, Outline, Ellipse, Box, Pixels> geometry_;
    mutable std::vector<CHxPointF> points_;
    mutable CHxRectF bounds_;
    mutable std::unique_ptr<Derived> derived_;
};

} // namespace hx::region
