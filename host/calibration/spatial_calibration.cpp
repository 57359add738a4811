/*
 * Implements the Automation object that turns pixel coordinates into calibrated ones. Its state is
 * a SpatialMap, a unit code and a units-per-millimetre factor, beside the texts held by the base
 * class. A unit can be put by code or by name; both ways end in SetUnit, which keeps code, name,
 * abbreviation and factor in step. Saving, loading, comparing and hashing cover the same seven
 * numbers, so a number added to one of them has to be added to the others.
 */
#include "host/calibration/calibration.h"
#include "host/calibration/length_unit.h"
#include "host/calibration/spatial_map.h"
#include "interfaces/host/errors.h"

#include <array>
#include <bit>

namespace hx::host {
namespace {

// An enum parameter or a stored number can hold a value that names no unit, so both are checked
// before use.
bool IsUnitCode(LONG code)
{
    return code >= hxluNone && code <= hxluMile;
}

template <class Real>
void ConvertArray(const SpatialMap& map, const SAFEARRAY* points)
{
    const std::span<Real> coordinates = Elements<Real>(points);
    // Coordinates are x, y pairs. Convert would silently pass over an odd last number, so such an
    // array is refused before anything in it changes.
    Require(coordinates.size() % 2 == 0, hxheTooFewElements);
    map.Convert(coordinates);
}

class SpatialCalibration final : public CalibrationFace<IHxSpatialCalib> {
public:
    SpatialCalibration() : CalibrationFace(CLSID_HxSpatialCalib) {}

    HRESULT get_Unit(hxLengthUnit* unit) override { return Get(kIdUnit, unit_, unit); }

    HRESULT put_Unit(hxLengthUnit unit) override
    {
        return Guarded(kIdUnit, [&] {
            Require(IsUnitCode(unit), E_INVALIDARG);
            // Going on would hand SetUnit an empty name for a unit that the table lacks, and so
            // wipe the name it was given earlier.
            if (unit == unit_)
                return;
            const LengthUnit* standard = FindLengthUnit(unit);
            SetUnit(unit, standard ? standard->name : u"");
        });
    }

    HRESULT get_UnitsPerMillimeter(double* value) override
    {
        return Get(kIdUnitsPerMillimeter, unitsPerMillimeter_, value);
    }

    HRESULT put_UnitsPerMillimeter(double value) override
    {
        // A unit from the table has a fixed factor: a value put for it is ignored, yet the call
        // succeeds.
        return FindLengthUnit(unit_) ? S_OK
                                     : Put(kIdUnitsPerMillimeter, unitsPerMillimeter_, value);
    }

    HRESULT get_ScaleX(double* scale) override { return Get(kIdScaleX, map_.scaleX, scale); }
    HRESULT put_ScaleX(double scale) override { return Put(kIdScaleX, map_.scaleX, scale); }
    HRESULT get_ScaleY(double* scale) override { return Get(kIdScaleY, map_.scaleY, scale); }
    HRESULT put_ScaleY(double scale) override { return Put(kIdScaleY, map_.scaleY, scale); }
    HRESULT get_OriginX(LONG* x) override { return Get(kIdOriginX, map_.originX, x); }
    HRESULT put_OriginX(LONG x) override { return Put(kIdOriginX, map_.originX, x); }
    HRESULT get_OriginY(LONG* y) override { return Get(kIdOriginY, map_.originY, y); }
    HRESULT put_OriginY(LONG y) override { return Put(kIdOriginY, map_.originY, y); }
    HRESULT get_Angle(double* degrees) override { return Get(kIdAngle, map_.degrees, degrees); }
    HRESULT put_Angle(double degrees) override { return Put(kIdAngle, map_.degrees, degrees); }

    HRESULT ConvertPoints(VARIANT* points) override
    {
        return Guarded(kIdConvertPoints, [&] {
            const SAFEARRAY* array = ArrayOf(Out(points));
            Require(array, hxheArrayRequired);
            // The element type selects the instantiation, since the results overwrite the elements
            // they came from. Arrays of integers are refused.
            const VARTYPE type = BaseType(Dereferenced(*points).vt);
            Require(type == VT_R4 || type == VT_R8, hxheWrongType);
            type == VT_R4 ? ConvertArray<float>(map_, array) : ConvertArray<double>(map_, array);
        });
    }

private:
    // Value is deduced from both the property and the pointer, so a mismatch such as a LONG field
    // with a double pointer does not compile.
    template <class Value>
    HRESULT Get(DISPID id, Value property, Value* value)
    {
        return Guarded(id, [&] { Out(value) = property; });
    }

    template <class Value>
    HRESULT Put(DISPID id, Value& property, Value value)
    {
        return Guarded(id, [&] { Change(id, property, value); });
    }

    void SetUnitName(std::u16string_view name) override
    {
        if (name == texts_.unitName.View())
            return;
        const LengthUnit* standard = FindLengthUnit(name);
        // A name from the table brings its code, an empty name means no unit, and any other name
        // makes the unit custom.
        SetUnit(standard ? standard->code : name.empty() ? hxluNone : hxluCustom, name);
    }

    // With a custom unit whose factor was put as 2.5, a new custom name arrives here with both
    // codes custom and 2.5 stays. Coming from another unit, the factor is taken from the table, or
    // becomes 0.
    void SetUnit(hxLengthUnit unit, std::u16string_view name)
    {
        const LengthUnit* standard = FindLengthUnit(unit);
        // Naming a custom unit must not undo the value that was given to it just before.
        if (unit != hxluCustom || unit_ != hxluCustom)
            unitsPerMillimeter_ = standard ? standard->perMillimeter : 0;
        // Assigned only after the test above, which needs the unit from before the call.
        unit_ = unit;
        texts_.unitName = CompactOf(name);
        texts_.unitAbbrev = CompactOf(standard ? standard->abbreviation : name);
        // Comes last, so that listeners find code, texts and factor already in agreement.
        Announce(kIdUnit);
    }

    void WriteNumbers(ByteWriter& out) const override
    {
        // This order is the stored format, and ReadNumbers must follow it.
        out.I32(unit_).F64(unitsPerMillimeter_);
        out.F64(map_.scaleX).F64(map_.scaleY).I32(map_.originX).I32(map_.originY).F64(map_.degrees);
    }

    bool SameNumbers(const Calibration& other) const override
    {
        const auto* spatial = dynamic_cast<const SpatialCalibration*>(&other);
        // Bits are compared, not values: 0.0 and -0.0 differ, while a NaN equals its own copy.
        // Equal objects therefore also hash alike.
        return spatial && spatial->NumberBits() == NumberBits();
    }

    std::size_t NumbersHash() const override
    {
        const std::array<std::uint64_t, 7> bits = NumberBits();
        return HashBytes(std::as_bytes(std::span(bits)));
    }

    /// What WriteNumbers stores, a number to each element.
    std::array<std::uint64_t, 7> NumberBits() const
    {
        // Going through uint32_t lets a negative origin into an unsigned element, where the braces
        // would reject a signed one: -1 becomes 4294967295.
        return {std::uint32_t(unit_),
                std::bit_cast<std::uint64_t>(unitsPerMillimeter_),
                std::bit_cast<std::uint64_t>(map_.scaleX),
                std::bit_cast<std::uint64_t>(map_.scaleY),
                std::uint32_t(map_.originX),
                std::uint32_t(map_.originY),
                std::bit_cast<std::uint64_t>(map_.degrees)};
    }

    void ReadNumbers(ByteReader& in) override
    {
        const LONG unit = in.I32();
        Require(IsUnitCode(unit), STG_E_DOCFILECORRUPT);
        const double unitsPerMillimeter = in.F64();
        // Braces evaluate their reads from left to right, as parentheses need not. Members are
        // assigned only once all reads are done, so a read that throws leaves them as they were.
        map_ = SpatialMap{in.F64(), in.F64(), in.I32(), in.I32(), in.F64()};
        unit_ = static_cast<hxLengthUnit>(unit);
        unitsPerMillimeter_ = unitsPerMillimeter;
    }

    // Every kind of listener reacts to a new scale.
    void AnnounceNumbers() override { Announce(kIdScaleX); }

    SpatialMap map_;
    hxLengthUnit unit_ = hxluNone;
    double unitsPerMillimeter_ = 0;
};

} // namespace

const HXU::ClassEntry kSpatialCalibrationClass{CLSID_HxSpatialCalib, u"HxCalLib.HxSpatialCalib",
                                               Allocate<SpatialCalibration>};

} // namespace hx::host
