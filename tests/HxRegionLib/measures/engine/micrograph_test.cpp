/*
 * Works out direction and pixel perimeter independently of the engine and compares them for every
 * region of real micrographs. An image is split at its mean grey into a bright and a dark phase,
 * and each phase is taken with 4 and with 8 neighbours. One path hands the phase to the host as a
 * mask and reads the measurements; the other finds the connected parts by a flood fill and
 * computes from their pixels. The two may list regions in different orders, so they are paired by
 * area and centroid.
 */
#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image_data.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>

namespace hx::test {
namespace {

/// A grey image and the pixels of one phase of it.
struct Phase {
    int width = 0;
    int height = 0;
    std::vector<bool> pixels;

    bool At(int x, int y) const
    {
        // The limits are tested before the index is formed, so callers may ask for neighbours
        // beyond the edge and get false.
        return x >= 0 && y >= 0 && x < width && y < height && pixels[y * width + x];
    }
};

/// The label of each pixel, -1 for those of the other phase.
struct Labels {
    int width = 0;
    int height = 0;
    std::vector<int> ofPixel;

    int At(int x, int y) const
    {
        // Pixels outside the image read as -1, which is no component's label, so the edge acts
        // like the other phase.
        return x >= 0 && y >= 0 && x < width && y < height ? ofPixel[y * width + x] : -1;
    }
};

/// The pixels of a region, and what other programs make of them.
struct Component {
    int label = 0;
    // Not owned. The labels must stay where they are for as long as the component is used.
    const Labels* labels = nullptr;
    std::vector<std::pair<int, int>> pixels;

    double CentroidX() const
    {
        return Mean([](auto p) { return p.first; });
    }
    double CentroidY() const
    {
        return Mean([](auto p) { return p.second; });
    }

    /// NumPy's half atan2(2 mu11, mu20 - mu02), turned clockwise, or nothing where the moments are
    /// the same in every direction.
    std::optional<double> Direction() const
    {
        // For the two pixels (0, 0) and (1, 1) the three moments are 0.5 each, atan2(1, 0) is 90
        // degrees, and the result is -45. The sign is turned because rows count downwards.
        const double cx = CentroidX(), cy = CentroidY();
        double mu20 = 0, mu02 = 0, mu11 = 0;
        for (const auto& [x, y] : pixels) {
            mu20 += (x - cx) * (x - cx);
            mu02 += (y - cy) * (y - cy);
            mu11 += (x - cx) * (y - cy);
        }
        // The allowance grows with the moments. In a square mu11 and the difference should both be
        // 0, but rounding can leave a trace of which atan2 would make an arbitrary direction. A
        // single pixel has only zeros and also ends up without one.
        const double rounding = 1e-9 * (mu20 + mu02);
        if (std::abs(mu11) <= rounding && std::abs(mu20 - mu02) <= rounding)
            return std::nullopt;
        return -std::atan2(2 * mu11, mu20 - mu02) / 2 * 180 / std::numbers::pi;
    }

    /// The outline through the centres of the boundary pixels, counted in each 2 x 2 window of
    /// pixels: a step between two neighbours lies on it once for each side on which no three pixels
    /// of a window enclose it, and a window of three adds its diagonal, one of two opposite corners
    /// a diagonal there and back where they are 8-connected.
    double PixelPerimeter(bool connect8) const
    {
        // The three decimals matter: the test allows a relative error of 1e-9, far less than the
        // distance to the true square root of 2.
        constexpr double kDiagonal = 1.414;
        // Compares labels and not phases, so pixels of a neighbouring component count as outside.
        const auto has = [&](int x, int y) { return labels->At(x, y) == label; };
        // A window is named by its upper left pixel. The result is used as 0 or 1 in the sums
        // below.
        const auto enclosing = [&](int x, int y) {
            return has(x, y) + has(x + 1, y) + has(x, y + 1) + has(x + 1, y + 1) >= 3;
        };
        const auto diagonals = [&](int x, int y) {
            const bool a = has(x, y), b = has(x + 1, y), c = has(x, y + 1), e = has(x + 1, y + 1);
            if (a + b + c + e == 3)
                return kDiagonal;
            // Two pixels with equal first and last corners can only be opposite ones, on either
            // diagonal.
            return a + b + c + e == 2 && a == e && connect8 ? 2 * kDiagonal : 0;
        };
        double length = 0;
        // Steps are looked for only to the right and down, so each pair counts once. A row of two
        // pixels gives 2, there and back. In a block of 2 x 2 each of the four steps has one
        // enclosing window and counts 1, which makes 4. Three pixels in an L give 1 + 1 + 1.414.
        for (const auto& [x, y] : pixels) {
            if (has(x + 1, y))
                length += 2 - enclosing(x, y - 1) - enclosing(x, y);
            if (has(x, y + 1))
                length += 2 - enclosing(x - 1, y) - enclosing(x, y);
            // Each window is counted at the first of its pixels, in the order of the rows.
            length += diagonals(x, y);
            if (!has(x - 1, y))
                length += diagonals(x - 1, y);
            if (!has(x, y - 1) && !has(x + 1, y - 1))
                length += diagonals(x, y - 1);
            if (!has(x - 1, y - 1) && !has(x, y - 1) && !has(x - 1, y))
                length += diagonals(x - 1, y - 1);
        }
        return length;
    }

private:
    template <class Coordinate>
    double Mean(Coordinate coordinate) const
    {
        double sum = 0;
        for (const auto& pixel : pixels)
            sum += coordinate(pixel);
        // The list must not be empty. ComponentsOf puts at least the starting pixel into each
        // component.
        return sum / static_cast<double>(pixels.size());
    }
};

std::vector<Component> ComponentsOf(const Phase& phase, bool connect8, Labels& labels)
{
    // Replaces whatever the caller's object held. The components returned point to that same
    // object, so it has to outlive them.
    labels = {phase.width, phase.height, std::vector<int>(phase.pixels.size(), -1)};
    // One array serves both as the mark of visited pixels and as the finished labels.
    std::vector<int>& seen = labels.ofPixel;
    std::vector<Component> components;
    for (int start = 0; start < std::ssize(phase.pixels); ++start) {
        if (!phase.pixels[start] || seen[start] >= 0)
            continue;
        const int label = static_cast<int>(components.size());
        Component& component = components.emplace_back(Component{label, &labels, {}});
        std::vector<int> open = {start};
        // Pixels are marked when they go onto the stack and not when they come off, so none is put
        // there twice by two neighbours.
        seen[start] = label;
        while (!open.empty()) {
            const int place = open.back();
            open.pop_back();
            const int x = place % phase.width, y = place / phase.width;
            component.pixels.emplace_back(x, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int next = (y + dy) * phase.width + x + dx;
                    // At() has to come before seen[next], because next can be a wrong place. In an
                    // image 10 wide, the right neighbour of (9, 0) would be index 10, which is the
                    // pixel (0, 1). The centre itself drops out because it is already marked.
                    if ((dx != 0 && dy != 0 && !connect8) || !phase.At(x + dx, y + dy) ||
                        seen[next] >= 0)
                        continue;
                    seen[next] = label;
                    open.push_back(next);
                }
            }
        }
    }
    return components;
}

/// Above and below the mean of the grey values.
std::vector<Phase> PhasesOf(const api::Image& grey)
{
    const api::ImageData data = grey.CreateDataAccess();
    Phase bright{grey.Width(), grey.Height(), {}};
    double sum = 0;
    for (int y = 0; y < bright.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(data.RowPointer(y, hxdaRead));
        sum += std::accumulate(row, row + bright.width, 0.0);
    }
    // The rows are read as bytes, so the image must have 8-bit grey samples. A pixel exactly at
    // the mean goes to the dark phase, and an image of one level has no bright pixels at all.
    const double mean = sum / (double(bright.width) * bright.height);
    for (int y = 0; y < bright.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(data.RowPointer(y, hxdaRead));
        for (int x = 0; x < bright.width; ++x)
            bright.pixels.push_back(row[x] > mean);
    }
    // The dark phase is the exact complement, so every pixel of the image belongs to one of the
    // two.
    Phase dark = bright;
    dark.pixels.flip();
    return {bright, dark};
}

api::Regions RegionsOf(const api::Image& image, const Phase& phase, bool connect8)
{
    std::vector<LONG> counts(phase.height);
    std::vector<LONG> segments;
    for (int y = 0; y < phase.height; ++y) {
        for (int x = 0; x < phase.width; ++x) {
            if (!phase.At(x, y))
                continue;
            // At() is false for column -1, so each row starts a new run, and back() is reached
            // only when the pixel before has already added a segment.
            if (phase.At(x - 1, y)) {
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
    regions.SetOptionFlags(connect8 ? hxofConnect8 : hxofNoFlags);
    regions.SetFromMask(mask);
    return regions;
}

/// The same direction of an axis, which has two.
bool SameAxis(double degrees, double other)
{
    // The remainder lies between -90 and 90, so directions on both sides of the turn come out
    // close: 90 and -90 differ by 180, which leaves 0.
    const double difference = std::remainder(degrees - other, 180.0);
    return std::abs(difference) < 1e-9;
}

using Micrographs = HostTest;

TEST_F(Micrographs, DirectionsAndPixelPerimetersAgreeWithOtherProgramsForEveryRegion)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name : {"coins.png", "nuclei-dna.tif", "nuclei-mitosis.tif",
                             "stained-tissue.png", "yeast-colonies.jpg"}) {
        const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
        stream.Open(PathText(Sample("micrographs") / name), hxSTREAM_READ);
        const api::Image image = stream.Read();
        // PhasesOf needs bytes of grey, so images of other types are converted first. Regions are
        // made on this same grey image.
        const api::Image grey =
            image.TypeCode() == hxptGray8 ? image : image.ConvertedCopy(hxptGray8, hxicfTemporary);
        for (const Phase& phase : PhasesOf(grey)) {
            for (const bool connect8 : {false, true}) {
                SCOPED_TRACE(fmt::format("{}, {}-connected", name, connect8 ? 8 : 4));
                const api::Regions regions = RegionsOf(grey, phase, connect8);
                // The five lists run in parallel: index i means the same region in each.
                const Numbers areas = ValuesOf(regions, ID_mRgnAreaUncalib);
                const Numbers xs = ValuesOf(regions, ID_mRgnPixelCentroidX);
                const Numbers ys = ValuesOf(regions, ID_mRgnPixelCentroidY);
                const Numbers directions = ValuesOf(regions, ID_mRgnDirection);
                const Numbers perimeters = ValuesOf(regions, ID_mRgnPerimeter2);

                // Regions are found by their size and centroid, which are right to the last bits.
                std::map<std::tuple<double, double, double>, std::size_t> byPlace;
                // The two centroids can differ in their last bits, so they are rounded to a
                // millionth of a pixel to serve as keys. The area is a count of pixels and needs
                // no rounding.
                const auto placeOf = [](double area, double x, double y) {
                    return std::tuple(area, std::round(x * 1e6), std::round(y * 1e6));
                };
                for (std::size_t i = 0; i < areas.size(); ++i)
                    byPlace[placeOf(areas[i], xs[i], ys[i])] = i;

                // Declared before the components, which point into it.
                Labels labels;
                const std::vector<Component> components = ComponentsOf(phase, connect8, labels);
                // With equal numbers, a split or merged region shows here before any pairing is
                // tried.
                ASSERT_EQ(components.size(), areas.size());
                for (const Component& component : components) {
                    const auto found =
                        byPlace.find(placeOf(double(component.pixels.size()), component.CentroidX(),
                                             component.CentroidY()));
                    ASSERT_NE(found, byPlace.end());
                    const std::size_t i = found->second;
                    // Components without a preferred direction are left out, since whatever the
                    // engine reports for them has nothing to be compared with.
                    if (const auto direction = component.Direction()) {
                        EXPECT_TRUE(SameAxis(directions[i], *direction))
                            << directions[i] << " for " << *direction << " of " << areas[i];
                    }
                    // The tolerance is relative to the length. For a single pixel both perimeters
                    // are 0, and so is the tolerance.
                    EXPECT_NEAR(perimeters[i], component.PixelPerimeter(connect8),
                                1e-9 * perimeters[i])
                        << areas[i];
                }
            }
        }
    }
}

} // namespace
} // namespace hx::test
