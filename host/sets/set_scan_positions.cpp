/*
 * Keeps where the tiles of a scan lie, along with the numbers, spacings and extents that describe
 * the scan. SetLocation fills two parallel vectors, x_ and y_, in which one index means one tile.
 * Locations gives both back whole, and LocationsWithin finds the tiles that meet a rectangle,
 * taking all tiles to have the size XExtent by YExtent. The numbers and spacings are stored only;
 * no locations are worked out from them.
 */
#include "common/values/arrays.h"
#include "host/sets/set_records.h"

#include <cmath>
#include <limits>

namespace hx::host {
namespace {

/// Far more tiles than any scan has; a stray index must not decide how much is allocated.
constexpr LONG kMaxLocations = 1 << 24;

class ScanPositions final : public Flagged<Described<Service<IHxScanPositions>>> {
public:
    HRESULT get_CoordinateType(hxScanCoordinates* value) override
    {
        return coordinates_.Get(*this, value);
    }
    HRESULT put_CoordinateType(hxScanCoordinates value) override
    {
        return coordinates_.Put(*this, value);
    }
    HRESULT get_ScanType(LONG* value) override { return scanType_.Get(*this, value); }
    HRESULT put_ScanType(LONG value) override { return scanType_.Put(*this, value); }
    HRESULT get_XNumber(LONG* value) override { return xNumber_.Get(*this, value); }
    HRESULT put_XNumber(LONG value) override { return xNumber_.Put(*this, value); }
    HRESULT get_YNumber(LONG* value) override { return yNumber_.Get(*this, value); }
    HRESULT put_YNumber(LONG value) override { return yNumber_.Put(*this, value); }
    HRESULT get_XSpacing(double* value) override { return xSpacing_.Get(*this, value); }
    HRESULT put_XSpacing(double value) override { return xSpacing_.Put(*this, value); }
    HRESULT get_YSpacing(double* value) override { return ySpacing_.Get(*this, value); }
    HRESULT put_YSpacing(double value) override { return ySpacing_.Put(*this, value); }
    HRESULT get_XExtent(double* value) override { return xExtent_.Get(*this, value); }
    HRESULT put_XExtent(double value) override { return xExtent_.Put(*this, value); }
    HRESULT get_YExtent(double* value) override { return yExtent_.Get(*this, value); }
    HRESULT put_YExtent(double value) override { return yExtent_.Put(*this, value); }

    HRESULT SetLocation(LONG index, double x, double y) override
    {
        return Guarded(kIdSetLocation, [&] {
            // The highest index is 16777215. Reaching it takes 128 MiB of doubles for each vector,
            // and index + 1 below cannot overflow.
            Require(index >= 0 && index < kMaxLocations, hxheIndexOutOfRange);
            if (index >= std::ssize(x_)) {
                // Indexes may come in any order, and those skipped are filled with NaN: a first
                // call with index 3 makes four entries, of which 0 to 2 are NaN. A later call with
                // a lower index writes in place.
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
            // Skipped locations are included as NaN, so positions in the arrays match the indexes
            // given to SetLocation.
            Out(x) = x_.empty() ? Variant() : HXU::MakeArray(x_);
            Out(y) = y_.empty() ? Variant() : HXU::MakeArray(y_);
        });
    }

    HRESULT LocationsWithin(double left, double top, double right, double bottom,
                            VARIANT* indices) override
    {
        return Guarded(kIdLocationsWithin, [&] {
            // NaN, for a location that was never set, meets nothing.
            const auto meets = [](double at, double extent, double first, double last) {
                // A tile includes its start but not its end, while the rectangle includes both its
                // edges. With an extent of 10 and a rectangle from 10 to 30, a tile at 0 ends at
                // 10 and is left out, and one at 30 is taken. An extent of zero or less matches
                // nothing.
                return extent > 0 && at <= last && at + extent > first;
            };
            std::vector<LONG> within;
            for (std::size_t i = 0; i < x_.size(); ++i) {
                // Both axes must meet. The extents are read at each call, so changing them changes
                // which tiles are found without setting the locations again.
                if (meets(x_[i], *xExtent_, left, right) && meets(y_[i], *yExtent_, top, bottom))
                    within.push_back(LONG(i));
            }
            Out(indices) = HXU::MakeArray(within);
        });
    }

private:
    Stored<hxScanCoordinates, kIdCoordinateType> coordinates_ = hxscCartesian;
    Stored<LONG, kIdScanType> scanType_;
    Stored<LONG, kIdXNumber> xNumber_;
    Stored<LONG, kIdYNumber> yNumber_;
    Stored<double, kIdXSpacing> xSpacing_;
    Stored<double, kIdYSpacing> ySpacing_;
    Stored<double, kIdXExtent> xExtent_;
    Stored<double, kIdYExtent> yExtent_;
    std::vector<double> x_;
    std::vector<double> y_;
};

} // namespace

ComPtr<IHxScanPositions> MakeScanPositions()
{
    return Make<ScanPositions>();
}

} // namespace hx::host
