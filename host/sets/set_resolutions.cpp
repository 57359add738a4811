#include "interfaces/host/set_resolutions.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_records.h"
#include "interfaces/host/calibration.types.h"

namespace hx::host {
namespace {

struct LevelArea {
    double x;
    double y;
    double width;
    double height;
    double xResolution;
    double yResolution;
};

class Resolution final : public Service<IHxSetResolution> {
public:
    Resolution(const LevelArea& area, bool singleTile) : area_(area), singleTile_(singleTile) {}

    HRESULT get_XPosition(double* value) override { return Get(kIdXPosition, value, area_.x); }
    HRESULT get_YPosition(double* value) override { return Get(kIdYPosition, value, area_.y); }
    HRESULT get_XExtent(double* value) override { return Get(kIdXExtent, value, area_.width); }
    HRESULT get_YExtent(double* value) override { return Get(kIdYExtent, value, area_.height); }

    HRESULT get_XResolution(double* value) override
    {
        return Get(kIdXResolution, value, area_.xResolution);
    }

    HRESULT get_YResolution(double* value) override
    {
        return Get(kIdYResolution, value, area_.yResolution);
    }

    HRESULT get_Scale(double* value) override { return Get(kIdScale, value, area_.xResolution); }

    HRESULT get_ScanPositions(IHxScanPositions** value) override
    {
        return Guarded(kIdScanPositions, [&] { scanPositions_.CopyTo(value); });
    }

    HRESULT get_SingleTile(VARIANT_BOOL* value) override
    {
        return Guarded(kIdSingleTile, [&] { Out(value) = ToVariantBool(singleTile_); });
    }

    HRESULT put_SingleTile(VARIANT_BOOL value) override
    {
        singleTile_ = value != VARIANT_FALSE;
        return S_OK;
    }

private:
    HRESULT Get(DISPID id, double* target, double value)
    {
        return Guarded(id, [&] { Out(target) = value; });
    }

    LevelArea area_;
    bool singleTile_;
    ComPtr<IHxScanPositions> scanPositions_ = MakeScanPositions();
};

class Resolutions final : public Service<IHxSetResolutions> {
public:
    HRESULT get_Item(LONG index, IHxSetResolution** level) override
    {
        return Guarded(kIdItem, [&] { levels_.At(index).CopyTo(level); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = levels_.Count(); });
    }

    HRESULT get_NativeWidth(LONG* value) override
    {
        return Guarded(kIdNativeWidth, [&] { Out(value) = nativeWidth_; });
    }

    HRESULT put_NativeWidth(LONG value) override
    {
        nativeWidth_ = value;
        return S_OK;
    }

    HRESULT get_NativeHeight(LONG* value) override
    {
        return Guarded(kIdNativeHeight, [&] { Out(value) = nativeHeight_; });
    }

    HRESULT put_NativeHeight(LONG value) override
    {
        nativeHeight_ = value;
        return S_OK;
    }

    HRESULT get_XUnitsPerPixel(double* value) override
    {
        return Guarded(kIdXUnitsPerPixel, [&] { Out(value) = unitsPerPixel_[0]; });
    }

    HRESULT put_XUnitsPerPixel(double value) override
    {
        unitsPerPixel_[0] = value;
        return S_OK;
    }

    HRESULT get_YUnitsPerPixel(double* value) override
    {
        return Guarded(kIdYUnitsPerPixel, [&] { Out(value) = unitsPerPixel_[1]; });
    }

    HRESULT put_YUnitsPerPixel(double value) override
    {
        unitsPerPixel_[1] = value;
        return S_OK;
    }

    HRESULT get_Unit(hxLengthUnit* value) override
    {
        return Guarded(kIdUnit, [&] { Out(value) = unit_; });
    }

    HRESULT put_Unit(hxLengthUnit value) override
    {
        unit_ = value;
        return S_OK;
    }

    HRESULT Add(double xPosition, double yPosition, double xExtent, double yExtent,
                double xResolution, double yResolution, VARIANT_BOOL singleTile,
                IHxSetResolution** level) override
    {
        return Guarded(kIdAdd, [&] {
            const LevelArea area{xPosition, yPosition, xExtent, yExtent, xResolution, yResolution};
            levels_.Add(Make<Resolution>(area, singleTile != VARIANT_FALSE)).CopyTo(level);
        });
    }

private:
    RecordItems<Resolution> levels_;
    LONG nativeWidth_ = 0;
    LONG nativeHeight_ = 0;
    double unitsPerPixel_[2] = {};
    hxLengthUnit unit_ = hxluNone;
};

} // namespace

const HXU::ClassEntry kSetResolutionsClass{
    CLSID_HxSetResolutions, u"HxImageSetLib.HxSetResolutions", Allocate<Resolutions>};

} // namespace hx::host
