#include "HxRegionLib/measures/engine/fourier_descriptor.h"

#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "platform/base/flags.h"

#include <numbers>

namespace hx::region {
namespace {

using std::numbers::pi;

/// Scaling gives the first harmonic the magnitude 1 / this.
constexpr double kScaleDivisor = 0.04;

/// The upper half of the coefficients turns backwards.
int Frequency(size_t index, size_t count)
{
    return static_cast<int>(index) - (index < count / 2 ? 0 : static_cast<int>(count));
}

/// Turns every coefficient but the constant one by `angleOf(frequency)`.
template <class AngleOf>
void ShiftPhases(std::span<Complex> c, AngleOf angleOf)
{
    for (size_t k = 1; k < c.size(); ++k)
        c[k] *= std::polar(1.0, angleOf(Frequency(k, c.size())));
}

/// The index of the strongest harmonic besides the first; 0 when there is none.
size_t SecondHarmonic(std::span<const Complex> c)
{
    size_t strongest = 0;
    double magnitude = 0;
    for (size_t k = 1; k < c.size(); ++k) {
        if (Frequency(k, c.size()) != 1 && std::abs(c[k]) > magnitude) {
            strongest = k;
            magnitude = std::abs(c[k]);
        }
    }
    return strongest;
}

double AmbiguityScore(std::span<const Complex> c)
{
    double score = 0;
    for (const Complex coefficient : c.subspan(1))
        score += std::abs(coefficient.real()) * coefficient.real();
    return score;
}

/// Turns the outline and moves its start until the two leading harmonics have the phase 0. Of the
/// several ways to do so it takes the one that scores highest.
void NormalizeRotation(std::span<Complex> c)
{
    const size_t second = SecondHarmonic(c);
    const int f = Frequency(second, c.size());
    const double firstPhase = std::arg(c[1]);
    const double secondPhase = std::arg(c[second]);
    ShiftPhases(c, [&](int frequency) {
        return ((frequency - f) * firstPhase + (1 - frequency) * secondPhase) / (f - 1);
    });

    const int ways = std::abs(f - 1);
    std::vector<Complex> candidate(c.begin(), c.end());
    for (int way = 1; way < ways; ++way) {
        ShiftPhases(candidate, [&](int frequency) { return 2 * pi * (frequency - 1) / ways; });
        if (AmbiguityScore(candidate) > AmbiguityScore(c))
            std::ranges::copy(candidate, c.begin());
    }
}

} // namespace

std::vector<Complex> SampleOutline(PointSpan outline, int32_t count, Scale pixelSize)
{
    const std::vector<CHxPointF> points =
        ResamplePolyline(outline, Closure::Closed, count, 0, pixelSize).points;
    if (std::ssize(points) != count)
        return {};
    std::vector<Complex> samples;
    samples.reserve(count);
    for (const CHxPointF point : points)
        samples.emplace_back(point.x, point.y);
    if (outline.size() > 2 && IsClockwise(PolygonSignedArea(outline)))
        std::ranges::reverse(samples);
    return samples;
}

void NormalizeDescriptor(std::span<Complex> coefficients, hxfdNormalizeFlags flags)
{
    if (HasAny(flags, hxfdNormalizeTranslation))
        coefficients[0] = 0;
    const double size = coefficients.size() < 2 ? 0 : std::abs(coefficients[1]);
    if (size == 0)
        return;
    if (HasAny(flags, hxfdNormalizeScale)) {
        for (Complex& coefficient : coefficients.subspan(1))
            coefficient /= kScaleDivisor * size;
    }
    if (HasAny(flags, hxfdNormalizeRotation))
        NormalizeRotation(coefficients);
}

void WriteDescriptor(std::span<const Complex> coefficients, hxfdOutputType type,
                     std::span<double> numbers)
{
    auto out = numbers.begin();
    for (const Complex c : coefficients) {
        if (type == hxfdMagnitudeOnly) {
            *out++ = std::abs(c);
        } else if (type == hxfdRealImaginary) {
            *out++ = c.real();
            *out++ = c.imag();
        } else if (type == hxfdPolar) {
            *out++ = std::abs(c);
            // The phase counts from the imaginary axis.
            *out++ = std::atan2(c.real(), c.imag()) * 180 / pi;
        }
    }
}

} // namespace hx::region
