/*
 * Builds the regions and images that the engine tests measure, and reads the results back as plain
 * numbers. A pixel rule answers for one pixel at a time; RegionsOn asks it for the whole scene,
 * packs the answers into runs and hands them to the host as a mask. MeasureOf fetches a
 * measurement by id, ValuesOf flattens its value, and ExpectValues compares it within a tolerance.
 * ExpectEach takes a table of cases through the same path, with new regions for each.
 */
#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/measures.h"

namespace hx::test {

PixelRule Block(int left, int top, int width, int height)
{
    // The right and bottom ends are exclusive: Block(30, 0, 1, 1) is the pixel (30, 0) alone. The
    // numbers are captured by value because the rule outlives this call.
    return
        [=](int x, int y) { return x >= left && x < left + width && y >= top && y < top + height; };
}

PixelRule Disc(int centreX, int centreY, double radius)
{
    // The rim belongs to the disc: with centre (50, 20) and radius 12, the pixel (62, 20) is in
    // and (63, 20) is out.
    return [=](int x, int y) { return std::hypot(x - centreX, y - centreY) <= radius; };
}

PixelRule Drawing(std::vector<std::string_view> rows)
{
    // Rows may differ in length, and what lies past their ends is not in the set. Only the upper
    // ends are checked, so coordinates must not be negative. The rows are views, whose text must
    // live as long as the rule.
    return [=](int x, int y) {
        return y < std::ssize(rows) && x < std::ssize(rows[y]) && rows[y][x] == '#';
    };
}

PixelRule AnyOf(std::vector<PixelRule> rules)
{
    return [=](int x, int y) {
        return std::ranges::any_of(rules, [=](const PixelRule& rule) { return rule(x, y); });
    };
}

PixelRule Blob()
{
    // These are 93 pixels, a number that expected values elsewhere divide by. The holes have four
    // pixels and one.
    return Drawing({
        "..................",
        "......####........",
        "....########......",
        "...##########.....",
        "..#####..######...",
        "..#####..#######..",
        "...###############",
        ".....######.######",
        "......###########.",
        ".......####..###..",
        "........##....#...",
    });
}

api::Regions RegionsOn(const api::Image& image, const PixelRule& pixels, hxOptionFlags options)
{
    // The mask wants the number of runs in each row, and the first and last column of each run,
    // both inclusive. A row "#.#.#" gives the count 3 and the segments 0, 0, 2, 2, 4, 4.
    std::vector<LONG> counts(kSceneSide);
    std::vector<LONG> segments;
    for (int y = 0; y < kSceneSide; ++y) {
        for (int x = 0; x < kSceneSide; ++x) {
            if (!pixels(x, y))
                continue;
            // The count has to be asked first. It keeps back() off an empty list, and it stops a
            // run that begins at column 5 from extending one that ended at column 4 in the row
            // above.
            if (counts[y] > 0 && segments.back() == x - 1) {
                segments.back() = x;
            } else {
                segments.insert(segments.end(), {x, x});
                ++counts[y];
            }
        }
    }
    const auto mask = HostEngine().CreateObject(u"HxBitMask").As<api::BitMask>();
    mask.SetFromSegments(MakeArray(counts), MakeArray(segments));

    const auto regions = HostEngine().CreateObject(u"HxRegions", image).As<api::Regions>();
    // The options come before the mask, so that they are in force when the regions are made from
    // it.
    regions.SetOptionFlags(options);
    regions.SetFromMask(mask);
    return regions;
}

api::Image PaintScene(const Variant& type, const std::function<double(int x, int y)>& valueAt)
{
    return PaintImage(type, kSceneSide, kSceneSide, 1,
                      [&](const SamplePlace& at) { return valueAt(at.x, at.y); });
}

api::SpatialCalib Calibration(double scaleX, double scaleY, double degrees)
{
    const auto calibration = api::SpatialCalib::Create(CLSID_HxSpatialCalib);
    calibration.SetScaleX(scaleX);
    calibration.SetScaleY(scaleY);
    calibration.SetAngle(degrees);
    return calibration;
}

void CalibrateIntensity(const api::Image& image, const Numbers& points)
{
    const auto calibration = api::IntensityCalib::Create(CLSID_HxIntensityCalib);
    calibration.SetPoints(MakeArray(points));
    image.SetIntensityCalibration(calibration);
}

api::Measure MeasureOf(const api::Regions& regions, LONG id)
{
    return HostEngine().MemberObject(regions, u"Measures").As<api::Measures>().Item(id);
}

Numbers ValuesOf(const api::Regions& regions, LONG id)
{
    const Variant value = MeasureOf(regions, id).Get(u"value");
    // Measurements with a list for each region arrive as an array of arrays. The lists are joined
    // in order, so two regions with three numbers each give six, and the border between them is
    // lost.
    if (value.Type() != (VT_ARRAY | VT_VARIANT))
        return HXU::ToVector<double>(value);
    Numbers all;
    for (const Variant& list : value.Elements<Variant>())
        std::ranges::copy(list.Elements<double>(), std::back_inserter(all));
    return all;
}

void ExpectValues(const api::Regions& regions, const std::vector<Expected>& expected)
{
    for (const auto& [id, value, tolerance] : expected) {
        // ElementsAre with one matcher also demands exactly one value, so a second region fails
        // here. An expected NaN matches a NaN.
        EXPECT_THAT(ValuesOf(regions, id),
                    testing::ElementsAre(testing::NanSensitiveDoubleNear(value, tolerance)))
            << "measurement " << id;
    }
}

void EngineTest::ExpectEach(std::span<const RegionCase> cases, hxOptionFlags options) const
{
    for (const auto& [name, pixels, expected] : cases) {
        // Names the case in the message of a failure, which would otherwise show only the id of
        // the measurement.
        SCOPED_TRACE(name);
        ExpectValues(RegionsOf(pixels, options), expected);
    }
}

api::Regions EngineTest::Polygon(const std::vector<float>& coordinates) const
{
    const auto regions = Create<api::Regions>(u"HxRegions", image.Get());
    regions.SetFeaturePoints(0, MakeArray(coordinates));
    return regions;
}

} // namespace hx::test
