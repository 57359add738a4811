/*
 * Checks one- and two-dimensional Fourier transforms by comparing them with sums worked out in
 * doubles, with numbers from numpy and with their own inverses. TransformArray takes interleaved
 * real and imaginary parts and uses the positive exponent; Forward takes an image, uses the
 * negative exponent and leaves the result unscaled, so that Inverse has to divide by width times
 * height. Forward gives pairs of magnitude and phase, pairs of real and imaginary part, or a
 * picture of magnitudes whose zero frequency is moved to the middle. The last test runs in a
 * process of its own, because which libraries are loaded is state that a whole process shares.
 */
#include "common/values/arrays.h"
#include "interfaces/host/enhance.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/fft.h"
#include "interfaces/host/images.h"
#include "interfaces/host/operations.h"
#include "platform/base/library_folder.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <dlfcn.h>
#include <limits>
#include <numbers>

namespace hx::test {
namespace {

using FourierOperator = HostTest;

TEST_F(FourierOperator, AgreesWithTheDefiningSumAtAnyLength)
{
    const auto fft = Create<api::FFT>(u"HxFFT");
    // The lengths factor in different ways: 1 and 2 are the smallest, 3 and 31 are odd primes, 12
    // is a mixed product and 64 a power of two.
    for (const int count : {1, 2, 3, 12, 31, 64}) {
        std::vector<double> numbers;
        // Real and imaginary parts alternate, so there are twice as many numbers as points. A
        // count of 2 gives -5, -4, -1, 4, which are the points -5 - 4i and -1 + 4i.
        for (int i = 0; i < 2 * count; ++i)
            numbers.push_back(i * i % 17 - 5);

        std::vector<double> expected;
        for (int k = 0; k < count; ++k) {
            std::complex<double> sum;
            for (int j = 0; j < count; ++j) {
                // The factor 2 pi is a double and comes first, so the division by count is no
                // integer division. The sum is not divided by count, and neither may the result
                // be.
                sum += std::complex(numbers[2 * j], numbers[2 * j + 1]) *
                       std::polar(1.0, 2 * std::numbers::pi * j * k / count);
            }
            expected.insert(expected.end(), {sum.real(), sum.imag()});
        }
        EXPECT_THAT(HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(numbers))),
                    testing::Pointwise(testing::DoubleNear(1e-9), expected))
            << count;
    }
    // Three numbers cannot be split into pairs of real and imaginary parts, so the array is
    // refused.
    EXPECT_ERROR(E_INVALIDARG, fft.TransformArray(HXU::MakeArray({1, 2, 3})));
}

TEST_F(FourierOperator, UsesThePositiveExponent)
{
    // numpy.fft.ifft times the length, which is the transform with the positive exponent.
    const std::vector<double> numbers = {1, 2, -3, 4, 0.5, -1, 2, 2, 0, 3};
    // The first pair is the plain sum of the five points, 1 - 3 + 0.5 + 2 + 0 = 0.5 and 2 + 4 - 1
    // + 2 + 3 = 10, and would be the same with either sign of the exponent. The sign shows in the
    // pairs after it.
    const std::vector<double> expected = {0.5,         10,          -1.13729423, -0.38074546,
                                          0.75863867,  -3.69087295, 7.64054827,  -3.01733098,
                                          -2.76189271, 7.08894939};
    const auto fft = Create<api::FFT>(u"HxFFT");
    EXPECT_THAT(HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(numbers))),
                testing::Pointwise(testing::DoubleNear(1e-8), expected));

    // A circle wound so that the negative exponent would put it last comes out first here.
    std::vector<double> circle;
    for (int j = 0; j < 8; ++j) {
        const std::complex<double> point = std::polar(2.0, -2 * std::numbers::pi * j / 8);
        circle.insert(circle.end(), {point.real(), point.imag()});
    }
    const std::vector<double> coefficients =
        HXU::ToVector<double>(fft.TransformArray(HXU::MakeArray(circle)));
    // At k = 1 the exponent undoes the winding, and eight points of radius 2 add up to 16 in the
    // real part, at index 2 * 1. At k = 7, indexes 14 and 15, the points are spread evenly around
    // the origin and cancel; the negative exponent would swap the two results.
    EXPECT_NEAR(coefficients[2], 16, 1e-12);
    EXPECT_NEAR(std::abs(coefficients[14]) + std::abs(coefficients[15]), 0, 1e-12);
}

/// An integer pattern with no symmetry that a transform could hide a mistake in.
api::Image Pattern(const Variant& type, int width, int height)
{
    // The values are whole numbers from 0 to 16, which bytes and floats both hold exactly. Pixel
    // (2, 3) gets (14 + 39 + 6) % 17 = 8.
    return PaintImage(type, width, height, 1, [](const SamplePlace& at) {
        return (at.x * 7 + at.y * 13 + at.x * at.y) % 17;
    });
}

// The unscaled transform at column frequency u and row frequency v, counted from 0 with the zero
// frequency first. The value at (0, 0) is therefore the sum of all samples, 112 for the 5 by 3
// pattern.
struct Coefficient {
    int u;
    int v;
    std::complex<double> value;
};

struct TransformCase {
    int width;
    int height;
    /// Of Pattern(), for the tolerance of a transform in floats.
    double rms;
    /// From numpy.fft.fft2.
    std::vector<Coefficient> coefficients;
};

// The smallest images list their full spectrum, the larger ones a selection. As the samples are
// real, the values at (u, v) and at (width - u, height - v) are conjugates: in the 5 by 3 case (1,
// 1) and (4, 2) differ only in the sign of the imaginary part. Halfway along both sides, as at
// (32, 16) of 64 by 32, a coefficient is its own mirror and so has no imaginary part.
const TransformCase kTransforms[] = {
    {5,
     3,
     8.748333174572933,
     {{0, 0, {112, 0}},
      {1, 0, {-0.5, 4.10198503}},
      {2, 0, {-0.5, 38.02201624}},
      {3, 0, {-0.5, -38.02201624}},
      {4, 0, {-0.5, -4.10198503}},
      {0, 1, {-2, -8.660254038}},
      {1, 1, {-16.22995427, -7.326495711}},
      {2, 1, {-13.95347178, -3.38351237}},
      {3, 1, {-12.54652822, -0.9466146486}},
      {4, 1, {-10.27004573, 2.996368692}},
      {0, 2, {-2, 8.660254038}},
      {1, 2, {-10.27004573, -2.996368692}},
      {2, 2, {-12.54652822, 0.9466146486}},
      {3, 2, {-13.95347178, 3.38351237}},
      {4, 2, {-16.22995427, 7.326495711}}}},
    {64,
     32,
     9.501182081062336,
     {{0, 0, {16802, 0}},
      {1, 0, {36.3851683, 4.931422249}},
      {0, 1, {47.9199434, -20.45453923}},
      {3, 5, {-23.00669482, -54.61164881}},
      {63, 31, {17.82294972, 3.672846637}},
      {32, 16, {2, 0}},
      {17, 25, {-49.25883522, 15.11787902}},
      {21, 6, {179.8743917, -78.69201004}}}},
    {128,
     1024,
     9.489507401989941,
     {{0, 0, {1073028, 0}},
      {1, 0, {1444.117826, 35.45110278}},
      {0, 1, {-124.0460593, -0.3805697375}},
      {3, 5, {-41.72506354, -3.722142314}},
      {127, 1023, {-34.38352585, 0.9496273707}},
      {64, 512, {60, 0}},
      {17, 1017, {35.2250018, 14.71744563}},
      {42, 204, {4.356082808, -50.58457103}}}},
    // A single column is transformed down its rows alone.
    {1,
     3,
     9.128709291752768,
     {{0, 0, {22, 0}}, {0, 1, {-11, -3.464101615}}, {0, 2, {-11, 3.464101615}}}},
    {1,
     16,
     9.617692030835672,
     {{0, 0, {132, 0}}, {0, 1, {-2, 10.05467898}}, {0, 8, {-36, 0}}, {0, 15, {-2, -10.05467898}}}},
};

TEST_F(FourierOperator, TransformsImagesAsNumpyDoes)
{
    for (const TransformCase& test : kTransforms) {
        const api::Image image = Pattern(hxptGray8, test.width, test.height);
        const auto fft = Create<api::FFT>(u"HxFFT", image.Get());
        const api::Image polar = fft.Forward(hxfoPolar, hxicfTemporary, image);
        const api::Image magnitude = fft.Forward(hxfoMagnitude, hxicfTemporary, image);
        // Powers of two have a transform of their own in the complex form.
        const api::Image complex = fft.Forward(hxfoComplex, hxicfTemporary, image);
        // PixelAt gives bare numbers, so the colour class is what says that a pair means magnitude
        // and phase. The test stops here if it is another, since the comparisons below would mean
        // nothing.
        ASSERT_EQ(polar.ColorClass(), hxpcComplexPolar);
        EXPECT_EQ(polar.TypeCode(), hxptNone);
        EXPECT_EQ(magnitude.TypeCode(), hxptGrayFloat);

        // A phase in floats off by 2e-4, as fast approximations are, fails this.
        const double noise = 1e-5 * std::sqrt(test.width * test.height) * test.rms;
        for (const auto& [u, v, value] : test.coefficients) {
            // Magnitude and phase are joined into a complex number before comparing, so that
            // phases a whole turn apart count as equal and the phase of a tiny coefficient hardly
            // matters.
            const std::vector<double> pair = PixelAt(polar, u, v);
            EXPECT_NEAR(std::abs(std::polar(pair[0], pair[1]) - value), 0,
                        noise + 2e-6 * std::abs(value))
                << test.width << " x " << test.height << " at " << u << ", " << v;
            const std::vector<double> parts = PixelAt(complex, u, v);
            EXPECT_NEAR(std::abs(std::complex(parts[0], parts[1]) - value), 0,
                        noise + 2e-6 * std::abs(value))
                << test.width << " x " << test.height << " at " << u << ", " << v;
            // Moves the zero frequency to the middle, rounding half the side down: for a width of
            // 5, u = 0 lands at x = 2 and u = 3 wraps round to x = 0.
            const int x = (u + test.width / 2) % test.width;
            const int y = (v + test.height / 2) % test.height;
            EXPECT_NEAR(PixelAt(magnitude, x, y)[0], std::abs(value),
                        noise + 2e-6 * std::abs(value));
        }
    }
}

TEST_F(FourierOperator, TransformsAnImagePaddedWithRowsOfZerosAsItsDefiningSumInBothForms)
{
    constexpr int kWidth = 8;
    constexpr int kHeight = 8;
    const api::Image image =
        PaintImage(hxptGrayFloat, kWidth, kHeight, 1, [](const SamplePlace& at) {
            // Taking 8 away gives samples of both signs, from -8 to 8, above five rows of zeros.
            return at.y < 3 ? (at.x * 7 + at.y * 13 + at.x * at.y) % 17 - 8 : 0;
        });
    const auto fft = Create<api::FFT>(u"HxFFT", image.Get());
    const api::Image polar = fft.Forward(hxfoPolar, hxicfTemporary, image);
    const api::Image complex = fft.Forward(hxfoComplex, hxicfTemporary, image);
    ASSERT_EQ(complex.ColorClass(), hxpcComplex);
    for (int v = 0; v < kHeight; ++v) {
        for (int u = 0; u < kWidth; ++u) {
            std::complex<double> sum;
            // Only the three rows with samples are summed, as the zeros below add nothing. The
            // formula must stay the same as the one that painted the image.
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const double angle =
                        -2 * std::numbers::pi * (double(u * x) / kWidth + double(v * y) / kHeight);
                    sum += double((x * 7 + y * 13 + x * y) % 17 - 8) * std::polar(1.0, angle);
                }
            }
            const std::vector<double> pair = PixelAt(polar, u, v);
            EXPECT_NEAR(std::abs(std::polar(pair[0], pair[1]) - sum), 0, 1e-4) << u << ", " << v;
            const std::vector<double> parts = PixelAt(complex, u, v);
            EXPECT_NEAR(std::abs(std::complex(parts[0], parts[1]) - sum), 0, 1e-4);
        }
    }
}

TEST_F(FourierOperator, TransformsAndInvertsZeroPaddedCornersAsTheDefiningSum)
{
    // Rows and columns go eight at a time: these sizes leave groups of every kind part full,
    // and the samples of the corner leave rows of zeros below them, as a padded correlation has.
    // Corners of at most half of each side leave the second half of every row and column zero;
    // samples from `left` on leave zeros first and then samples in that half.
    struct PaddedCase {
        int width;
        int height;
        int dataWidth;
        int dataHeight;
        int left = 0;
    };
    // A data height of 11 is one group of eight rows and three over, 19 is two groups and three
    // over, and a side of 4 never fills a group. The case 64 by 32 with 32 by 16 fills exactly
    // half of each side; the last one puts its samples in columns 48 to 55, inside the second
    // half.
    const PaddedCase kCases[] = {{32, 8, 32, 5},   {64, 16, 40, 11}, {16, 64, 9, 64},
                                 {128, 4, 100, 4}, {8, 32, 8, 19},   {4, 16, 3, 9},
                                 {64, 32, 32, 16}, {32, 16, 5, 3},   {64, 16, 8, 11, 48}};
    const auto fft = Create<api::FFT>(u"HxFFT");
    for (const auto& [width, height, dataWidth, dataHeight, left] : kCases) {
        // Serves both the painted image and the sum below, so the two cannot drift apart.
        const auto sample = [&](int x, int y) {
            const bool inside = x >= left && x < left + dataWidth && y < dataHeight;
            return inside ? (x * 7 + y * 13 + x * y) % 17 - 8 : 0;
        };
        const api::Image image =
            PaintImage(hxptGrayFloat, width, height, 1,
                       [&](const SamplePlace& at) { return sample(at.x, at.y); });
        const api::Image complex = fft.Forward(hxfoComplex, hxicfTemporary, image);
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                std::complex<double> sum;
                for (int y = 0; y < dataHeight; ++y) {
                    for (int x = left; x < left + dataWidth; ++x) {
                        // Whole turns are dropped in integers before dividing, which changes no
                        // value but keeps the angle small and exact: for u = 63 and x = 55 at
                        // width 64, 3465 % 64 = 9, so the angle is 9/64 of a turn rather than more
                        // than 54 turns.
                        const double turns =
                            double(u * x % width) / width + double(v * y % height) / height;
                        sum +=
                            double(sample(x, y)) * std::polar(1.0, -2 * std::numbers::pi * turns);
                    }
                }
                const std::vector<double> parts = PixelAt(complex, u, v);
                // An assertion rather than an expectation, so that a broken size stops at its
                // first wrong coefficient instead of reporting thousands.
                ASSERT_NEAR(std::abs(std::complex(parts[0], parts[1]) - sum), 0, 1e-3)
                    << width << " x " << height << " at " << u << ", " << v;
            }
        }
        // The round trip also checks the scale: Inverse has to undo the factor width times height
        // that Forward leaves in.
        const api::Image back = NewImage(hxptGrayFloat, width, height);
        fft.Inverse(complex, back);
        EXPECT_TRUE(SameImage(back, image, 1e-4)) << width << " x " << height;
    }
}

TEST_F(FourierOperator, GivesComplexCoefficientsThatAreExactlyConjugateSymmetric)
{
    // So that the inverse of a product of two such spectra needs no symmetrising copy.
    const auto fft = Create<api::FFT>(u"HxFFT");
    for (const auto& [width, height] : {std::pair(16, 2), std::pair(4, 64), std::pair(32, 128)}) {
        const std::vector<float> parts = HXU::ToVector<float>(
            fft.Forward(hxfoComplex, hxicfTemporary, NoiseImage(hxptGrayFloat, width, height))
                .CreateDataAccess()
                .ReadAll());
        // Finds a coefficient in floats that lie row by row, two to a pixel: with a width of 16,
        // (3, 1) is pixel 19, at floats 38 and 39.
        const auto at = [&](int u, int v) {
            const std::size_t pixel = std::size_t(v * width + u);
            return std::pair(parts[2 * pixel], parts[2 * pixel + 1]);
        };
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                const auto [re, im] = at(u, v);
                // The modulo maps frequency 0 to itself. At 16 by 2 the mirror of (3, 1) is (13,
                // 1), while (0, 0) and (8, 1) are their own mirrors, so for these the last check
                // demands an imaginary part of exactly zero; 0 and -0 compare as equal.
                const auto [mirrorRe, mirrorIm] = at((width - u) % width, (height - v) % height);
                EXPECT_EQ(re, mirrorRe) << width << " x " << height << " at " << u << ", " << v;
                EXPECT_EQ(im, -mirrorIm) << width << " x " << height << " at " << u << ", " << v;
            }
        }
    }
}

TEST_F(FourierOperator, GivesTheMagnitudesOfEveryCoefficientWithTheZeroFrequencyInTheMiddle)
{
    // The columns past the middle come from the mirror rows: every pixel is checked.
    const auto fft = Create<api::FFT>(u"HxFFT");
    for (const auto& [width, height] : {std::pair(16, 2), std::pair(4, 64), std::pair(32, 8)}) {
        const api::Image image = NoiseImage(hxptGrayFloat, width, height);
        const std::vector<float> parts = HXU::ToVector<float>(
            fft.Forward(hxfoComplex, hxicfTemporary, image).CreateDataAccess().ReadAll());
        const std::vector<float> magnitudes = HXU::ToVector<float>(
            fft.Forward(hxfoMagnitude, hxicfTemporary, image).CreateDataAccess().ReadAll());
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                const std::size_t pixel = std::size_t(v * width + u);
                // At 16 by 2 the coefficient (3, 1) is shown at column (3 + 8) % 16 = 11 of row (1
                // + 1) % 2 = 0.
                const std::size_t shifted =
                    std::size_t((v + height / 2) % height * width + (u + width / 2) % width);
                // The comparison is exact: the magnitude must equal the length of the float pair
                // taken in doubles and rounded once. A length taken in floats could differ in its
                // last bit.
                EXPECT_EQ(magnitudes[shifted],
                          float(std::hypot(double(parts[2 * pixel]), double(parts[2 * pixel + 1]))))
                    << width << " x " << height << " at " << u << ", " << v;
            }
        }
    }
}

TEST_F(FourierOperator, TransformsAViewsAreaAndRefusesSeveralChannels)
{
    const auto fft = Create<api::FFT>(u"HxFFT");
    // Floats are transformed where they lie, other samples from a copy.
    for (const hxPixelTypeCode type : {hxptGray16, hxptGrayFloat}) {
        const api::Image image = NewImage(type, 9, 6);
        // The bounds include both ends: columns 2 to 6 and rows 1 to 3 make an area of 5 by 3 that
        // touches no edge of the 9 by 6 image. A transform that ignored the offset or the row
        // length of the whole image would read other samples.
        const auto area = [&] {
            return image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 2, 1, 6, 3);
        };
        // Index 6 of the fifteen samples is row 1, column 1 of the area, as each row has 5.
        area().WriteAll(HXU::MakeArray<double>({0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
        const api::Image polar = fft.Forward(hxfoPolar, 0, area());
        ASSERT_EQ(polar.Width(), 5);
        ASSERT_EQ(polar.Height(), 3);
        // One sample of 4 at (1, 1): F(u, v) = 4 exp(-2 pi i (u / 5 + v / 3)).
        const std::vector<double> pair = PixelAt(polar, 2, 1);
        EXPECT_FLOAT_EQ(pair[0], 4) << type;
        // The angle at (2, 1) is -(2/5 + 1/3) = -0.7333 turns. The remainder brings it to the
        // nearest equivalent, 0.2667 turns or about 1.6755, so the phase is expected between -pi
        // and pi.
        EXPECT_NEAR(
            pair[1],
            std::remainder(-2 * std::numbers::pi * (2.0 / 5 + 1.0 / 3), 2 * std::numbers::pi),
            1e-6);
    }
    const api::Image image = NewImage(hxptGray16, 9, 6);

    EXPECT_REPORTED(hxheWrongPixelType, fft.Forward(hxfoPolar, 0, NewImage(hxptRGB8, 4, 4)));
    EXPECT_REPORTED(E_INVALIDARG, fft.Forward(hxFFTOutput(3), 0, image));
}

TEST_F(FourierOperator, InvertsItsTransformIntoATargetOfTheSameSize)
{
    const api::Image image = Pattern(hxptGrayFloat, 64, 32);
    const auto fft = Create<api::FFT>(u"HxFFT", image.Get());
    const api::Image polar = fft.Forward(hxfoPolar, hxicfTemporary, image);

    const api::Image floats = NewImage(hxptGrayFloat, 64, 32);
    // Inverse hands back the very image it was given as target, not a new one.
    EXPECT_EQ(fft.Inverse(polar, floats), floats);
    EXPECT_TRUE(SameImage(floats, image, 1e-5));
    // Of any size, and from a view's area into another's, in floats and in bytes.
    for (const auto& [width, height] :
         {std::pair(64, 32), std::pair(4, 2), std::pair(6, 4), std::pair(1, 5), std::pair(1, 8)}) {
        // The image is larger than the area by two columns on the left, one on the right and one
        // row above and below. For 6 by 4 the area is columns 2 to 7 and rows 1 to 4 of an image
        // of 9 by 6.
        const api::Image big = Pattern(hxptGrayFloat, width + 3, height + 2);
        const auto area = [&](const api::Image& of) {
            return of.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 2, 1, width + 1,
                                       height);
        };
        const api::Image spectrum = fft.Forward(hxfoComplex, hxicfTemporary, area(big));
        // The pattern is made of whole numbers, so bytes can hold the result exactly, provided
        // that samples are rounded: an inverse of 6.99999 has to become 7, and cutting it to 6
        // would fail.
        for (const hxPixelTypeCode type : {hxptGrayFloat, hxptGray8}) {
            const api::Image back = NewImage(type, width + 3, height + 2);
            fft.Inverse(spectrum, area(back));
            EXPECT_TRUE(SameImage(area(back).CopyToImage(Variant(hxptGrayFloat), hxicfTemporary),
                                  area(big).CopyToImage(Variant(hxptGrayFloat), hxicfTemporary),
                                  1e-4))
                << width << " x " << height << ", type " << type;
        }
    }
    const api::Image bytes = NewImage(hxptGray8, 64, 32);
    fft.Inverse(polar, bytes.CreateDataAccess());
    EXPECT_TRUE(SameImage(bytes.ConvertedCopy(hxptGrayFloat, hxicfTemporary), image));

    // A target of 32 by 64 has as many pixels as the 64 by 32 spectrum, so comparing the totals
    // would not be enough to refuse it.
    EXPECT_REPORTED(hxheSizesDiffer, fft.Inverse(polar, NewImage(hxptGrayFloat, 32, 64)));
    EXPECT_REPORTED(hxheWrongPixelType, fft.Inverse(image, floats));
    EXPECT_REPORTED(hxheWrongPixelType, fft.Inverse(polar, NewImage(hxptRGB8, 64, 32)));
}

TEST_F(FourierOperator, InvertsAnyMagnitudesItIsGiven)
{
    const api::Image image = Pattern(hxptGrayFloat, 8, 4);
    const auto fft = Create<api::FFT>(u"HxFFT", image.Get());
    const api::Image polar = fft.Forward(hxfoPolar, hxicfTemporary, image);
    // Overwrites the coefficient at (0, 0) in place, through an access to that single pixel. Each
    // use replaces what the one before wrote.
    const auto setMean = [&](float magnitude, float phase) {
        polar.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 0, 0, 0, 0)
            .WriteAll(HXU::MakeArray<float>({magnitude, phase}));
    };
    // Read before the first overwrite, as the original pair is needed to build its equivalent.
    const std::vector<double> mean = PixelAt(polar, 0, 0);

    // A negative magnitude is the opposite phase.
    setMean(-float(mean[0]), float(mean[1] + std::numbers::pi));
    const api::Image floats = NewImage(hxptGrayFloat, 8, 4);
    fft.Inverse(polar, floats);
    EXPECT_TRUE(SameImage(floats, image, 1e-5));

    // Every sample depends on every coefficient.
    setMean(std::numeric_limits<float>::quiet_NaN(), 0);
    fft.Inverse(polar, floats);
    // The coefficient at (0, 0) goes into each sample, so one NaN there has to reach them all. The
    // target still holds the good image from the step before, and a sample that was not rewritten
    // would show as a number.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(std::isnan(PixelAt(floats, x, y)[0])) << x << ", " << y;
    }
}

TEST_F(FourierOperator, InvertsTheRealPartOfAComplexSpectrumWithoutSymmetry)
{
    // W H at u = 1 alone: the inverse is exp(2 pi i x / W), whose real part is cos(2 pi x / W).
    constexpr int kWidth = 8;
    constexpr int kHeight = 2;
    // Transforming a new image is a way to get a spectrum of the right form and size; the check
    // counts on its coefficients being zero before one is written.
    const api::Image spectrum = Create<api::FFT>(u"HxFFT").Forward(
        hxfoComplex, hxicfTemporary, NewImage(hxptGrayFloat, kWidth, kHeight));
    // Writes 16 at (1, 0) and leaves its mirror (7, 0) at zero. Divided by 8 * 2 in the inverse,
    // this gives a wave of height 1: 1 at x = 0, 0 at x = 2 and -1 at x = 4 in both rows.
    spectrum.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 1, 0, 1, 0)
        .WriteAll(HXU::MakeArray<float>({kWidth * kHeight, 0}));
    const api::Image floats = NewImage(hxptGrayFloat, kWidth, kHeight);
    Create<api::FFT>(u"HxFFT").Inverse(spectrum, floats);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_NEAR(PixelAt(floats, x, y)[0], std::cos(2 * std::numbers::pi * x / kWidth), 1e-6)
                << x << ", " << y;
        }
    }
}

TEST_F(FourierOperator, InvertsTheRealPartOfATransformOfNoiseWithOneCoefficientChanged)
{
    // W H added at (u, v) alone breaks the symmetry there: the real part of the inverse gains
    // cos(2 pi (u x / W + v y / H)).
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    const auto fft = Create<api::FFT>(u"HxFFT");
    const api::Image noise = NoiseImage(hxptGrayFloat, kWidth, kHeight);
    const std::vector<double> samples = Samples(noise);
    // The changed coefficients lie on both sides of the middle column, with mirrors at (11, 5),
    // (6, 7) and (1, 2). An inverse that read only the first half of each row and took the rest as
    // its mirror would add the wave twice for (5, 3) and not at all for (10, 1).
    for (const auto& [u, v] : {std::pair(5, 3), std::pair(10, 1), std::pair(15, 6)}) {
        // Made anew for each pair, since the change below is written into the spectrum itself.
        const api::Image spectrum = fft.Forward(hxfoComplex, hxicfTemporary, noise);
        const api::ImageData coefficient =
            spectrum.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, u, v, u, v);
        const std::vector<float> parts = HXU::ToVector<float>(coefficient.ReadAll());
        coefficient.WriteAll(HXU::MakeArray<float>({parts[0] + kWidth * kHeight, parts[1]}));
        const api::Image floats = NewImage(hxptGrayFloat, kWidth, kHeight);
        fft.Inverse(spectrum, floats);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // For (5, 3) the pixel (1, 1) lies at 5/16 + 3/8 = 0.6875 of a turn, so the wave
                // adds about -0.383 there.
                const double wave = std::cos(2 * std::numbers::pi *
                                             (double(u * x) / kWidth + double(v * y) / kHeight));
                EXPECT_NEAR(PixelAt(floats, x, y)[0], samples[std::size_t(y * kWidth + x)] + wave,
                            1e-3)
                    << u << ", " << v << " at " << x << ", " << y;
            }
        }
    }
}

/// Noise of whole numbers, repeated with the period of the image.
double Noise(int x, int y, int width, int height)
{
    // Adding the size after the first modulo brings negative coordinates into range: y = -3 at
    // height 32 becomes 29. The products are unsigned, so they wrap instead of overflowing, and
    // the shift keeps the top eight bits, a number from 0 to 255.
    const unsigned cell = unsigned((x % width + width) % width) * 7919u +
                          unsigned((y % height + height) % height) * 104729u;
    return double((cell * 2654435761u) >> 24);
}

TEST_F(FourierOperator, CorrelationPeaksAtTheShiftOfTheSecondImage)
{
    // Pixel (x, y) of the second image shows (x + 5, y - 3) of the first.
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    const api::Image first =
        PaintImage(hxptGrayFloat, kWidth, kHeight, 1,
                   [](const SamplePlace& at) { return Noise(at.x, at.y, kWidth, kHeight); });
    const api::Image second =
        PaintImage(hxptGrayFloat, kWidth, kHeight, 1, [](const SamplePlace& at) {
            return Noise(at.x + 5, at.y - 3, kWidth, kHeight);
        });

    // Late bound, as a library calls it: FA conj(FB), inverted into the first image and swapped.
    const api::Dispatch fft = engine.CreateObject(u"HxFFT", first.Get()).As<api::Dispatch>();
    const api::Image fa =
        fft.Call(u"Forward", {hxfoPolar, hxicfTemporary, first}).As<ComPtr<IHxImage>>();
    const api::Image fb =
        fft.Call(u"Forward", {hxfoPolar, hxicfTemporary, second}).As<ComPtr<IHxImage>>();
    std::vector<float> product = HXU::ToVector<float>(fa.CreateDataAccess().ReadAll());
    const std::vector<float> other = HXU::ToVector<float>(fb.CreateDataAccess().ReadAll());
    // In polar form the product with a conjugate multiplies the magnitudes and subtracts the
    // phases. The difference may lie beyond pi either way and is passed on as it is, so Inverse
    // has to accept such phases.
    for (std::size_t i = 0; i < product.size(); i += 2) {
        product[i] *= other[i];
        product[i + 1] -= other[i + 1];
    }
    fa.CreateDataAccess().WriteAll(HXU::MakeArray(product));
    // The correlation replaces the samples of the first image, so both transforms have to be taken
    // before this.
    fft.Call(u"Inverse", {fa, first});

    const std::vector<double> correlation = Samples(first);
    const auto peak = std::ranges::max_element(correlation) - correlation.begin();
    // The peak is at the shift (5, -3), which wraps round to (5, 29), index 29 * 64 + 5 = 1861.
    // Moving the origin to the middle gives column 32 + 5 = 37 and row (29 + 16) % 32 = 13, which
    // is 16 - 3.
    EXPECT_EQ((peak % kWidth + kWidth / 2) % kWidth, kWidth / 2 + 5);
    EXPECT_EQ((peak / kWidth + kHeight / 2) % kHeight, kHeight / 2 - 3);
}

TEST(FourierDeathTest, OnlyATransformLoadsTheKernelsWhichStartNoThread)
{
    // In this style the child process starts the test program afresh and runs only this test, so
    // libraries loaded by earlier tests do not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // RTLD_NOLOAD makes dlopen give a handle only for a library that is already in the process, so
    // asking does not load it.
    const auto isLoaded = [] {
        return dlopen((LibraryFolder() / "libhx_image_kernels.so").c_str(),
                      RTLD_LAZY | RTLD_NOLOAD) != nullptr ||
               dlopen("libopencv_core.so", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
    };
    const auto transform = [&] {
        const api::Image image = NewImage(hxptGray8, 8, 8);
        const auto fft = api::FFT::Create(u"HxImageLib.HxFFT");
        api::Operations2::Create(u"HxImageLib.HxOperations").Fill(3, image);
        // Asked after the operator has been created and an image filled, so neither of these may
        // load the kernels. The transform after it has to.
        const bool loadedBefore = isLoaded();
        fft.Forward(hxfoPolar, hxicfTemporary, NoiseImage(hxptGrayFloat, 512, 512));
        api::Enhance::Create(u"HxImageLib.HxEnhance").LowPass(1, 9, 100, image);
        // Nor does any kernel start a thread of its own.
        const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator());
        // Ends the child at once, without exit handlers or static destructors, and packs the three
        // conditions into the exit code that the parent checks.
        _exit(!loadedBefore && isLoaded() && threads == 1 ? 0 : 1);
    };
    EXPECT_EXIT(transform(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace hx::test
