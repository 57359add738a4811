/*
 * Holds the spatial and the intensity calibration of one stream, from their creation to their
 * hand-over to an image. A format fills them in while it reads its header; each is created through
 * the host on first request. The Apply methods then give the image a shared equivalent, so the
 * stream's own objects stay private and can still be changed.
 */
#include "HxStreamLib/core/calibrations.h"

#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/stream_state.h"
#include "common/pixels/signed_samples.h"
#include "common/units/length_units.h"
#include "platform/base/flags.h"

#include <cmath>

namespace hx::stream {

api::SpatialCalib StreamCalibrations::GetSpatialCalibration()
{
    // The flag is tested only while there is no calibration. A creation that gave null is tried
    // again at the next call.
    if (!spatial_ && !HasAny(stream_.settings.flags, hxsfNoSpatialCalibration))
        spatial_ = Create(u"HxCalLib.HxSpatialCalib").TryAs<api::SpatialCalib>();
    return spatial_;
}

api::IntensityCalib StreamCalibrations::GetIntensityCalibration()
{
    if (!intensity_ && !HasAny(stream_.settings.flags, hxsfNoIntensityCalibration))
        intensity_ = Create(u"HxCalLib.HxIntensityCalib").TryAs<api::IntensityCalib>();
    return intensity_;
}

void StreamCalibrations::SetPixelSize(double x, double y, hxLengthUnit unit)
{
    if (SetScales(x, y))
        spatial_.SetUnit(unit);
}

void StreamCalibrations::SetPixelSize(double x, double y, std::u16string_view unit)
{
    if (SetScales(x, y))
        ParseLengthUnit(unit);
}

// Needs a spatial calibration that has been made already; SetPixelSize sees to that through
// SetScales.
bool StreamCalibrations::ParseLengthUnit(std::u16string_view text)
{
    const std::optional<hxLengthUnit> unit = HXU::FindLengthUnit(text);
    spatial_.SetUnit(unit.value_or(hxluCustom));
    if (!unit) {
        spatial_.SetUnitName(text);
        // Marks the size of the unit as unknown, which makes UnitsPerMeter give 0.
        spatial_.SetUnitsPerMillimeter(0);
    }
    return unit.has_value();
}

double StreamCalibrations::UnitsPerMeter() const
{
    // With micrometres, 1000 to the millimetre, this gives 1000000.
    return spatial_ && spatial_.Unit() != hxluNone ? spatial_.UnitsPerMillimeter() * 1000 : 0;
}

void StreamCalibrations::ApplyTo(const api::Image& image) const
{
    if (spatial_) {
        const auto known = RequireHostEngine(stream_.controllingUnknown).SpatialCalibrations();
        image.SetSpatialCalibration(known.Share(spatial_).As<api::SpatialCalib>());
    }
    if (intensity_) {
        const auto known = RequireHostEngine(stream_.controllingUnknown).IntensityCalibrations();
        image.SetIntensityCalibration(known.Share(intensity_).As<api::IntensityCalib>());
    }
}

void StreamCalibrations::ApplySignedTo(const api::Image& image, int bits) const
{
    // A calibration from the file wins over the one made here.
    if (intensity_ || HasAny(stream_.settings.flags, hxsfNoIntensityCalibration))
        return;
    const auto calibration = Create(u"HxCalLib.HxIntensityCalib").TryAs<api::IntensityCalib>();
    if (!calibration)
        return;
    // The points are set before Share, as the object that comes back may already serve other
    // images.
    HXU::SetRaisedSignedPoints(calibration, bits);
    const auto known = RequireHostEngine(stream_.controllingUnknown).IntensityCalibrations();
    image.SetIntensityCalibration(known.Share(calibration).As<api::IntensityCalib>());
}

void StreamCalibrations::Clear()
{
    spatial_ = nullptr;
    intensity_ = nullptr;
}

api::Calibration StreamCalibrations::Create(std::u16string_view progId) const
{
    const api::Engine engine = FindHostEngine(stream_.controllingUnknown);
    // Without a host there is nothing to create with, and the getters give null.
    if (!engine)
        return nullptr;
    const auto calibration = engine.CreateObject(progId).As<api::Calibration>();
    if (!stream_.fullPathName.empty())
        calibration.SetName(BaseName(stream_.fullPathName));
    return calibration;
}

bool StreamCalibrations::SetScales(double x, double y)
{
    // Refuses zero, infinities and NaN, but not negative sizes. Both sizes are tested first, so
    // that 0.5 by 0 does not leave an empty calibration behind.
    if (!std::isnormal(x) || !std::isnormal(y) || !GetSpatialCalibration())
        return false;
    spatial_.SetScaleX(x);
    spatial_.SetScaleY(y);
    return true;
}

} // namespace hx::stream
