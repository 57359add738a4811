/*
 * Weights a profile by sliding a kernel along it. The constructor settles the kernel, its hotspot
 * and the comparison factors; Apply then hands each profile to Convolve or to Correlate, depending
 * on the method. MaxWeight is worked out separately from the same members, so a change to the
 * formula of a weight has to be matched there, or thresholds and qualities lose their scale.
 */
#include "HxRegionLib/profiles/edges/weighting.h"

#include "HxRegionLib/profiles/profile_numerics.h"
#include "platform/base/flags.h"

#include <numbers>
#include <numeric>

namespace hx::region {
namespace {

using std::numbers::sqrt2;

constexpr int32_t kMostMatchLength = 1 << 24;

// The differences from the pattern at which a match fades, as shares of the range of the values.
constexpr double kSizeTolerance = 0.05;
constexpr double kOffsetTolerance = 0.1;

bool IsCorrelation(hxProfileEdgeFindingMethod method)
{
    // This leans on the order of the enumeration: a method placed after hxpefmMatchPattern counts
    // as correlating.
    return method >= hxpefmMatchPattern;
}

bool UsesTriangle(hxProfileEdgeFindingMethod method)
{
    return method == hxpefmCorrelatedPeaks || method == hxpefmCorrelatedValleys;
}

std::vector<double> KernelOf(const WeightingSettings& settings)
{
    const size_t length = settings.CheckedMatchLength();
    if (settings.method == hxpefmMatchPattern)
        return Resample(settings.pattern, std::max<size_t>(length, 2));
    if (UsesTriangle(settings.method)) {
        const double triangle[] = {0, settings.method == hxpefmCorrelatedPeaks ? 1.0 : -1.0, 0};
        // The triangle is 0 at both ends, so two values are added to the match length to make room
        // for them.
        return Resample(triangle, length + 2);
    }

    std::vector<double> kernel = Resample(settings.weights, length);
    // With a sum of 1 a weight stays in the units of the values. A sum that is 0 or negative is
    // left alone, which also avoids dividing by 0.
    if (const double sum = std::accumulate(kernel.begin(), kernel.end(), 0.0); sum > 0) {
        for (double& weight : kernel)
            weight /= sum;
    }
    return kernel;
}

/// The kernel in the middle of `length` values, with its end values repeated on either side.
std::vector<double> Widened(ProfileSpan kernel, size_t length)
{
    // An odd remainder goes to the right: 3 values widened to 6 get 1 in front and 2 behind. The
    // kernel must not be empty or longer than `length`.
    std::vector<double> wide((length - kernel.size()) / 2, kernel.front());
    wide.insert(wide.end(), kernel.begin(), kernel.end());
    wide.resize(length, kernel.back());
    return wide;
}

/// 1 for no difference, falling as a bell curve.
double Closeness(double difference, double tolerance, double factor)
{
    // A difference equal to the tolerance gives exp(-1), about 0.37, with a factor of 1, and about
    // 0.78 with a factor of 0.5.
    const double relative = difference / tolerance;
    return std::exp(-(relative * relative * (factor * factor)));
}

} // namespace

size_t WeightingSettings::CheckedMatchLength() const
{
    Require(matchLength <= kMostMatchLength, E_OUTOFMEMORY);
    return matchLength;
}

Hotspot::Hotspot(double percent, size_t kernelLength)
{
    // At 50 percent, 5 values give index 2 and fraction 0, and 6 values give index 2 and fraction
    // 0.5. An infinite position gets fraction 0, since infinity minus infinity would be NaN.
    const double position = double(kernelLength - 1) * percent / 100;
    index = Saturate(std::floor(position));
    fraction = std::isfinite(position) ? position - std::floor(position) : 0;
}

// Members are initialised in the order of their declaration, which matters here: the hotspot needs
// the finished kernel, and the background length needs the method.
EdgeWeighting::EdgeWeighting(const WeightingSettings& settings, ProfileRange range, Closure closure)
    : method_(settings.method),
      kernel_(KernelOf(settings)),
      hotspot_(settings.hotspot, kernel_.size()),
      backgroundLength_(UsesTriangle(method_) || IsDerivative() ? 0 : settings.backgroundLength),
      range_(range),
      closure_(closure),
      sizeWeighting_(settings.sizeWeighting / 100)
{
    if (method_ != hxpefmMatchPattern)
        return;
    if (HasAny(settings.flags, hxpewfPointsForSameSize))
        sameSizeFactor_ = sizeWeighting_;
    // At 50 percent both flags together give 0.5 twice, and the offset flag alone gives 1 / 1.5.
    // At 0 percent the size comparison stays out even if its flag is set.
    if (HasAny(settings.flags, hxpewfPointsForSameOffset))
        sameOffsetFactor_ = sameSizeFactor_ != 0 ? sameSizeFactor_ : 1 / (sizeWeighting_ + 1);
}

bool EdgeWeighting::IsDerivative() const
{
    return method_ == hxpefmRisingEdges || method_ == hxpefmFallingEdges;
}

double EdgeWeighting::MaxWeight() const
{
    const double span = range_.Span();
    if (IsCorrelation(method_)) {
        if (sameSizeFactor_ != 0)
            return 1;
        // This is SizeAdjusted for a correlation of 1 and a window deviation of span / sqrt2. At
        // 50 percent it is 1 / (0.25 * 1.414 + 1), about 0.74.
        return span == 0 ? 0 : 1 / (sizeWeighting_ * sizeWeighting_ * sqrt2 + 1);
    }
    const ProfileSummary kernel = Summarize(kernel_);
    // A step over the whole span makes a single difference, which counts most under the largest
    // kernel value.
    if (IsDerivative())
        return span * kernel.range.max;
    // Mean times size is the kernel's sum. Without its background a value can lie anywhere from
    // -span to span, hence the doubling.
    return kernel.mean * span * double(kernel_.size()) * (SubtractsBackground() ? 2 : 1);
}

std::vector<double> EdgeWeighting::Apply(ProfileSpan values) const
{
    std::vector<double> weights(values.size());
    if (values.size() < kernel_.size() + (IsDerivative() ? 1 : 0))
        return weights;
    if (IsCorrelation(method_))
        Correlate(values, weights);
    else
        Convolve(values, weights);
    return weights;
}

void EdgeWeighting::Convolve(ProfileSpan values, std::span<double> weights) const
{
    std::vector<double> flattened;
    ProfileRange limits = range_;
    if (SubtractsBackground()) {
        // Setting the lowest bit makes the length odd, so 10 becomes 11. `values` views
        // `flattened` from here on, which therefore has to live as long as the function.
        flattened = SubtractSmoothed(values, closure_, backgroundLength_ | 1);
        values = flattened;
        limits = {-range_.Span(), range_.Span()};
    }

    // One sample more at the start, for the first difference.
    const int64_t first = -ClampHotspot(hotspot_.index, values.size()) - 1;
    // For 10 values, a kernel of 5 and a hotspot of 2 this takes the samples -3 to 11.
    std::vector<double> terms =
        SampleWithBorder(values, closure_, first, values.size() + kernel_.size());
    // Working in place is possible because step i overwrites only terms[i], after reading it and
    // its successor. The last entry stays a raw sample, and no weight reaches it.
    for (size_t i = 0; i + 1 < terms.size(); ++i) {
        const double previous = terms[i];
        const double value = terms[i + 1];
        if (IsDerivative())
            terms[i] = method_ == hxpefmRisingEdges ? value - previous : previous - value;
        else
            terms[i] = method_ == hxpefmPeaks ? value - limits.min : limits.max - value;
    }
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = std::inner_product(kernel_.begin(), kernel_.end(), terms.begin() + i, 0.0);
}

void EdgeWeighting::Correlate(ProfileSpan values, std::span<double> weights) const
{
    // The window grows to the background length but not beyond the profile: a kernel of 7 with a
    // background of 21 on 15 values gives 15.
    const size_t length = std::max(kernel_.size(), std::min(values.size(), backgroundLength_));
    std::vector<double> kernel = Widened(kernel_, length);
    const double kernelMean = Summarize(kernel).mean;
    const double kernelDeviation = StandardDeviation(kernel, kernelMean);
    if (kernelDeviation == 0 || range_.Span() == 0)
        return;
    for (double& value : kernel)
        value = (value - kernelMean) / kernelDeviation;

    // The added half must equal the padding that Widened puts in front, or the weights shift along
    // the profile.
    const int64_t hotspot =
        ClampHotspot(hotspot_.index, values.size()) + int64_t(length - kernel_.size()) / 2;
    const std::vector<double> padded =
        SampleWithBorder(values, closure_, -hotspot, values.size() + length - 1);
    for (size_t i = 0; i < weights.size(); ++i) {
        const ProfileSpan window = ProfileSpan(padded).subspan(i, length);
        const double mean = Summarize(window).mean;
        const double deviation = StandardDeviation(window, mean);
        // A flat window has no correlation, and its weight stays 0.
        if (deviation == 0)
            continue;
        double product = 0;
        for (size_t j = 0; j < length; ++j)
            product += (window[j] - mean) * kernel[j];

        weights[i] = SizeAdjusted(product / double(length) / deviation, deviation, kernelDeviation);
        // The means are those of the unscaled pattern and window, so the pattern has to be in the
        // units of the values.
        if (sameOffsetFactor_ != 0) {
            weights[i] *=
                Closeness(mean - kernelMean, kOffsetTolerance * range_.Span(), sameOffsetFactor_);
        }
    }
}

/// Favours the windows with the kernel's contrast or, without that comparison, with much contrast.
double EdgeWeighting::SizeAdjusted(double correlation, double windowDeviation,
                                   double kernelDeviation) const
{
    const double span = range_.Span();
    // At 50 percent a deviation of span / 2 divides the correlation by 1.5, and one of span / 4
    // divides it by 2.
    if (sameSizeFactor_ == 0)
        return correlation / (sizeWeighting_ * sizeWeighting_ * span / windowDeviation + 1);
    return correlation * Closeness(windowDeviation - kernelDeviation, kSizeTolerance * span / sqrt2,
                                   sameSizeFactor_);
}

} // namespace hx::region
