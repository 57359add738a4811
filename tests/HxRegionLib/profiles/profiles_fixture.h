/*
 * Gives the profile tests an image with lines and profiles, and helpers that turn host values into
 * plain numbers. A test calls Use first: it takes the image, adds the lines and fetches the
 * profiles that belong to them. Calibrate works on that image, so it comes after Use.
 */
#pragma once

#include "HxRegionLib/frame/messages.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/line_profiles.h"
#include "interfaces/HxRegionLib/profile_edges.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {

using Doubles = std::vector<double>;
using HXU::MakeArray;
using testing::ElementsAre;
using testing::IsEmpty;

inline const Variant kMissing = Variant::Missing();

/// The numbers of a value of any type and shape.
inline Doubles Numbers(const Variant& value)
{
    return HXU::ToVector<double>(value);
}

// The lengths must be equal too, and the tolerance is absolute, so large values may need a wider
// one.
inline auto Near(const Doubles& expected, double tolerance = 1e-5)
{
    return testing::Pointwise(testing::DoubleNear(tolerance), expected);
}

inline Variant Lists(const std::vector<Variant>& lists)
{
    return SafeArray::From(lists);
}

/// x and y in turn.
inline Doubles VerticesOf(const api::Features& features, LONG index)
{
    Variant points;
    features.GetFeaturePoints(index, &points);
    return Numbers(points);
}

class ProfilesTest : public HostTest {
protected:
    /// Makes `image`, `lines` and `profiles`.
    void Use(const api::Image& source, const std::vector<Doubles>& polylines)
    {
        image = source;
        lines = MemberOf<api::Lines>(image.Get(), u"LineFeatures");
        // An index equal to the count appends a feature, so the lines keep the order given.
        for (const Doubles& polyline : polylines)
            lines.SetFeaturePoints(lines.Count(), MakeArray(polyline));
        profiles = MemberOf<api::LineProfiles>(lines.Get(), u"Profiles");
    }

    api::SpatialCalib Calibrate(double scaleX, double scaleY) const
    {
        const auto calibration = api::SpatialCalib::Create(CLSID_HxSpatialCalib);
        calibration.SetScaleX(scaleX);
        calibration.SetScaleY(scaleY);
        // The caller gets the same object that the image uses, and can change its scales later to
        // see the profiles follow.
        image.SetSpatialCalibration(calibration);
        return calibration;
    }

    api::Image image;
    api::Lines lines;
    api::LineProfiles profiles;
};

} // namespace hx::test
