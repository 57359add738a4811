#include "common/values/arrays.h"
#include "host/sets/set_records.h"

#include <cmath>
#include <limits>

namespace hx::host {
namespace {

/// Far more tiles than any scan has; a stray index must not decide how much is allocated.
constexpr LONG kMaxLocations = 1 << 24;

class ScanPositions final : public Service<IHxScanPositions> {
public:
    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_CoordinateType(hxScanCoordinates* value) override
    {
        return Guarded(kIdCoordinateType, [&] { Out(value) = coordinates_; });
    }

    HRESULT put_CoordinateType(hxScanCoordinates value) override
    {
        coordinates_ = value;
        return S_OK;
    }

    HRESULT get_ScanType(LONG* value) override { return Get(kIdScanType, value, scanType_); }
    HRESULT put_ScanType(LONG value) override { return Put(scanType_, value); }
    HRESULT get_XNumber(LONG* value) override { return Get(kIdXNumber, value, number_[0]); }
    HRESULT put_XNumber(LONG value) override { return Put(number_[0], value); }
    HRESULT get_YNumber(LONG* value) override { return Get(kIdYNumber, value, number_[1]); }
    HRESULT put_YNumber(LONG value) override { return Put(number_[1], value); }
    HRESULT get_XSpacing(double* value) override { return Get(kIdXSpacing, value, spacing_[0]); }
    HRESULT put_XSpacing(double value) override { return Put(spacing_[0], value); }
    HRESULT get_YSpacing(double* value) override { return Get(kIdYSpacing, value, spacing_[1]); }
    HRESULT put_YSpacing(double value) override { return Put(spacing_[1], value); }
    HRESULT get_XExtent(double* value) override { return Get(kIdXExtent, value, extent_[0]); }
    HRESULT put_XExtent(double value) override { return Put(extent_[0], value); }
    HRESULT get_YExtent(double* value) override { return Get(kIdYExtent, value, extent_[1]); }
    HRESULT put_YExtent(double value) override { return Put(extent_[1], value); }
    HRESULT get_UserFlags(LONG* value) override { return Get(kIdUserFlags, value, userFlags_); }
    HRESULT put_UserFlags(LONG value) override { return Put(userFlags_, value); }

    HRESULT SetLocation(LONG index, double x, double y) override
    {
        return Guarded(kIdSetLocation, [&] {
            Require(index >= 0 && index < kMaxLocations, hxheIndexOutOfRange);
            if (index >= std::ssize(x_)) {
                x_.resize(index + 1, std::numeric_limits<double>::quiet_NaN());
                y_.resize(index + 1, std::numeric_limits<double>::quiet_NaN());
            }
            x_[index] = x;
            y_[index] = y;
        });
    }

    HRESULT Locations(VARIANT* x, VARIANT* y) override
    {
        return Guarded(kIdLocations, [&] {
            Out(x) = x_.empty() ? Variant() : HXU::MakeArray(x_);
            Out(y) = y_.empty() ? Variant() : HXU::MakeArray(y_);
        });
    }

private:
    template <class T>
    HRESULT Get(DISPID id, T* target, T value)
    {
        return Guarded(id, [&] { Out(target) = value; });
    }

    template <class T>
    static HRESULT Put(T& target, T value)
    {
        target = value;
        return S_OK;
    }

    std::u16string name_;
    std::u16string description_;
    hxScanCoordinates coordinates_ = hxscCartesian;
    LONG scanType_ = 0;
    LONG number_[2] = {};
    double spacing_[2] = {};
    double extent_[2] = {};
    LONG userFlags_ = 0;
    std::vector<double> x_;
    std::vector<double> y_;
};

} // namespace

ComPtr<IHxScanPositions> MakeScanPositions()
{
    return Make<ScanPositions>();
}

} // namespace hx::host
