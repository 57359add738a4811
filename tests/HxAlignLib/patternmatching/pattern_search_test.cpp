/*
 * Tests the search beneath the automation object in three stages: choosing the areas and the
 * working size, preparing the inputs for the correlation, and locating a pattern. Expected places
 * come from painting the searched frame and the pattern from the same seeded texture at different
 * offsets. The fixture turns rotation and scaling off, so matches are pure shifts. Locate fills a
 * caller's buffer of preset records and reports a status and a count, and the tests also check
 * what it leaves untouched.
 */
#include "HxAlignLib/patternmatching/pattern_search.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>

namespace hx::test {
namespace {

using align::PatternMatch;
using align::PixelArea;
using align::SearchAreas;
using align::ViewMode;

/// Smooth noise without bright blobs: two octaves of values on a lattice, blended smoothly, so
/// that every window of it looks alike and only the true place matches a cut of it.
class Texture {
public:
    explicit Texture(std::uint32_t seed) : seed_(seed) {}

    // The two octaves add at most 100 and 50 to the ground of 60, so values stay within 60..210
    // and fit an 8-bit pixel.
    double At(double x, double y) const
    {
        return 60.0 + Octave(x, y, 9.0) + 0.5 * Octave(x, y, 4.0);
    }

private:
    double Lattice(int i, int j) const
    {
        // The seed is mixed in before the scrambling steps, so another seed gives an unrelated
        // texture. Unsigned arithmetic keeps overflow and negative coordinates well defined.
        std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ seed_;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return double(h % 1001) / 10.0;
    }

    double Octave(double x, double y, double spacing) const
    {
        const double u = x / spacing;
        const double v = y / spacing;
        const int i = int(std::floor(u));
        const int j = int(std::floor(v));
        // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring lattice
        // cells join without a crease.
        const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
        const double fx = smooth(u - i);
        const double fy = smooth(v - j);
        const double top = Lattice(i, j) * (1 - fx) + Lattice(i + 1, j) * fx;
        const double bottom = Lattice(i, j + 1) * (1 - fx) + Lattice(i + 1, j + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }

    std::uint32_t seed_;
};

TEST(PatternSearchAreas, CutToEvenSidesAndChooseAPowerOfTwoWorkingSize)
{
    // The corners are inclusive: {0, 0, 6, 4} covers 7 x 5 pixels and is cut to 6 x 4, so its
    // right and bottom become 5 and 3. The working size is the least power of two that holds the
    // larger of both areas on each axis: in the last case a search side of 20 and a pattern of 198
    // x 38 give 256 x 64.
    const struct {
        PixelArea search;
        PixelArea pattern;
        PixelArea trimmedSearch;
        bool searchTrimmed;
        LONG width;
        LONG height;
    } kCases[] = {
        {{0, 0, 6, 4}, {0, 0, 5, 3}, {0, 0, 5, 3}, true, 8, 4},
        {{0, 0, 5, 3}, {0, 0, 5, 3}, {0, 0, 5, 3}, false, 8, 4},
        {{10, 5, 109, 64}, {0, 0, 29, 19}, {10, 5, 109, 64}, false, 128, 64},
        {{0, 0, 63, 31}, {0, 0, 63, 31}, {0, 0, 63, 31}, false, 64, 32},
        {{0, 0, 20, 20}, {3, 3, 200, 40}, {0, 0, 19, 19}, true, 256, 64},
    };
    for (const auto& c : kCases) {
        SearchAreas areas;
        ASSERT_EQ(align::PrepareSearchAreas(c.search, c.pattern, areas), S_OK);
        EXPECT_EQ(areas.search.right, c.trimmedSearch.right);
        EXPECT_EQ(areas.search.bottom, c.trimmedSearch.bottom);
        EXPECT_EQ(areas.searchTrimmed, c.searchTrimmed);
        EXPECT_EQ(areas.width, c.width);
        EXPECT_EQ(areas.height, c.height);
    }
    SearchAreas areas;
    // An area a single pixel wide or high has no even side left after the cut and is refused,
    // whether it is the searched area or the pattern.
    EXPECT_EQ(align::PrepareSearchAreas({0, 0, 0, 9}, {0, 0, 3, 3}, areas), E_INVALIDARG);
    EXPECT_EQ(align::PrepareSearchAreas({0, 0, 9, 9}, {0, 0, 3, 0}, areas), E_INVALIDARG);
}

class PatternSearch : public HostTest {
protected:
    PatternSearch()
    {
        // The host engine is set before any test prepares or locates anything.
        context_.SetHostEngine(engine);
        engine_.doRotation = false;
        engine_.doScaling = false;
    }

    api::Image TextureImage(const Texture& texture, int left, int top, int width, int height,
                            LONG type = hxptGray8) const
    {
        // left and top are the texture coordinates of the image's first pixel, so two images with
        // different offsets show the same content displaced.
        return PaintImage(type, width, height, 1,
                          [&](const SamplePlace& p) { return texture.At(left + p.x, top + p.y); });
    }

    std::vector<PatternMatch> Locate(const api::Image& search, const api::Image& pattern,
                                     std::size_t expected, std::int32_t& code, LONG& count)
    {
        // The buffer's size is the number of matches asked for, and more than one switches to the
        // search for several objects. All the records are returned, including those beyond count.
        std::vector<PatternMatch> records(expected);
        code = search_.Locate(align::AccessImageData(search, ViewMode::Read, 0),
                              align::AccessImageData(pattern, ViewMode::Read, 0), records, count,
                              expected > 1, false);
        return records;
    }

    // The engine is built on the context and the search on the engine, so this order of
    // declaration must be kept.
    align::OperatorContext context_;
    align::AlignEngine engine_{context_};
    align::PatternSearch search_{engine_};
};

TEST_F(PatternSearch, PreparesMeanFreeInputsCentredInTheWorkingSize)
{
    const api::Image image = PaintImage(hxptGray8, 40, 30, 1, [](const SamplePlace& p) {
        return double((p.x * 7 + p.y * 3) % 50);
    });
    const api::ImageData view = align::AccessImageData(image, ViewMode::Read, 0);
    // With inclusive corners this is 30 x 20. Centred in 128 x 64 it starts at ((128 - 30) / 2,
    // (64 - 20) / 2) = (49, 22); otherwise it starts at the origin.
    const PixelArea area{5, 4, 34, 23};
    for (const bool centred : {true, false}) {
        const align::CorrelationInput input =
            search_.PrepareCorrelationInput(view, area, 128, 64, false, centred);
        EXPECT_EQ(input.image.Width(), 128);
        EXPECT_EQ(input.image.Height(), 64);
        EXPECT_EQ(input.x, centred ? 49 : 0);
        EXPECT_EQ(input.y, centred ? 22 : 0);
        const align::Plane<const float> rows =
            align::RowsOf<const float>(align::AccessImageData(input.image, ViewMode::Read, 0));
        double sum = 0.0;
        double inside = 0.0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const bool in =
                    x >= input.x && x < input.x + 30 && y >= input.y && y < input.y + 20;
                // The padding is exactly zero and the area has lost its mean, so the whole block
                // sums to about zero. The sum of magnitudes makes sure that this is not just an
                // empty image.
                sum += rows.At(x, y);
                if (!in)
                    EXPECT_EQ(rows.At(x, y), 0.0f) << x << "," << y;
                else
                    inside += std::abs(rows.At(x, y));
            }
        }
        EXPECT_NEAR(sum, 0.0, 1e-3);
        EXPECT_GT(inside, 0.0);
        // The area's first pixel, 47, less the area's mean, 24 1/3.
        EXPECT_NEAR(rows.At(input.x, input.y), 47.0 - 73.0 / 3.0, 1e-4);
        input.image.Close();
    }
    // An area of the working size is the mean-free copy itself.
    const PixelArea whole{0, 0, 31, 15};
    // 32 x 16 fills the working size completely, so the offset is zero even though centring is
    // asked for.
    const align::CorrelationInput copy =
        search_.PrepareCorrelationInput(view, whole, 32, 16, true, true);
    EXPECT_EQ(copy.image.Width(), 32);
    EXPECT_EQ(copy.x, 0);
    EXPECT_EQ(copy.y, 0);
}

TEST_F(PatternSearch, FindsTheCentreOfCutsOfATexture)
{
    // A fixed seed makes the ten random cases the same on each run. The low 8 bits are shifted out
    // because they repeat quickly in a generator of this kind. Both bounds can be drawn.
    std::uint32_t seed = 20261229u;
    const auto next = [&](int low, int high) {
        seed = seed * 1664525u + 1013904223u;
        return low + int((seed >> 8) % std::uint32_t(high - low + 1));
    };
    for (int k = 0; k < 10; ++k) {
        const Texture texture(seed);
        // The order of the draws determines all the cases that follow. Cuts keep a tenth of the
        // frame clear at each edge, and the range cannot be empty: at worst px lies between 30 and
        // 300 - 30 - 120 = 150.
        const int sw = next(300, 700);
        const int sh = next(200, 500);
        const int pw = next(30, 120);
        const int ph = next(20, 90);
        const int px = next(sw / 10, sw - sw / 10 - pw);
        const int py = next(sh / 10, sh - sh / 10 - ph);
        SCOPED_TRACE(testing::Message()
                     << sw << "x" << sh << " " << pw << "x" << ph << " at " << px << "," << py);
        const api::Image search = TextureImage(texture, 0, 0, sw, sh);
        const api::Image pattern = TextureImage(texture, px, py, pw, ph);
        // Both start at -1, so the values checked below must have been written by the call.
        std::int32_t code = -1;
        LONG count = -1;
        const std::vector<PatternMatch> found = Locate(search, pattern, 1, code, count);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(count, 1);
        // An odd side loses its last pixel before the search: a width of 31 is cut to 30, and the
        // centre lies 15 from the left edge.
        EXPECT_NEAR(found[0].x, px + (pw / 2 * 2) / 2, 1.0);
        EXPECT_NEAR(found[0].y, py + (ph / 2 * 2) / 2, 1.0);
        EXPECT_EQ(found[0].angle, 0.0);
        EXPECT_EQ(found[0].scale, 1.0);
    }
}

TEST_F(PatternSearch, SeveralObjectsFilterOverAThirdOfThePatternAndLeaveUnfoundRecordsPreset)
{
    using align::FftSettings;
    const Texture texture(11);
    const api::Image pattern = TextureImage(texture, 70, 40, 64, 32);
    const double threshold = 0.9;
    const std::int16_t filter = 1;
    // The threshold is meant to leave fewer peaks than the eight asked for, so that some records
    // remain unfilled.
    engine_.Fft().SetParameter(FftSettings::kPeakThreshold, &threshold);
    engine_.Fft().SetParameter(FftSettings::kPeakFilter, &filter);
    std::int32_t code = -1;
    LONG count = -1;
    const std::vector<PatternMatch> found =
        Locate(TextureImage(texture, 0, 0, 256, 128), pattern, 8, code, count);
    ASSERT_EQ(code, 0);
    // The pattern's rectangle 0..63 x 0..31 gives floor(0.3 * 63) and floor(0.3 * 31).
    const FftSettings& settings = engine_.Fft().Settings();
    EXPECT_EQ(std::pair(settings.peakFilterWidth, settings.peakFilterHeight),
              std::pair(std::int16_t(18), std::int16_t(9)));

    // Only the true place stands out this far; the rest keep their preset values.
    ASSERT_GE(count, 1);
    // Guarantees that the loop below has at least one unfilled record to check.
    ASSERT_LT(count, 8);
    // The cut starts at (70, 40) and measures 64 x 32, so its centre is (70 + 32, 40 + 16).
    EXPECT_NEAR(found[0].x, 102, 1.0);
    EXPECT_NEAR(found[0].y, 56, 1.0);
    EXPECT_DOUBLE_EQ(found[0].rank, 1.0);
    for (std::size_t k = std::size_t(count); k < found.size(); ++k) {
        EXPECT_EQ(std::tuple(found[k].x, found[k].y, found[k].angle, found[k].scale, found[k].rank),
                  std::tuple(0.0, 0.0, 0.0, 1.0, 0.0))
            << k;
    }
}

TEST_F(PatternSearch, AKeptPatternServesLaterFramesOfItsSizeOnly)
{
    const Texture texture(7);
    const api::Image pattern = TextureImage(texture, 100, 60, 48, 32);
    // Makes the search keep the pattern it prepares for the first frame. Without this call, as in
    // the tests above, frames of changing sizes are accepted one after another.
    search_.ResetSearchPattern(true);
    for (const int left : {0, 40}) {
        std::int32_t code = -1;
        LONG count = -1;
        const std::vector<PatternMatch> found =
            Locate(TextureImage(texture, left, 0, 256, 200), pattern, 1, code, count);
        ASSERT_EQ(code, 0);
        // The centre is at (100 + 24, 60 + 16) = (124, 76) in the texture. The second frame starts
        // 40 pixels further right, so it shows up there at x = 84.
        EXPECT_NEAR(found[0].x, 124 - left, 1.0);
        EXPECT_NEAR(found[0].y, 76, 1.0);
    }
    // Starts at 0 so that the error must have been written by the call. By the sizes checked in
    // the area test, 256 x 200 works in 256 x 256, but 300 x 200 needs 512 x 256, which the kept
    // pattern was not made for.
    std::int32_t code = 0;
    LONG count = -1;
    const std::vector<PatternMatch> found =
        Locate(TextureImage(texture, 0, 0, 300, 200), pattern, 1, code, count);
    EXPECT_EQ(code, align::status::kBadArgument);
    // The refusal comes before any result is written: the count is untouched and the records keep
    // their presets.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(found[0].scale, 1.0);
    EXPECT_EQ(found[0].rank, 0.0);
}

} // namespace
} // namespace hx::test
