/*
 * Sets up features on a grey test image and hands measured values back as plain vectors of double.
 * A test draws paths through Draw or one of its wrappers, may calibrate the image, and then asks
 * for a measure by its member name. The request goes through ValueOf, after which NumbersOf
 * converts an array and ResultOf a collection of features. Features are tied to the image that is
 * current when they are drawn, so a test that replaces the image does so first.
 */
#pragma once

// Drawing features under an image and reading their measurements, as a script would.

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measure_classes.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/calibration.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <numbers>

namespace hx::test {

/// x and y in turn.
using Path = std::vector<float>;
using Numbers = std::vector<double>;

inline const double kMissing = std::nan("");

inline auto AreNear(const Numbers& expected, double tolerance = 1e-4)
{
    // NaN is unequal to itself in a plain comparison, so the matcher has to treat two NaNs as
    // equal before kMissing can stand in an expected list. Pointwise also demands equal lengths.
    return testing::Pointwise(testing::NanSensitiveDoubleNear(tolerance), expected);
}

/// `count` points of a circle, from one angle to another counter-clockwise on the screen.
inline Path ArcPath(double x, double y, double radius, double from, double to, int count)
{
    Path path;
    for (int i = 0; i < count; ++i) {
        // Both ends are included, so count has to be at least 2: from 0 to 324 degrees, 10 points
        // lie 36 degrees apart.
        const double angle = (from + (to - from) * i / (count - 1)) * std::numbers::pi / 180;
        path.push_back(static_cast<float>(x + radius * std::cos(angle)));
        // Subtracted because y grows downwards in the image; 90 degrees thus lies above the
        // centre.
        path.push_back(static_cast<float>(y - radius * std::sin(angle)));
    }
    return path;
}

inline Numbers PointsOf(const api::Features& features, LONG index)
{
    // Room for 1000 points; the count that the call returns then cuts off the unused tail.
    Variant points = HXU::NewArray<double>(2 * 1000);
    const LONG count = features.GetFeaturePoints(index, &points);
    Numbers coordinates = HXU::ToVector<double>(points);
    coordinates.resize(2 * count);
    return coordinates;
}

inline Numbers LocationsOf(const api::Features& points)
{
    Numbers coordinates;
    for (LONG index = 0; index < points.Count(); ++index)
        std::ranges::copy(PointsOf(points, index), std::back_inserter(coordinates));
    return coordinates;
}

class MeasuringTest : public HostTest {
protected:
    /// An empty path gives a feature without points, if another follows.
    template <class Wrapper = api::Features>
    Wrapper Draw(std::u16string_view className, const std::vector<Path>& paths) const
    {
        const auto features = Create<Wrapper>(className, image.Get());
        for (LONG index = 0; index < std::ssize(paths); ++index) {
            if (!paths[index].empty())
                features.SetFeaturePoints(index, HXU::MakeArray(paths[index]));
        }
        return features;
    }

    api::Features Lines(const std::vector<Path>& paths) const { return Draw(u"HxLines", paths); }

    api::Regions Regions(const std::vector<Path>& paths = {}) const
    {
        return Draw<api::Regions>(u"HxRegions", paths);
    }

    api::Features Points(const Path& points) const
    {
        const api::Features features = Draw(u"HxPoints", {});
        // Index -1 passes the whole list at once, and each pair of x and y becomes a feature of
        // its own.
        features.SetFeaturePoints(-1, HXU::MakeArray(points));
        return features;
    }

    Variant ValueOf(const api::Dispatch& owner, std::u16string_view name) const
    {
        return MemberOf<api::Measure>(owner.Raw(), name).Get(u"value");
    }

    Numbers NumbersOf(const api::Dispatch& owner, std::u16string_view name) const
    {
        return HXU::ToVector<double>(ValueOf(owner, name));
    }

    api::Features ResultOf(const api::Dispatch& owner, std::u16string_view name) const
    {
        return api::Features::Query(ValueOf(owner, name));
    }

    static api::SpatialCalib Calibrate(const api::Image& target, double scaleX, double scaleY)
    {
        const auto calibration = api::SpatialCalib::Create(u"HxCalLib.HxSpatialCalib");
        calibration.SetScaleX(scaleX);
        calibration.SetScaleY(scaleY);
        target.SetSpatialCalibration(calibration);
        // Handed back so that a test can change the scales later, while the image is using them.
        return calibration;
    }

    api::Image image = NewImage(hxptGray8, 200, 200);
};

} // namespace hx::test
