/*
 * Drives the pattern matching object through its automation interface and compares matches, ranks
 * and correlation images with positions known from how the images were painted. Patterns are cut
 * from a deterministic texture, so the expected centre follows from the offset of the cut. Results
 * come back as one element per frame, and each element is flattened to doubles, four to a match.
 * Calls that should succeed go through the wrapper, while expected failures go through the raw
 * interface so that the HRESULT and the untouched outputs can be checked. The order of calls
 * matters where a pattern is stored, since a later FindPattern drops it.
 */
#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/HxAlignLib/pattern_matching.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "platform/automation/error_info.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace hx::test {
namespace {

/// Value noise, smooth over a few pixels, without bright blobs.
double Texture(int x, int y)
{
    // Hashes a lattice point to a value from 0 to 100 in steps of 0.1. The arithmetic is unsigned,
    // so negative coordinates and overflow wrap in a defined way and give the same value on every
    // run.
    const auto lattice = [](int i, int j) {
        std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return double(h % 1001) / 10.0;
    };
    const double u = x / 6.0;
    const double v = y / 6.0;
    // floor, not truncation, keeps the fractions in 0..1 left of the origin, which later frames
    // reach. For x = -7, u is -1.17, i is -2 and fx is 0.83; truncation would give i = -1 and a
    // negative fraction.
    const int i = int(std::floor(u));
    const int j = int(std::floor(v));
    const double fx = u - i;
    const double fy = v - j;
    // Bilinear blend of the four surrounding lattice values. The result stays within 40..140, so
    // it fits an 8-bit pixel without clipping.
    return 40.0 + (lattice(i, j) * (1 - fx) + lattice(i + 1, j) * fx) * (1 - fy) +
           (lattice(i, j + 1) * (1 - fx) + lattice(i + 1, j + 1) * fx) * fy;
}

// Gives each test a new matcher, so settings and stored patterns do not carry over from one test
// to the next.
class PatternMatching : public HostTest {
protected:
    PatternMatching()
    {
        // The settings reached through this object act on the matcher's own searches. With turns
        // and scales off, a match reports exactly angle 0 and scale 1, which many tests compare
        // without tolerance.
        const api::AlignAlgFFT fft = matcher.CorrelationMethodFFT();
        fft.SetDoRotation(false);
        fft.SetDoScaling(false);
    }

    /// The pattern cut from the texture at (60, 40), 40 x 30.
    api::Image Pattern() const
    {
        // The centre of the cut lies at (60 + 20, 40 + 15) = (80, 55) in the texture, the place
        // expected wherever the searched frame starts at the texture's origin.
        return PaintImage(hxptGray8, 40, 30, 1,
                          [](const SamplePlace& p) { return Texture(60 + p.x, 40 + p.y); });
    }

    /// Frames of the texture, frame k starting (-7k, -5k) into it, so that the pattern's centre
    /// lies at (80 + 7k, 55 + 5k).
    api::Image Searched(int frames, int width = 200, int height = 160) const
    {
        // The content moves right and down from frame to frame: the texture point (60, 40) appears
        // at (67, 45) in frame 1, which puts the pattern's centre at (87, 60).
        return PaintImage(hxptGray8, width, height, frames, [](const SamplePlace& p) {
            return Texture(p.x - 7 * p.frame, p.y - 5 * p.frame);
        });
    }

    /// x, y, angle, scale of each record of one frame's value.
    static std::vector<double> Records(const VARIANT& value)
    {
        // Match k occupies the elements 4k to 4k + 3. A frame without a match gives an empty
        // vector, so tests check the size or use at() before they read.
        return HXU::ToVector<double>(value);
    }

    /// The elements of an array of VARIANTs.
    static std::vector<Variant> Elements(const VARIANT& value)
    {
        // A wrong type is recorded as a failure but does not stop the test; the callers check the
        // number of elements themselves.
        EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
        return HXU::ToVector<Variant>(value);
    }

    const api::PatternMatching matcher =
        Create<api::PatternMatching>(u"HxAlignLib.HxPatternMatching");
};

TEST_F(PatternMatching, FindsThePatternCentreInEveryFrame)
{
    Variant ranks;
    // The result has one element per frame searched, and the ranks run parallel to it.
    const Variant values =
        matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(Searched(3)), &ranks);
    const std::vector<Variant> frames = Elements(values);
    ASSERT_EQ(frames.size(), 3u);
    const std::vector<Variant> frameRanks = Elements(ranks);
    ASSERT_EQ(frameRanks.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const Variant& frame = frames[std::size_t(k)];
        EXPECT_EQ(frame.vt, VT_RECORD);
        // For k = 2 this is (94, 65). The shifts are whole pixels, so the comparison needs no
        // tolerance.
        EXPECT_THAT(Records(frame), testing::ElementsAre(80 + 7 * k, 55 + 5 * k, 0.0, 1.0));
        EXPECT_EQ(frameRanks[std::size_t(k)].vt, VT_ARRAY | VT_R8);
        EXPECT_EQ(HXU::ToVector<double>(frameRanks[std::size_t(k)]).size(), 1u);
    }
}

TEST_F(PatternMatching, FindsATurnedAndMagnifiedPatternAndItsCentre)
{
    // The pattern covers three quarters of the frame's side, and each cut below stays inside the
    // frame: the largest left edge, 74, ends at 74 + 384 = 458 of 512.
    constexpr int kSize = 512;
    constexpr int kSide = 384;
    const api::Image searched = PaintImage(hxptGray8, kSize, kSize, 1, [](const SamplePlace& p) {
        return Texture(p.x + 100, p.y + 50);
    });
    // The turned images are made by the library's own resampling, so this test also depends on the
    // direction in which AffineTransform turns.
    const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    const double kFurther = 4 * std::numbers::pi / 180;
    const std::vector<double> first = Samples(searched);
    const std::vector<double> further =
        Samples(alignment.AffineTransform(0, 0, kFurther, 1, hxicfTemporary, Variant(searched)));
    // Joins the plain frame and the one turned by 4 degrees into one image, so that a single
    // search has to deal with two different angles.
    const api::Image twoFrames = PaintImage(hxptGray8, kSize, kSize, 2, [&](const SamplePlace& p) {
        return (p.frame == 0 ? first : further)[std::size_t(p.y * kSize + p.x)];
    });
    const api::AlignAlgFFT fft = matcher.CorrelationMethodFFT();
    // The fixture switched both off; without them the search could report nothing but angle 0 and
    // scale 1.
    fft.SetDoRotation(true);
    fft.SetDoScaling(true);
    const struct {
        double degrees;
        double scale;
        int left;
        int top;
    } kCases[] = {{2, 1.1, 74, 56}, {-9, 0.95, 52, 70}, {15, 0.91, 69, 78}, {-6, 1.04, 60, 60}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.degrees);
        // The searched image turned and magnified about its centre by the resampling of the
        // alignment, and the pattern cut from it.
        const double angle = c.degrees * std::numbers::pi / 180;
        const std::vector<double> turned = Samples(
            alignment.AffineTransform(0, 0, angle, c.scale, hxicfTemporary, Variant(searched)));
        const api::Image pattern =
            PaintImage(hxptGray8, kSide, kSide, 1, [&](const SamplePlace& p) {
                // The samples are stored row by row, so the row is multiplied by the full frame's
                // width and not by the pattern's.
                return turned[std::size_t((c.top + p.y) * kSize + c.left + p.x)];
            });
        // The pattern's centre came from q = c + (1/s) R(a) (p - c), where the pattern is the
        // frame turned by a; turning it back undoes the turn and the magnification.
        const auto expectFound = [&](const Variant& frame, double a) {
            // Turns are taken about the middle of the pixel grid, 255.5. In the first case u = 74
            // + 192 - 255.5 = 10.5 and v = 56 + 192 - 255.5 = -7.5, which for 2 degrees and a
            // scale of 1.1 puts the centre near (265.3, 249.0).
            const double centre = (kSize - 1) * 0.5;
            const double u = c.left + kSide / 2 - centre;
            const double v = c.top + kSide / 2 - centre;
            const std::vector<double> found = Records(frame);
            // This assertion leaves just the lambda when it fails; it keeps the reads below from
            // going past the end.
            ASSERT_EQ(found.size(), 4u);
            // Angles are in radians. The match reports the inverse of what was done to the
            // pattern: a turn by 2 degrees with scale 1.1 is found as -2 degrees and about 0.909.
            EXPECT_NEAR(found[2], -a, 0.3 * std::numbers::pi / 180);
            EXPECT_NEAR(found[3], 1 / c.scale, 0.01 / c.scale);
            EXPECT_NEAR(found[0], centre + (std::cos(a) * u - std::sin(a) * v) / c.scale, 1.5);
            EXPECT_NEAR(found[1], centre + (std::sin(a) * u + std::cos(a) * v) / c.scale, 1.5);
        };
        expectFound(Elements(matcher.FindPattern(Variant(pattern), 1, 0.0, Variant(searched)))[0],
                    angle);
        // A stored pattern is turned anew for every frame: the second frame is the first turned
        // by 4 degrees more.
        matcher.SetSearchPattern(Variant(pattern));
        // One stored pattern is used for both frames of this call, although each frame needs its
        // own turn.
        const std::vector<Variant> frames =
            Elements(matcher.FindSearchPattern(1, 0.0, Variant(twoFrames)));
        ASSERT_EQ(frames.size(), 2u);
        expectFound(frames[0], angle);
        // The second frame is already 4 degrees further on, so the pattern is turned that much
        // less against it: 2 - 4 = -2 degrees in the first case. The centre follows from the same
        // formula, because both turns are about the frame's middle.
        expectFound(frames[1], angle - kFurther);
    }
}

TEST_F(PatternMatching, WritesRanksOnlyWhereAskedAndRefusesANegativeCount)
{
    // A ranks variant of one of these types says that no ranks are wanted, and it must come back
    // with its type unchanged.
    for (const VARTYPE type : {VT_ERROR, VT_NULL}) {
        Variant ranks;
        ranks.vt = type;
        matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(Searched(1)), &ranks);
        EXPECT_EQ(ranks.vt, type);
    }
    // A count of 0 is accepted and still yields one element for the frame, with no records in it.
    // A negative count is refused.
    Variant ranks(VT_EMPTY);
    const Variant none =
        matcher.FindPattern(Variant(Pattern()), 0, 0.0, Variant(Searched(1)), &ranks);
    EXPECT_THAT(Elements(none), testing::SizeIs(1));
    EXPECT_THAT(Records(Elements(none)[0]), testing::IsEmpty());
    Variant values;
    // The raw interface is called so that the status can be compared and values seen to stay empty
    // after the refusal.
    EXPECT_EQ(matcher.Get()->FindPattern(Variant(Pattern()), -1, 0.0, Variant(Searched(1)), nullptr,
                                         &values),
              E_INVALIDARG);
    EXPECT_EQ(values.vt, VT_EMPTY);
}

TEST_F(PatternMatching, AFrameWithoutAPeakGivesTheMatchAtZeroShiftRankedOne)
{
    // The pattern lies centred in the 64 x 64 working area at (12, 17). Its copy half a window
    // away, wrapped round the frame, puts the correlation's maximum on the window's edge, where
    // no peak is taken.
    matcher.SetDoApodization(false);
    // Paints the copy from x = 44, which is 12 + 32, half the window to the right. Its columns
    // 0..19 fall on 44..63 and its columns 20..39 wrap to 0..19; the rows stay at 17..46, so there
    // is no vertical shift.
    const api::Image wrapped = PaintImage(hxptGray8, 64, 64, 1, [](const SamplePlace& p) {
        const int x = (p.x + 64 - 44) % 64;
        const int y = p.y - 17;
        return x < 40 && y >= 0 && y < 30 ? Texture(60 + x, 40 + y) : 90.0;
    });
    Variant ranks;
    const Variant values =
        matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(wrapped), &ranks);
    // Zero shift means the pattern's centre where it was placed, (12 + 20, 17 + 15) = (32, 32).
    // The fallback counts as a match and gets the full rank.
    EXPECT_THAT(Records(Elements(values)[0]), testing::ElementsAre(32, 32, 0.0, 1.0));
    EXPECT_THAT(HXU::ToVector<double>(Elements(ranks)[0]), testing::ElementsAre(1.0));
}

TEST_F(PatternMatching, SamplesOfOneValueOrThatAreNoNumberGiveTheirFrameNoMatch)
{
    // Float frames of the texture, the second with a NaN, the last of one value, and patterns
    // with an infinity and of one value: a correlation of any of them is no number or the same
    // everywhere, and names no place.
    const api::Image searched = PaintImage(hxptGrayFloat, 200, 160, 4, [](const SamplePlace& p) {
        if (p.frame == 3)
            return 90.0;
        // The NaN at (150, 20) lies well outside the pattern's place at 60..99 by 40..69, so a
        // single such sample anywhere is shown to void its whole frame.
        return p.frame == 1 && p.x == 150 && p.y == 20 ? NAN : Texture(p.x, p.y);
    });
    const api::Image infinite = PaintImage(hxptGrayFloat, 40, 30, 1, [](const SamplePlace& p) {
        return p.x == 5 && p.y == 5 ? INFINITY : Texture(60 + p.x, 40 + p.y);
    });
    const api::Image even =
        PaintImage(hxptGray8, 40, 30, 1, [](const SamplePlace&) { return 90.0; });
    // Runs both the search for one object and the search for several, since both must treat such
    // frames alike.
    for (const LONG expected : {1, 3}) {
        SCOPED_TRACE(expected);
        Variant ranks;
        const std::vector<Variant> frames = Elements(
            matcher.FindPattern(Variant(Pattern()), expected, 0.0, Variant(searched), &ranks));
        ASSERT_EQ(frames.size(), 4u);
        // Frames 0 and 2 enclose the frame with the NaN and still match at (80, 55), so a bad
        // frame spoils neither its neighbours nor the rest of the call.
        EXPECT_EQ(Records(frames[0]).at(0), 80);
        EXPECT_THAT(Records(frames[1]), testing::IsEmpty());
        EXPECT_THAT(HXU::ToVector<double>(Elements(ranks)[1]), testing::IsEmpty());
        EXPECT_EQ(Records(frames[2]).at(1), 55);
        EXPECT_THAT(Records(frames[3]), testing::IsEmpty());
        // With a bad pattern no frame can match, not even the two that matched above.
        for (const api::Image& pattern : {infinite, even}) {
            for (const Variant& frame :
                 Elements(matcher.FindPattern(Variant(pattern), expected, 0.0, Variant(searched))))
                EXPECT_THAT(Records(frame), testing::IsEmpty());
        }
    }
}

TEST_F(PatternMatching, FindsSeveralCopiesRankedFromZeroToOne)
{
    // Three copies of one cut planted in a flat ground, found by their centres.
    const struct {
        // The left and top edges of each copy. Centres lie 20 and 15 further on: (40, 45), (170,
        // 55) and (110, 145).
        int x;
        int y;
    } kPlaces[] = {{20, 30}, {150, 40}, {90, 130}};
    const api::Image searched = PaintImage(hxptGray8, 256, 200, 1, [&](const SamplePlace& p) {
        // The three rectangles do not overlap, so the order in which they are tried makes no
        // difference.
        for (const auto& place : kPlaces) {
            if (p.x >= place.x && p.x < place.x + 40 && p.y >= place.y && p.y < place.y + 30)
                return Texture(60 + p.x - place.x, 40 + p.y - place.y);
        }
        return 90.0;
    });
    // A least score of 0 takes every peak, each apart, whatever the correlation's magnitude.
    for (const double least : {0.5, 0.0}) {
        SCOPED_TRACE(least);
        Variant ranks(VT_EMPTY);
        const Variant values =
            matcher.FindPattern(Variant(Pattern()), 3, least, Variant(searched), &ranks);
        const std::vector<double> found = Records(Elements(values)[0]);
        // Three matches of four values each. The exact size also guards the indexing below.
        ASSERT_EQ(found.size(), 12u);
        std::vector<std::pair<double, double>> centres;
        for (std::size_t k = 0; k < 3; ++k)
            centres.emplace_back(found[4 * k], found[4 * k + 1]);
        // The copies are identical, so their order by rank is not fixed; sorting by x makes the
        // comparison independent of it.
        std::ranges::sort(centres);
        EXPECT_NEAR(centres[0].first, 40, 1.0);
        EXPECT_NEAR(centres[0].second, 45, 1.0);
        EXPECT_NEAR(centres[1].first, 110, 1.0);
        EXPECT_NEAR(centres[1].second, 145, 1.0);
        EXPECT_NEAR(centres[2].first, 170, 1.0);
        EXPECT_NEAR(centres[2].second, 55, 1.0);
        const std::vector<double> rankValues = HXU::ToVector<double>(Elements(ranks)[0]);
        ASSERT_EQ(rankValues.size(), 3u);
        // The best match comes first and has rank 1; the others are only required to lie between 0
        // and 1.
        EXPECT_DOUBLE_EQ(rankValues[0], 1.0);
        for (const double rank : rankValues) {
            EXPECT_GE(rank, 0.0);
            EXPECT_LE(rank, 1.0);
        }
    }
    // Several objects turn the search for turns and scales off for good.
    EXPECT_FALSE(matcher.CorrelationMethodFFT().DoRotation());
    EXPECT_FALSE(matcher.CorrelationMethodFFT().DoScaling());
}

TEST_F(PatternMatching, AStoredPatternServesSearchesUntilAnotherSearchDropsIt)
{
    Variant values;
    // Nothing has been stored yet, so there is no pattern to search for.
    EXPECT_EQ(matcher.Get()->FindSearchPattern(1, 0.0, Variant(Searched(1)), nullptr, &values),
              E_FAIL);
    matcher.SetSearchPattern(Variant(Pattern()));
    // The second round shows that a search does not use up the stored pattern.
    for (int call = 0; call < 2; ++call) {
        const Variant found = matcher.FindSearchPattern(1, 0.0, Variant(Searched(2)));
        const std::vector<Variant> frames = Elements(found);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_THAT(Records(frames[1]), testing::ElementsAre(87, 60, 0.0, 1.0));
    }
    // The kept pattern was made for frames of this size.
    EXPECT_EQ(
        matcher.Get()->FindSearchPattern(1, 0.0, Variant(Searched(1, 300, 160)), nullptr, &values),
        HRESULT(0x8400FFF9));
    // FindPattern brings a pattern of its own and thereby discards the stored one, even though it
    // succeeds; the next search for a stored pattern fails again.
    matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(Searched(1)));
    EXPECT_EQ(matcher.Get()->FindSearchPattern(1, 0.0, Variant(Searched(1)), nullptr, &values),
              E_FAIL);
    matcher.SetSearchPattern(Variant(Pattern()));
    // Storing a missing argument clears the pattern stored just before.
    matcher.SetSearchPattern(Variant::Missing());
    EXPECT_EQ(matcher.Get()->FindSearchPattern(1, 0.0, Variant(Searched(1)), nullptr, &values),
              E_FAIL);
    // None of the failed calls above wrote to its output.
    EXPECT_EQ(values.vt, VT_EMPTY);
}

TEST_F(PatternMatching, CorrelationImagesHaveAFramePerFrameAndLeaveLaterSearchesWhole)
{
    const api::Image searched = Searched(2, 256, 128);
    // The result's name is derived from this one: the extension is dropped and a suffix added.
    searched.SetName(u"stack.tif");
    const api::Image correlated =
        matcher.CreateCrossCorrelationImage(Variant(Pattern()), 0, Variant(searched));
    EXPECT_EQ(correlated.Name(), u"stack_Correlated");
    EXPECT_EQ(correlated.FrameCount(), 2);
    EXPECT_EQ(correlated.Width(), 256);
    EXPECT_EQ(correlated.Height(), 128);
    // With the zero shift at the centre and the pattern centred in the working block, the peak
    // lies at the pattern's centre.
    for (LONG k = 0; k < 2; ++k) {
        const api::ImageData view = correlated.CreateDataAccess(Variant::Missing(), -1, k);
        const auto at = [&](int x, int y) {
            // The correlation image holds 32-bit float samples, so the row pointer is read as
            // such.
            return static_cast<const float*>(view.RowPointer(y, hxdaRead))[x];
        };
        // Scans for the largest sample. The strict comparison keeps the first one in row order if
        // several are equal.
        int bestX = 0;
        int bestY = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (at(x, y) > at(bestX, bestY))
                    bestX = x, bestY = y;
            }
        }
        // For frame 1 the peak is expected at (87, 60).
        EXPECT_EQ(bestX, 80 + 7 * k);
        EXPECT_EQ(bestY, 55 + 5 * k);
    }
    // Peaks are searched again afterwards.
    const Variant values = matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(Searched(1)));
    // Creating correlation images needs no peaks, and this shows that leaving them out there does
    // not carry over into a later search.
    EXPECT_THAT(Records(Elements(values)[0]), testing::ElementsAre(80, 55, 0.0, 1.0));
}

TEST_F(PatternMatching, CorrelationFramesAreTheCircularCorrelationOfThePreparedInputs)
{
    // numpy: a = searched - mean, b = pattern - mean centred at (2, 1) in 8 x 4 zeros;
    // fftshift(ifft2(fft2(a) * conj(fft2(b))).real), and with |fft2(a)| and the phase difference
    // for the phase correlation.
    const std::vector<double> searched{0,  5, 10, 15, 20, 2, 7,  12, 11, 17, 0, 6, 12, 18, 1,  0,
                                       22, 6, 13, 20, 20, 4, 11, 11, 10, 18, 3, 4, 12, 13, 21, 22};
    // The mean is 54 / 8 = 6.75, so the first prepared sample is -4.75. The offset (2, 1) is half
    // of what the 8 x 4 block leaves free around 4 x 2.
    const std::vector<double> pattern{2, 5, 8, 11, 9, 12, 2, 5};
    const auto imageOf = [](const std::vector<double>& samples, int width, int height) {
        return PaintImage(hxptGray8, width, height, 1, [&](const SamplePlace& p) {
            return samples[std::size_t(p.y * width + p.x)];
        });
    };
    // Zero shift lies at (4, 2), element 20. For the full method it is the sum of the prepared
    // pattern times the samples under it: 81 from the upper row and 32.25 from the lower give
    // 113.25.
    const struct {
        hxCorrelationFFTMethod method;
        std::vector<double> expected;
    } kMethods[] = {
        {hxCorrelationFFTFull,
         {20.75,  -101,   -105.75, -77.25, 51.75, 182.5, 41.25,   -44.25,  -112.75, -31.25, 171,
          51.25,  -97.25, -84.75,  78,     19.75, 48.75, 91,      -72.25,  -70.5,   113.25, 89,
          -92.75, -64.5,  65.25,   -16.75, 82,    75,    -106.75, -104.75, -84.5,   86.5}},
        {hxCorrelationFFTPhase,
         {-0.072912,  -13.095877, -4.221558,  -9.333324, -1.036162, 11.078579, 3.327584,
          -10.30928,  -12.166834, 0.847621,   11.318369, 1.931877,  -7.259143, -1.258429,
          4.453802,   -1.07437,   4.695223,   10.949382, 3.663274,  -3.983918, 11.734919,
          7.238227,   -1.590367,  -4.043787,  2.742191,  1.152215,  5.221656,  4.925587,
          -10.658098, 0.058846,   -10.151944, 4.916653}},
    };
    matcher.SetDoApodization(false);
    for (const auto& m : kMethods) {
        matcher.CorrelationMethodFFT().SetCorrelationMethod(m.method);
        const api::Image correlated = matcher.CreateCrossCorrelationImage(
            Variant(imageOf(pattern, 4, 2)), hxicfTemporary, Variant(imageOf(searched, 8, 4)));
        EXPECT_THAT(Samples(correlated), testing::Pointwise(testing::DoubleNear(1e-3), m.expected))
            << m.method;
    }
    // A frame smaller than the pattern is cut out of the working area where it was placed.
    matcher.CorrelationMethodFFT().SetCorrelationMethod(hxCorrelationFFTFull);
    // With the roles swapped the correlation is mirrored about zero shift, and the 4 x 2 frame
    // takes columns 2..5 and rows 1..2 of the block. Zero shift is therefore element 6, again
    // 113.25, and its left and right neighbours 89 and -70.5 have changed sides.
    const api::Image cut = matcher.CreateCrossCorrelationImage(
        Variant(imageOf(searched, 8, 4)), hxicfTemporary, Variant(imageOf(pattern, 4, 2)));
    EXPECT_THAT(Samples(cut),
                testing::Pointwise(testing::DoubleNear(1e-3),
                                   {-84.5, -104.75, -106.75, 75.0, -92.75, 89.0, 113.25, -70.5}));
}

TEST_F(PatternMatching, TransposeSwapsTheQuadrantsOfItsOwnImageInPlace)
{
    const api::Image image = NoiseImage(hxptGray16, 6, 4, 2);
    // This object is obtained from the image itself and works on that image, unlike the fixture's
    // matcher.
    const auto own = MemberOf<api::PatternMatching>(image.Get(), u"PatternMatching");
    const auto sample = [&](LONG frame, int x, int y) {
        return static_cast<const std::uint16_t*>(
            image.CreateDataAccess(Variant::Missing(), -1, frame).RowPointer(y, hxdaRead))[x];
    };
    // Samples are taken from the second frame to show that the swap covers more than the first
    // one.
    const std::uint16_t corner = sample(1, 0, 0);
    const std::uint16_t last = sample(1, 5, 3);
    const api::Image swapped = own.Transpose();
    // The same object is returned, so the caller's image has been changed and no copy made.
    EXPECT_EQ(swapped.Raw(), image.Raw());
    // Each sample moves by half the width and half the height, here 3 and 2, wrapping round: (0,
    // 0) goes to (3, 2) and (5, 3) to (2, 1).
    EXPECT_EQ(sample(1, 3, 2), corner);
    EXPECT_EQ(sample(1, 2, 1), last);
    // Passing the object's own image is allowed, and a second swap undoes the first.
    own.Transpose(Variant(image));
    EXPECT_EQ(sample(1, 0, 0), corner);

    IHxImage* result = nullptr;
    // Any other image is refused, and so is an odd width, which has no equal halves to exchange.
    // Neither refusal writes a result.
    EXPECT_EQ(own.Get()->Transpose(Variant(NoiseImage(hxptGray8, 6, 4)), &result), E_INVALIDARG);
    const api::Image odd = NoiseImage(hxptGray8, 5, 4);
    EXPECT_EQ(MemberOf<api::PatternMatching>(odd.Get(), u"PatternMatching")
                  .Get()
                  ->Transpose(Variant::Missing(), &result),
              HRESULT(0x8400FF87));
    EXPECT_EQ(result, nullptr);
}

TEST_F(PatternMatching, ACancelLeavesTheOutputsAsTheyWere)
{
    // GetErrorInfo removes the thread's error object and hands over a reference, so the object is
    // released here, and asking twice would find nothing the second time.
    const auto errorInfoLeft = [] {
        IErrorInfo* info = nullptr;
        const bool left = GetErrorInfo(0, &info) == S_OK;
        if (info)
            info->Release();
        return left;
    };
    // Seen at the start of a frame, a cancel ends the call quietly; seen by the region library
    // inside a frame's search, it is the search's status.
    const struct {
        hxProgressEvent event;
        LONG depth;
        HRESULT code;
        bool errorInfo;
    } kCancels[] = {{hxpeStarted, 1, HRESULT(0xFFFFFF80), false},
                    {hxpeStepped, 3, HRESULT(0x8410FF80), true}};
    const api::Image searched = Searched(3);
    // Counted before the cancelled calls, to show later that no half-made correlation image stays
    // open in the host.
    const LONG images = engine.Images().Count();
    for (const auto& cancel : kCancels) {
        SCOPED_TRACE(cancel.depth);
        // Cancels by returning true for the chosen report. It is declared inside the loop, so it
        // ends before the next case installs its own.
        const ProgressRecorder cancelling([&](const ProgressRecorder::Report& report) {
            return report.event == cancel.event && report.depth == cancel.depth;
        });
        Variant ranks;
        Variant values;
        // Stored beforehand so that the cancelled FindPattern has something to drop.
        matcher.SetSearchPattern(Variant(Pattern()));
        // Clears what an earlier call may have left, since the check below asks whether this call
        // left an error object.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(matcher.Get()->FindPattern(Variant(Pattern()), 1, 0.0, Variant(searched), &ranks,
                                             &values),
                  cancel.code);
        EXPECT_EQ(errorInfoLeft(), cancel.errorInfo);
        EXPECT_EQ(std::pair(values.vt, ranks.vt), std::pair(VARTYPE(VT_EMPTY), VARTYPE(VT_EMPTY)));
        // The call dropped the stored pattern, as one that ends does.
        EXPECT_EQ(matcher.Get()->FindSearchPattern(1, 0.0, Variant(searched), nullptr, &values),
                  E_FAIL);

        // The pattern has to be stored again, because the cancelled FindPattern above dropped it.
        matcher.SetSearchPattern(Variant(Pattern()));
        EXPECT_EQ(matcher.Get()->FindSearchPattern(1, 0.0, Variant(searched), nullptr, &values),
                  cancel.code);
        EXPECT_EQ(values.vt, VT_EMPTY);
    }
    {
        // The correlation images need no peak search, and no library of theirs sees the cancel.
        const ProgressRecorder cancelling(
            [&](const ProgressRecorder::Report& report) { return report.event == hxpeStarted; });
        IHxImage* correlated = nullptr;
        EXPECT_EQ(matcher.Get()->CreateCrossCorrelationImage(Variant(Pattern()), 0,
                                                             Variant(searched), &correlated),
                  HRESULT(0xFFFFFF80));
        EXPECT_EQ(correlated, nullptr);
        // The image being filled when the cancel came has been removed from the host again.
        EXPECT_EQ(engine.Images().Count(), images);
    }
    // Nothing of a cancelled call stays in force.
    const Variant values = matcher.FindPattern(Variant(Pattern()), 1, 0.0, Variant(searched));
    // Frame 2 has its centre at (80 + 14, 55 + 10). Reaching it shows that the search ran through
    // all the frames.
    EXPECT_THAT(Records(Elements(values)[2]), testing::ElementsAre(94, 65, 0.0, 1.0));
}

TEST_F(PatternMatching, ApodizationSettingsAreStoredAsGiven)
{
    matcher.SetDoApodization(true);
    EXPECT_TRUE(matcher.DoApodization());
    // 1 is not VARIANT_TRUE, which is -1, yet it is accepted as true and read back as
    // VARIANT_TRUE.
    EXPECT_EQ(matcher.Get()->put_DoApodization(VARIANT_BOOL(1)), S_OK);
    VARIANT_BOOL value = 0;
    matcher.Get()->get_DoApodization(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
    // A negative band is neither refused nor clamped. -0.5 has an exact float value, so it can be
    // compared directly.
    matcher.SetApodizationBand(-0.5f);
    EXPECT_EQ(matcher.ApodizationBand(), -0.5f);
    EXPECT_EQ(matcher.Get()->get_ApodizationBand(nullptr), E_INVALIDARG);
}

} // namespace
} // namespace hx::test
