/*
 * Paints frame pairs and sequences whose motion is known, has the FFT method align them, and
 * compares what it reports with that motion. A picture is a function of place, either Gaussian
 * blobs or an interpolated photograph, and MovedAt reads it at moved places to give the later
 * frames. Aligned runs source, switches and calculation in that order, and the results are read
 * afterwards as four numbers a frame: shift x, shift y, angle in radians, scale. Other tests drive
 * the alignment object directly, to look at status codes, kept correlation images and window
 * sizes.
 */
#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

namespace hx::test {
namespace {

// The angle is in radians and the shifts are in pixels; the defaults are the identity. Brace lists
// here run angle, scale, tx, ty, whereas reported transforms run tx, ty, angle, scale, so the
// indices 2, 3, 0, 1 of a result match these fields in order.
struct Motion {
    double angle = 0;
    double scale = 1;
    double tx = 0;
    double ty = 0;
};

/// A picture's samples between its pixels, 0 outside it.
class Bilinear {
public:
    // `samples` must hold size * size values, row after row with one value a pixel, since Pixel
    // indexes it by y * size + x.
    Bilinear(std::vector<double> samples, int size) : samples_(std::move(samples)), size_(size) {}

    double At(double x, double y) const
    {
        // Floor, not a cast, keeps the weights in [0, 1) left of and above the picture: x = -0.25
        // gives x0 = -1 and fx = 0.75, a blend of 0 and column 0. A cast would give x0 = 0 and a
        // weight of -0.25.
        const int x0 = int(std::floor(x));
        const int y0 = int(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        // At whole coordinates fx and fy are 0, so the pixel comes back unchanged. On the last
        // column the neighbour beyond it counts as 0 and has no weight.
        return (Pixel(x0, y0) * (1 - fx) + Pixel(x0 + 1, y0) * fx) * (1 - fy) +
               (Pixel(x0, y0 + 1) * (1 - fx) + Pixel(x0 + 1, y0 + 1) * fx) * fy;
    }

private:
    double Pixel(int x, int y) const
    {
        // The range is tested in x and y separately because y * size + x alone would let x = -1
        // read the end of the row above.
        const bool inside = x >= 0 && y >= 0 && x < size_ && y < size_;
        return inside ? samples_[std::size_t(y * size_ + x)] : 0.0;
    }

    std::vector<double> samples_;
    int size_;
};

/// The frame that `placement` moves onto `picture`: b(y) = a(c + s R(-angle)(y - c) + t).
template <class Picture>
double MovedAt(const Picture& picture, double centre, double x, double y, const Motion& m)
{
    // With angle 0, scale 1 and tx = 7, the moved frame shows at x = 100 what the first has at
    // 107. The alignment is expected to report that same +7, not its inverse.
    const double u = x - centre;
    const double v = y - centre;
    const double c = std::cos(m.angle);
    const double s = std::sin(m.angle);
    // The shift is added after turning and scaling, so it is measured along the first frame's
    // axes. With a scale of 1.15 the places read lie 1.15 times as far from the centre, so the
    // content looks smaller in the moved frame.
    return picture.At(centre + m.scale * (c * u + s * v) + m.tx,
                      centre + m.scale * (-s * u + c * v) + m.ty);
}

/// Smooth content: seeded Gaussian blobs on a dim ground, defined everywhere, so that a moved frame
/// is the same function at moved places and needs no resampling.
class Blobs {
public:
    // The centre lies between pixels for an even size: 127.5 for 256. The tests that move a
    // photograph compute theirs by the same formula.
    Blobs(int size, std::uint32_t seed) : centre_((size - 1) * 0.5)
    {
        // Next advances this constructor's own copy of the seed, so equal sizes and seeds give
        // equal pictures. Blob centres fall between 0.2 and 0.8 of the size, which keeps the
        // content away from the borders that a motion pushes out.
        for (int k = 0; k < 40; ++k) {
            const double x = size * (0.2 + 0.6 * Next(seed));
            const double y = size * (0.2 + 0.6 * Next(seed));
            // Members of a braced list are evaluated left to right, so sigma (3 to 12) is drawn
            // before height (50 to 200). Changing the order of the draws changes the picture.
            blobs_.push_back({x, y, 3.0 + 9.0 * Next(seed), 50.0 + 150.0 * Next(seed)});
        }
    }

    /// Within the range of 8-bit samples.
    double At(double x, double y) const
    {
        // Heights are positive, so values start at the ground of 20, and the cap below holds them
        // to 250 where blobs pile up. The test of faint frames relies on this span of 230.
        double value = 20.0;
        for (const Blob& b : blobs_) {
            const double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
            value += b.height * std::exp(-d2 / (2 * b.sigma * b.sigma));
        }
        return std::min(value, 250.0);
    }

    double MovedAt(double x, double y, double angle, double scale, double tx, double ty) const
    {
        return hx::test::MovedAt(*this, centre_, x, y, {angle, scale, tx, ty});
    }

private:
    struct Blob {
        double x;
        double y;
        double sigma;
        double height;
    };

    static double Next(std::uint32_t& seed)
    {
        // The product wraps modulo 2^32, which is defined for unsigned integers. The upper 24 bits
        // divided by 2^24 give a number from 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    }

    double centre_;
    std::vector<Blob> blobs_;
};

// Fixture with the shared steps: painting a blob pair, running the FFT method, and dropping the
// first frame's transform from the result.
class FftAlignment : public HostTest {
protected:
    static constexpr int kSize = 256;

    api::Image Pair(const Motion& m, const Variant& type) const
    {
        // The fixed seed gives the same picture for each motion and sample type, so cases differ
        // in nothing but those two.
        const Blobs blobs(kSize, 1234);
        return PaintImage(type, kSize, kSize, 2, [&](const SamplePlace& p) {
            return p.frame == 0 ? blobs.At(p.x, p.y)
                                : blobs.MovedAt(p.x, p.y, m.angle, m.scale, m.tx, m.ty);
        });
    }

    // One flag switches rotation and scaling together, while translation keeps its default. The
    // status is checked with EXPECT, which lets the function still return the alignment for the
    // caller's own checks.
    api::Alignment Aligned(const api::Image& image, bool rotationAndScale) const
    {
        const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
        alignment.SetSourceForAlignment(Variant(image));
        const api::AlignAlgFFT fft = alignment.AlignMethodFFT();
        fft.SetDoRotation(rotationAndScale);
        fft.SetDoScaling(rotationAndScale);
        // The raw interface call returns the HRESULT itself. It is compared with S_OK because
        // S_FALSE, which a failed search gives, also counts as success in COM.
        EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_OK);
        return alignment;
    }

    static std::vector<double> SecondTransform(const api::Alignment& alignment)
    {
        // Frame 0 takes the first four numbers, so at least four must be there. What is returned
        // covers all later frames: four numbers for a pair, eight for three frames.
        const std::vector<double> all = HXU::ToVector<double>(alignment.GetAlignTransforms());
        return {all.begin() + 4, all.end()};
    }

    static constexpr int kLarge = 512;
    // One turn and magnification in each direction, so that a sign error or an inverted scale
    // cannot pass both.
    static constexpr Motion kLargeMotions[] = {
        {20.0 * std::numbers::pi / 180, 1.15, 20, -14},
        {-17.0 * std::numbers::pi / 180, 0.87, -12, 20},
    };

    /// Frames of 512 with turns to 20 degrees, magnifications 0.87 to 1.15 and shifts to 20 pixels:
    /// found within 0.4 degrees, 2% and a pixel, and brought back so that in the central half the
    /// frames differ by at most a sixth of what they did.
    void ExpectBroughtBack(const Motion& m, const std::function<double(double, double)>& first,
                           const std::function<double(double, double)>& second) const
    {
        // Float samples keep the painted values from being rounded to integers, so the differences
        // summed below come from the alignment and its resampling.
        const api::Image pair =
            PaintImage(Variant(LONG(hxptGrayFloat)), kLarge, kLarge, 2, [&](const SamplePlace& p) {
                return p.frame == 0 ? first(p.x, p.y) : second(p.x, p.y);
            });
        const api::Alignment alignment = Aligned(pair, true);
        const std::vector<double> found = SecondTransform(alignment);
        // The angle tolerance is absolute, about 0.007 radians, while the scale tolerance is
        // relative: 0.023 for a scale of 1.15.
        EXPECT_NEAR(found[2], m.angle, 0.4 * std::numbers::pi / 180);
        EXPECT_NEAR(found[3], m.scale, 0.02 * m.scale);
        EXPECT_NEAR(found[0], m.tx, 1.0);
        EXPECT_NEAR(found[1], m.ty, 1.0);

        const api::Image result = alignment.CreateAlignedImage(hxicfTemporary);
        const std::vector<double> before = Samples(pair, 1);
        const std::vector<double> reference = Samples(pair, 0);
        const std::vector<double> after = Samples(result, 1);
        double unaligned = 0;
        double aligned = 0;
        // Rows and columns 128 to 383 are compared. Nearer the border the moved frame lacks
        // content that the first one has, and the difference there would say nothing about the
        // alignment.
        for (int y = kLarge / 4; y < 3 * kLarge / 4; ++y) {
            for (int x = kLarge / 4; x < 3 * kLarge / 4; ++x) {
                const auto i = std::size_t(y * kLarge + x);
                unaligned += std::abs(before[i] - reference[i]);
                aligned += std::abs(after[i] - reference[i]);
            }
        }
        // Measuring against the unaligned difference makes the limit independent of a picture's
        // contrast, so blobs and photograph can share it.
        EXPECT_LT(aligned, unaligned / 6);
    }
};

TEST_F(FftAlignment, FindsWholePixelShiftsExactly)
{
    // numpy's argmax of ifft2(fft2(a) * conj(fft2(b))) and scikit-image's phase_cross_correlation
    // give the same shifts for such pairs.
    const struct {
        int tx;
        int ty;
        LONG type;
    } kShifts[] = {
        {7, -3, hxptGrayFloat}, {-20, 11, hxptGray8}, {0, 0, hxptGray16}, {5, 9, hxptRGB8}};
    for (const auto& shift : kShifts) {
        const api::Image pair =
            Pair({0, 1, double(shift.tx), double(shift.ty)}, Variant(shift.type));
        const api::Alignment alignment = Aligned(pair, false);
        // Exact equality is meant: a shift found without turns is a whole number of pixels, and
        // angle and scale stay at precisely 0 and 1.
        EXPECT_THAT(SecondTransform(alignment), testing::ElementsAre(shift.tx, shift.ty, 0.0, 1.0))
            << shift.tx << "," << shift.ty;
        // One rank a frame: the first frame's is exactly 1, the second's is merely required to be
        // positive.
        EXPECT_THAT(HXU::ToVector<double>(alignment.GetTransformRanks(true)),
                    testing::ElementsAre(1.0, testing::Gt(0.0)));

        // Moved back, the frames agree but for the band that came in from outside.
        const api::Image result = alignment.CreateAlignedImage(hxicfTemporary);
        const std::vector<double> first = Samples(result, 0);
        const std::vector<double> second = Samples(result, 1);
        // Rows are counted in samples, not pixels. For three channels a row is 768 samples, and
        // 192 to 575 are pixels 64 to 191. The largest shift is 20, so the band that came in stays
        // outside this middle part.
        const int row = kSize * result.Channels();
        for (int y = kSize / 4; y < 3 * kSize / 4; ++y)
            for (int x = row / 4; x < 3 * row / 4; ++x)
                ASSERT_EQ(second[std::size_t(y * row + x)], first[std::size_t(y * row + x)]);
    }
}

TEST_F(FftAlignment, FindsTheShiftOfFramesFarFromZeroOfLittleContrast)
{
    // A camera's offset under a faint picture: the blobs scaled to a span of `contrast` above
    // `offset`. numpy's full correlation of the mean-free frames finds the shift of each.
    const struct {
        LONG type;
        double offset;
        double contrast;
    } kFrames[] = {
        {hxptGray16, 10000, 10},   {hxptGray16, 50000, 100}, {hxptGrayFloat, 1000, 1},
        {hxptGrayFloat, 1e5, 100}, {hxptGray8, 200, 40},
    };
    const Blobs blobs(kSize, 1234);
    for (const auto& f : kFrames) {
        SCOPED_TRACE(testing::Message() << f.type << ": " << f.offset << " + " << f.contrast);
        const api::Image pair =
            PaintImage(Variant(f.type), kSize, kSize, 2, [&](const SamplePlace& p) {
                const double value =
                    p.frame == 0 ? blobs.At(p.x, p.y) : blobs.MovedAt(p.x, p.y, 0, 1, 7, -3);
                // Maps the blobs' 20 to 250 onto `offset` to `offset` + `contrast`: 135 becomes
                // 10005 for an offset of 10000 and a contrast of 10.
                return f.offset + (value - 20.0) / 230.0 * f.contrast;
            });
        // Searching for turns as well must not disturb the answer: angle 0 and scale 1 have to
        // come out exactly, not merely nearby.
        for (const bool turns : {false, true}) {
            const std::vector<double> found = SecondTransform(Aligned(pair, turns));
            EXPECT_THAT(found, testing::ElementsAre(7.0, -3.0, 0.0, 1.0)) << turns;
        }
    }
}

TEST_F(FftAlignment, FindsTurnsAndMagnificationsWithinAStepOfTheGrid)
{
    const Motion kMotions[] = {
        {5.0 * std::numbers::pi / 180, 1.05, 4, -6},
        {-12.0 * std::numbers::pi / 180, 0.92, -9, 3},
    };
    // Integer frames are turned into floats, and the first is kept as floats from its window.
    for (const LONG type : {hxptGrayFloat, hxptGray8, hxptGray16}) {
        for (const Motion& m : kMotions) {
            SCOPED_TRACE(testing::Message() << m.angle << " of type " << type);
            const api::Alignment alignment = Aligned(Pair(m, Variant(type)), true);
            const std::vector<double> found = SecondTransform(alignment);
            // Frames of 256 with 512 angles and scales: within 0.9 degrees, 4% and 1.5 pixels.
            EXPECT_NEAR(found[2], m.angle, 0.9 * std::numbers::pi / 180);
            // Relative, as a scale is a factor: 0.042 for 1.05 and about 0.037 for 0.92.
            EXPECT_NEAR(found[3], m.scale, 0.04 * m.scale);
            EXPECT_NEAR(found[0], m.tx, 1.5);
            EXPECT_NEAR(found[1], m.ty, 1.5);
        }
    }
}

TEST_F(FftAlignment, AlignsEachFrameOfASequenceToTheOneBefore)
{
    // Each motion is given relative to the unmoved blobs, not to the frame before; the expected
    // values are therefore differences of neighbours.
    const Motion kFrames[] = {{0, 1, 0, 0},
                              {4.0 * std::numbers::pi / 180, 1.0, 5, -2},
                              {-3.0 * std::numbers::pi / 180, 1.0, -4, 6},
                              {6.0 * std::numbers::pi / 180, 1.0, 3, 3}};
    const Blobs blobs(kSize, 77);
    for (const bool turns : {false, true}) {
        SCOPED_TRACE(turns);
        const api::Image sequence =
            PaintImage(Variant(LONG(hxptGrayFloat)), kSize, kSize, 4, [&](const SamplePlace& p) {
                const Motion& m = kFrames[p.frame];
                return blobs.MovedAt(p.x, p.y, turns ? m.angle : 0, 1, m.tx, m.ty);
            });
        const std::vector<double> found =
            HXU::ToVector<double>(Aligned(sequence, turns).GetAlignTransforms());
        // Transform k starts at 4 * k. For k = 2 the expected angle is -3 - 4 = -7 degrees, and
        // the expected shift without turns is (-4 - 5, 6 + 2) = (-9, 8).
        for (int k = 1; k < 4; ++k) {
            // Shifts are whole pixels of the moved frame: exact without turns.
            const double angle = turns ? kFrames[k].angle - kFrames[k - 1].angle : 0.0;
            EXPECT_NEAR(found[4 * k + 2], angle, 0.9 * std::numbers::pi / 180) << k;
            // With turns the shift between neighbours is no plain difference, as it is also
            // rotated by the earlier frame's angle, so it is left unchecked.
            if (!turns) {
                EXPECT_EQ(found[4 * k], kFrames[k].tx - kFrames[k - 1].tx) << k;
                EXPECT_EQ(found[4 * k + 1], kFrames[k].ty - kFrames[k - 1].ty) << k;
            }
        }
    }
}

TEST_F(FftAlignment, BringsLargeFramesBackWithinAFractionOfAStep)
{
    const Blobs blobs(kLarge, 99);
    for (const Motion& m : kLargeMotions) {
        SCOPED_TRACE(m.angle);
        // Both frames are evaluated from the blob function itself, so the second holds no
        // interpolation error of its own.
        ExpectBroughtBack(
            m, [&](double x, double y) { return blobs.At(x, y); },
            [&](double x, double y) { return blobs.MovedAt(x, y, m.angle, m.scale, m.tx, m.ty); });
    }
}

TEST_F(FftAlignment, BringsBackAMovedPhotograph)
{
    const std::filesystem::path camera = "/usr/lib/python3/dist-packages/skimage/data/camera.png";
    if (!std::filesystem::exists(camera))
        GTEST_SKIP() << "python3-skimage is not installed";
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(camera), hxSTREAM_READ);
    const api::Image photo = stream.Read();
    // Bilinear is told a side of 512 and indexes accordingly, so a picture of another size or type
    // must end the test before its samples are used.
    ASSERT_EQ(std::tuple(photo.Width(), photo.Height(), photo.TypeCode()),
              std::tuple(kLarge, kLarge, hxptGray8));
    const Bilinear picture(Samples(photo), kLarge);
    const double centre = (kLarge - 1) * 0.5;
    for (const Motion& m : kLargeMotions) {
        SCOPED_TRACE(m.angle);
        // Unlike the blobs, the photograph ends at its borders: places that the motion takes
        // outside read 0, and the second frame gets dark corners.
        ExpectBroughtBack(
            m, [&](double x, double y) { return picture.At(x, y); },
            [&](double x, double y) { return MovedAt(picture, centre, x, y, m); });
    }
}

TEST_F(FftAlignment, FindsTheShiftOfATurnedPhotographFarFromZero)
{
    // The photograph turned by 8 degrees, 16-bit samples of 10,000 give or take 100: the turned
    // frame is correlated less its mean, so that what the turn brings in is no edge far below it.
    const std::filesystem::path camera = "/usr/lib/python3/dist-packages/skimage/data/camera.png";
    if (!std::filesystem::exists(camera))
        GTEST_SKIP() << "python3-skimage is not installed";
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(camera), hxSTREAM_READ);
    const Bilinear picture(Samples(stream.Read()), kLarge);
    const double centre = (kLarge - 1) * 0.5;
    // A pure turn about the centre, so the expected shift is zero.
    const Motion turn{8.0 * std::numbers::pi / 180, 1, 0, 0};
    for (const double offset : {0.0, 10000.0}) {
        SCOPED_TRACE(offset);
        const api::Image pair =
            PaintImage(Variant(hxptGray16), kLarge, kLarge, 2, [&](const SamplePlace& p) {
                const double value =
                    p.frame == 0 ? picture.At(p.x, p.y) : MovedAt(picture, centre, p.x, p.y, turn);
                // Brightness 0 to 255 becomes `offset` to `offset` + 100. Places outside the
                // photograph read 0 and so land on `offset` itself, not on zero.
                return offset + value / 255.0 * 100.0;
            });
        const std::vector<double> found = SecondTransform(Aligned(pair, true));
        EXPECT_NEAR(found[2], turn.angle, 0.4 * std::numbers::pi / 180);
        EXPECT_NEAR(found[0], 0.0, 1.0);
        EXPECT_NEAR(found[1], 0.0, 1.0);
    }
}

TEST_F(FftAlignment, KeepsTheCorrelationWithItsPeakAtTheShiftFromTheCentre)
{
    const api::Image pair = Pair({0, 1, 7, -3}, Variant(LONG(hxptGrayFloat)));
    pair.SetName(u"pair.tif");
    // A copy taken before the calculation, compared at the end to show that the source's samples
    // were not overwritten.
    const std::vector<double> before = Samples(pair);
    const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    alignment.SetSourceForAlignment(Variant(pair));
    const api::AlignAlgFFT fft = alignment.AlignMethodFFT();
    fft.SetDoRotation(false);
    fft.SetDoScaling(false);
    // The last argument makes the calculation stop once the correlation is kept, which is why
    // identity is reported next although the frames differ by (7, -3).
    fft.KeepIntermediateImages(hxfftimCrossCorrelation, hxicfNone, true);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_OK);
    // Stopped once the image is kept, the pair reports no shift.
    EXPECT_THAT(SecondTransform(alignment), testing::ElementsAre(0.0, 0.0, 0.0, 1.0));

    // The kept image is found by a name built from the source's: its extension is dropped and a
    // suffix added.
    const api::Image kept = engine.Images().Item(Variant(u"pair_Correlated"));
    ASSERT_EQ(std::pair(kept.Width(), kept.Height()), std::pair(kSize, kSize));
    const std::vector<double> values = Samples(kept);
    // The index runs row by row, so the remainder is the column and the quotient the row. A shift
    // of (7, -3) belongs at column 128 + 7 = 135 and row 128 - 3 = 125, which is index 32135.
    const auto peak = std::max_element(values.begin(), values.end()) - values.begin();
    EXPECT_EQ(std::pair(int(peak % kSize), int(peak / kSize)),
              std::pair(kSize / 2 + 7, kSize / 2 - 3));
    EXPECT_EQ(kept.RangeMaximum(), *std::max_element(values.begin(), values.end()));
    kept.Close();

    // Kept images are no longer asked for.
    fft.KeepIntermediateImages(hxfftimNone, hxicfNone, false);
    alignment.CalculateAlignment();
    EXPECT_THAT(SecondTransform(alignment), testing::ElementsAre(7.0, -3.0, 0.0, 1.0));
    // The correlation went into an image of its own, not into the float frames.
    EXPECT_EQ(Samples(pair), before);
    EXPECT_EQ(pair.Name(), u"pair.tif");
}

TEST_F(FftAlignment, CorrelatesTheCentredPowerOfTwoWindowUpToTheLimit)
{
    // Neither side is a power of two. The largest that fit are 512 in 640 and 256 in 480, the
    // window expected when no limit bites.
    const api::Image pair = NoiseImage(hxptGray8, 640, 480, 2);
    pair.SetName(u"window");
    const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    alignment.SetSourceForAlignment(Variant(pair));
    const api::AlignAlgFFT fft = alignment.AlignMethodFFT();
    fft.SetDoRotation(false);
    fft.SetDoScaling(false);
    // A hidden image can still be looked up by name among the engine's images, as the loop does.
    fft.KeepIntermediateImages(hxfftimCrossCorrelation, hxicfHidden, true);
    const struct {
        LONG limit;
        LONG width;
        LONG height;
    } kLimits[] = {
        {1024, 512, 256}, {1000, 512, 256}, {128, 128, 128}, {1, 512, 256}, {0, 512, 256}};
    for (const auto& limit : kLimits) {
        alignment.SetMaxAlignSize(limit.limit);
        alignment.CalculateAlignment();
        const api::Image kept = engine.Images().Item(Variant(u"window_Correlated"));
        EXPECT_EQ(std::pair(kept.Width(), kept.Height()), std::pair(limit.width, limit.height))
            << limit.limit;
        // Closed in each pass, so that the next lookup of the same name cannot return this window.
        kept.Close();
    }
}

TEST_F(FftAlignment, CopesWithFlatFramesAndFailsOnSamplesThatAreNoNumber)
{
    // A flat pair aligns to nothing; a sample that is no finite number leaves no correlation to
    // search, and the calculation fails, by shifts alone and with turns.
    const std::pair<double, HRESULT> kCases[] = {
        {5.0, S_OK}, {std::nan(""), S_FALSE}, {INFINITY, S_FALSE}, {-INFINITY, S_FALSE}};
    for (const auto& [value, expected] : kCases) {
        for (const bool turns : {false, true}) {
            SCOPED_TRACE(testing::Message() << value << (turns ? " with turns" : ""));
            const api::Image flat =
                PaintImage(Variant(LONG(hxptGrayFloat)), 64, 64, 2, [&](const SamplePlace& p) {
                    // The value fills column 3 of the second frame; the rest of both frames is 5.
                    // For the first case this makes both frames wholly flat.
                    return p.x == 3 && p.frame == 1 ? value : 5.0;
                });
            const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
            alignment.SetSourceForAlignment(Variant(flat));
            alignment.AlignMethodFFT().SetDoRotation(turns);
            alignment.AlignMethodFFT().SetDoScaling(turns);
            EXPECT_EQ(alignment.Get()->CalculateAlignment(), expected);
            // After a failure too, both frames must hold the identity, so a caller that reads the
            // transforms regardless moves nothing.
            EXPECT_EQ(HXU::ToVector<double>(alignment.GetAlignTransforms()),
                      (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1}));
        }
    }
}

TEST_F(FftAlignment, AFrameOfOneValueLeavesItsPairsUnmoved)
{
    // Frames 0, 1 and 3 of blobs moved by (5, -2) each time, frame 2 of one value: the pairs
    // beside it show no motion, with turns and without, where rounding noise in its spectrum
    // passed for a turn and a scale.
    const Blobs blobs(kSize, 77);
    for (const LONG type : {hxptGrayFloat, hxptGray8, hxptRGB8}) {
        const api::Image sequence =
            PaintImage(Variant(type), kSize, kSize, 4, [&](const SamplePlace& p) {
                // Frame 3 lies at (15, -6), but it is compared with the flat frame 2 and not with
                // frame 1. Its expected transform is therefore the identity and not (10, -4).
                return p.frame == 2 ? 60.0
                                    : blobs.MovedAt(p.x, p.y, 0, 1, 5 * p.frame, -2 * p.frame);
            });
        for (const bool turns : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (turns ? " with turns" : ""));
            EXPECT_THAT(HXU::ToVector<double>(Aligned(sequence, turns).GetAlignTransforms()),
                        testing::ElementsAre(0, 0, 0, 1, 5, -2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1));
        }
    }
}

TEST_F(FftAlignment, RefusesFramesTooNarrowForAWindow)
{
    const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    // One pixel of width leaves no window to correlate, and the status tells so. Three frames make
    // SecondTransform return two transforms below.
    alignment.SetSourceForAlignment(Variant(NoiseImage(hxptGray8, 1, 64, 3)));
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_FALSE);
    // The user's shifts take frames of any size.
    alignment.SetAlignMethod(hxAlignMethodUser);
    // The one shift set here is reported for each frame after the first: (0, 2) twice, with angle
    // 0 and scale 1.
    alignment.AlignMethodUser().SetPlaneShiftY(2.0f);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_OK);
    EXPECT_THAT(SecondTransform(alignment), testing::ElementsAre(0, 2, 0, 1, 0, 2, 0, 1));
}

TEST_F(FftAlignment, SearchesNothingWhenNothingIsSelected)
{
    const api::Image pair = Pair({0, 1, 3, 3}, Variant(LONG(hxptGray8)));
    const auto alignment = Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    alignment.SetSourceForAlignment(Variant(pair));
    const api::AlignAlgFFT fft = alignment.AlignMethodFFT();
    fft.SetDoRotation(false);
    fft.SetDoScaling(false);
    // The other tests leave this switch alone and still find shifts, so translation is on by
    // default and has to be turned off here explicitly.
    fft.SetDoTranslation(false);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_FALSE);
}

} // namespace
} // namespace hx::test
