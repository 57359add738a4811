#pragma once

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure_classes.h"
#include "interfaces/HxRegionLib/measure_ids.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/calibration.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <span>

namespace hx::test {

using HXU::MakeArray;
using Numbers = std::vector<double>;
using PixelRule = std::function<bool(int x, int y)>;

inline constexpr int kSceneSide = 140;

// Sets of pixels within the scene.
PixelRule Block(int left, int top, int width, int height);
PixelRule Disc(int x, int y, double radius);
/// Rows of '#' and '.', with the top left at (0, 0).
PixelRule Drawing(std::vector<std::string_view> rows);
PixelRule AnyOf(std::vector<PixelRule> rules);
/// An irregular region with two holes.
PixelRule Blob();

/// Regions under the image, one for each connected part of the pixels. They do not keep it alive.
api::Regions RegionsOn(const api::Image& image, const PixelRule& pixels,
                       hxOptionFlags options = hxofNoFlags);

/// A grey image of the scene's size.
api::Image PaintScene(const Variant& type, const std::function<double(int x, int y)>& valueAt);

api::SpatialCalib Calibration(double scaleX, double scaleY, double degrees = 0);
/// Raw and calibrated values in turn.
void CalibrateIntensity(const api::Image& image, const Numbers& points);

api::Measure MeasureOf(const api::Regions& regions, LONG id);
/// All numbers of the value, whatever its shape.
Numbers ValuesOf(const api::Regions& regions, LONG id);

struct Expected {
    hxMeasurementIDs id;
    double value;
    double tolerance = 1e-9;
};

/// For a collection of one region.
void ExpectValues(const api::Regions& regions, const std::vector<Expected>& expected);

/// The pixels of one region and what it measures.
struct RegionCase {
    const char* name;
    PixelRule pixels;
    std::vector<Expected> expected;
};

class EngineTest : public HostTest {
protected:
    api::Regions RegionsOf(const PixelRule& pixels, hxOptionFlags options = hxofNoFlags) const
    {
        return RegionsOn(image, pixels, options);
    }

    api::Regions Polygon(const std::vector<float>& coordinates) const;

    /// Each case as a region of its own on the image.
    void ExpectEach(std::span<const RegionCase> cases, hxOptionFlags options = hxofNoFlags) const;

    const api::Image image =
        PaintScene(hxptGray8, [](int x, int y) { return (7 * x * x + 31 * y) % 200 + 20; });
};

} // namespace hx::test
