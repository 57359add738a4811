/*
 * Keeps the resolution levels of an image set, with the native size, the units per pixel and the
 * length unit that go with them. Resolutions::Add gathers its arguments into an Area, makes a
 * Resolution from it and appends that to the list, from where get_Item reads it by index. The area
 * of a level is fixed from then on; its SingleTile flag and its scan positions can still change.
 * The class entry at the end is what makes the list available outside, as its class is local to
 * this file.
 */
#include "interfaces/host/set_resolutions.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_records.h"
#include "interfaces/host/calibration.types.h"

namespace hx::host {
namespace {

class Resolution final : public Service<IHxSetResolution> {
public:
    // Groups the six numbers so that they pass through the constructor as one. Add fills them by
    // position, so the order of these fields must match the order there.
    struct Area {
        Stored<double, kIdXPosition> x;
        Stored<double, kIdYPosition> y;
        Stored<double, kIdXExtent> width;
        Stored<double, kIdYExtent> height;
        Stored<double, kIdXResolution> xResolution;
        Stored<double, kIdYResolution> yResolution;
    };

    Resolution(const Area& area, bool singleTile) : area_(area), singleTile_(singleTile) {}

    HRESULT get_XPosition(double* value) override { return area_.x.Get(*this, value); }
    HRESULT get_YPosition(double* value) override { return area_.y.Get(*this, value); }
    HRESULT get_XExtent(double* value) override { return area_.width.Get(*this, value); }
    HRESULT get_YExtent(double* value) override { return area_.height.Get(*this, value); }
    HRESULT get_XResolution(double* value) override { return area_.xResolution.Get(*this, value); }
    HRESULT get_YResolution(double* value) override { return area_.yResolution.Get(*this, value); }

    HRESULT get_Scale(double* value) override
    {
        // Scale has no value of its own: it is the X resolution, read under the id of Scale. A
        // level with an X resolution of 0.5 has a scale of 0.5, whatever its Y resolution.
        return area_.xResolution.Get(*this, value, kIdScale);
    }

    HRESULT get_ScanPositions(IHxScanPositions** value) override
    {
        return Guarded(kIdScanPositions, [&] { scanPositions_.CopyTo(value); });
    }

    HRESULT get_SingleTile(VARIANT_BOOL* value) override { return singleTile_.Get(*this, value); }
    HRESULT put_SingleTile(VARIANT_BOOL value) override { return singleTile_.Put(*this, value); }

private:
    Area area_;
    Stored<bool, kIdSingleTile> singleTile_;
    // Made together with the level, so get_ScanPositions always has a list to give, and no two
    // levels share one.
    ComPtr<IHxScanPositions> scanPositions_ = MakeScanPositions();
};

class Resolutions final : public Service<IHxSetResolutions> {
public:
    HRESULT get_Item(LONG index, IHxSetResolution** level) override
    {
        return levels_.GetItem(*this, kIdItem, index, level);
    }

    HRESULT get_Count(LONG* value) override { return levels_.GetCount(*this, kIdCount, value); }

    HRESULT get_NativeWidth(LONG* value) override { return nativeWidth_.Get(*this, value); }
    HRESULT put_NativeWidth(LONG value) override { return nativeWidth_.Put(*this, value); }
    HRESULT get_NativeHeight(LONG* value) override { return nativeHeight_.Get(*this, value); }
    HRESULT put_NativeHeight(LONG value) override { return nativeHeight_.Put(*this, value); }
    HRESULT get_XUnitsPerPixel(double* value) override { return xUnitsPerPixel_.Get(*this, value); }
    HRESULT put_XUnitsPerPixel(double value) override { return xUnitsPerPixel_.Put(*this, value); }
    HRESULT get_YUnitsPerPixel(double* value) override { return yUnitsPerPixel_.Get(*this, value); }
    HRESULT put_YUnitsPerPixel(double value) override { return yUnitsPerPixel_.Put(*this, value); }
    HRESULT get_Unit(hxLengthUnit* value) override { return unit_.Get(*this, value); }
    HRESULT put_Unit(hxLengthUnit value) override { return unit_.Put(*this, value); }

    HRESULT Add(double xPosition, double yPosition, double xExtent, double yExtent,
                double xResolution, double yResolution, VARIANT_BOOL singleTile,
                IHxSetResolution** level) override
    {
        return Guarded(kIdAdd, [&] {
            // All six are doubles, so two swapped here would still compile and would silently
            // exchange, say, a position and an extent.
            const Resolution::Area area{xPosition, yPosition,   xExtent,
                                        yExtent,   xResolution, yResolution};
            // Any nonzero flag counts as true, so a caller that passes 1 gets the same as one that
            // passes VARIANT_TRUE, which is -1. Levels stay in the order added and are not sorted
            // by resolution.
            levels_.Add(Make<Resolution>(area, singleTile != VARIANT_FALSE)).CopyTo(level);
        });
    }

private:
    RecordItems<Resolution> levels_;
    // These describe the list as a whole. They are stored as put: adding a level neither changes
    // them nor is checked against them.
    Stored<LONG, kIdNativeWidth> nativeWidth_;
    Stored<LONG, kIdNativeHeight> nativeHeight_;
    Stored<double, kIdXUnitsPerPixel> xUnitsPerPixel_;
    Stored<double, kIdYUnitsPerPixel> yUnitsPerPixel_;
    Stored<hxLengthUnit, kIdUnit> unit_ = hxluNone;
};

} // namespace

const HXU::ClassEntry kSetResolutionsClass{
    CLSID_HxSetResolutions, u"HxImageSetLib.HxSetResolutions", Allocate<Resolutions>};

} // namespace hx::host
