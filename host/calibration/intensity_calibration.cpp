/*
 * Implements the intensity calibration as a thin layer over one ResponseCurve, which does the
 * checking and the arithmetic. Callers replace the curve whole through its points; the kind, raw
 * range, table and converted values are worked out from it on request. The base class calls in
 * here for the numbers it stores, hashes and compares, which are the curve's sorted pairs.
 */
#include "common/values/arrays.h"
#include "host/calibration/calibration.h"
#include "host/calibration/response_curve.h"

#include <algorithm>

namespace hx::host {
namespace {

class IntensityCalibration final : public CalibrationFace<IHxIntensityCalib> {
public:
    IntensityCalibration() : CalibrationFace(CLSID_HxIntensityCalib) {}

    HRESULT get_Points(VARIANT* points) override
    {
        return Guarded(kIdPoints, [&] { Out(points) = HXU::MakeArray(curve_.Pairs()); });
    }

    HRESULT put_Points(VARIANT points) override
    {
        return Guarded(kIdPoints, [&] {
            // The new curve is built and checked before Change runs, so refused points leave the
            // old one in force. As the curve sorts its pairs, the same points in another order
            // announce nothing.
            Change(kIdPoints, curve_, ResponseCurve(HXU::ArrayArgument<double>(points)));
        });
    }

    HRESULT get_Kind(hxIntensityCalibKind* kind) override
    {
        return Guarded(kIdKind, [&] { Out(kind) = curve_.IsIdentity() ? hxickNone : hxickPoints; });
    }

    HRESULT get_RawMin(double* raw) override
    {
        return Guarded(kIdRawMin, [&] { Out(raw) = curve_.RawMin(); });
    }

    HRESULT get_RawMax(double* raw) override
    {
        return Guarded(kIdRawMax, [&] { Out(raw) = curve_.RawMax(); });
    }

    HRESULT get_Table(VARIANT* table) override
    {
        return Guarded(kIdTable, [&] { Out(table) = HXU::MakeArray(curve_.Table()); });
    }

    HRESULT ConvertValues(VARIANT rawValues, VARIANT* values) override
    {
        return Guarded(kIdConvertValues, [&] { Out(values) = Convert(rawValues); });
    }

private:
    Variant Convert(const VARIANT& rawValues) const
    {
        if (!ArrayOf(rawValues))
            return curve_(As<double>(rawValues));
        const HXU::ArrayArgument<double> raw(rawValues);
        Variant values = HXU::NewArray<double>(raw.Shape());
        // Passed by reference, since the algorithm takes its function by value and would copy the
        // points.
        std::ranges::transform(raw, values.Elements<double>().begin(), std::cref(curve_));
        return values;
    }

    void WriteNumbers(ByteWriter& out) const override
    {
        const std::vector<double> pairs = curve_.Pairs();
        // Counts numbers, not pairs: three points store 6, then 48 bytes.
        out.U32(static_cast<std::uint32_t>(pairs.size()));
        for (const double number : pairs)
            out.F64(number);
    }

    bool SameNumbers(const Calibration& other) const override
    {
        const auto* intensity = dynamic_cast<const IntensityCalibration*>(&other);
        // Compares bits, as NumbersHash does, so 0.0 and -0.0 differ here although == calls them
        // equal.
        return intensity && std::ranges::equal(intensity->curve_.Bits(), curve_.Bits());
    }

    std::size_t NumbersHash() const override { return HashBytes(curve_.Bits()); }

    void ReadNumbers(ByteReader& in) override
    {
        ByteReader numbers = in.Sub(std::uint64_t{in.U32()} * sizeof(double));
        std::vector<double> pairs;
        while (!numbers.AtEnd())
            pairs.push_back(numbers.F64());
        // Assigned last, so that points the constructor refuses leave the old curve, as Decode
        // relies on.
        curve_ = ResponseCurve(pairs);
    }

    void AnnounceNumbers() override { Announce(kIdPoints); }

    ResponseCurve curve_;
};

} // namespace

const HXU::ClassEntry kIntensityCalibrationClass{
    CLSID_HxIntensityCalib, u"HxCalLib.HxIntensityCalib", Allocate<IntensityCalibration>};

} // namespace hx::host
