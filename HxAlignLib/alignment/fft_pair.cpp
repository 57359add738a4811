#include "HxAlignLib/alignment/align_engine.h"
#include "HxAlignLib/alignment/kernels/log_polar.h"
#include "HxAlignLib/alignment/kernels/power_of_two.h"
#include "HxAlignLib/alignment/kernels/windows.h"
#include "HxAlignLib/alignment/resample_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hx::align {
namespace {

constexpr float kOuterRadius = 0.99f;
constexpr LONG kTurnFlags = hxicfTemporary;

bool IsPowerOfTwoSide(LONG side)
{
    return LargestPowerOfTwo(side, 0) == side;
}

/// The samples blended toward their mean by the window, into `target`; with `copy`, the samples
/// themselves as floats too, in the same pass.
template <class Sample>
void WindowTowardMean(const Plane<const Sample>& samples, const FloatImage& window,
                      const FloatPlane& target, const FloatPlane* copy)
{
    const float mean = SumOneByOne(samples, copy) / float(samples.Width() * samples.Height());
    ApplyWindow(samples, target, window, mean);
}

/// The square of the view's frame as floats, windowed toward its mean, in `target`.
void WindowSquare(const api::ImageData& view, const PixelArea& square, const FloatImage& window,
                  const FloatPlane& target, const FloatPlane* copy)
{
    WithGreySamples(view, square,
                    [&](const auto& samples) { WindowTowardMean(samples, window, target, copy); });
}

/// Whether the view is grey of 8 or 16 bits and the square is all of it: its samples, read for
/// the window, may be kept as floats for the correlation that finds its shift.
bool CopiedWithItsWindow(const api::ImageData& view, const PixelArea& square)
{
    const LONG type = view.Image().TypeCode();
    return (type == hxptGray8 || type == hxptGray16) && square.left == view.Left() &&
           square.top == view.Top() && square.Width() == view.Width() &&
           square.Height() == view.Height();
}

} // namespace

std::int32_t FftAlgorithm::AlignPair(const api::ImageData& reference, const api::ImageData& image,
                                     bool rotation, bool scaling, bool translation, std::int32_t)
{
    ClearResults();
    Require(bool(reference) && bool(image), E_POINTER);
    const LONG width = image.Width();
    const LONG height = image.Height();
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height) || reference.Width() != width ||
        reference.Height() != height) {
        return status::kBadArgument;
    }
    try {
        if ((rotation || scaling) && !FindRotationAndScale(reference, image, rotation, scaling))
            return status::kCancelled;
        const bool turned = (rotation || scaling) &&
                            (results_.angles.front() != 0.0f || results_.scales.front() != 1.0f);
        if (translation && !FindShift(reference, image, turned))
            return status::kCancelled;
    } catch (const Error&) {
        // The region library that finds the peaks may see the user's cancel first, and raise it.
        if (!context_.IsCancelled())
            throw;
        return status::kCancelled;
    }
    return 0;
}

api::Image FftAlgorithm::NamingSource()
{
    // Finding the source's first frame costs a look at the source: only kept images need it.
    return kept_.kinds && Owner() ? Owner()->GetParentImage() : nullptr;
}

void FftAlgorithm::ForgetFrames()
{
    // Frames may change between calculations: nothing made from them outlives one.
    if (lastGrid_)
        KeepGrid(lastGrid_->grid);
    lastGrid_.reset();
    referenceCopied_ = false;
    correlator_.ForgetSpectrum();
    gridCorrelator_.ForgetSpectrum();
}

api::Image FftAlgorithm::GridImage(int angles, int scales)
{
    const auto fits = std::ranges::find_if(spareGrids_, [&](const api::Image& grid) {
        return grid.Width() == angles && grid.Height() == scales;
    });
    if (fits == spareGrids_.end())
        return correlator_.WorkImage(angles, scales);
    const api::Image grid = *fits;
    spareGrids_.erase(fits);
    return grid;
}

void FftAlgorithm::KeepGrid(const api::Image& grid) noexcept
{
    constexpr std::size_t kSpareGrids = 2;
    if (spareGrids_.size() < kSpareGrids)
        spareGrids_.push_back(grid);
    else
        ToHResult([&] { grid.Close(); });
}

const api::Image& FftAlgorithm::TurnedFrame(const api::ImageData& view, const Placement& placement)
{
    const api::Image image = view.Image();
    const api::ImageData frame = AccessImageData(image, ViewMode::Read, view.Frame());
    // Grey of 8 or 16 bits is turned into floats of the same numbers, which the correlation then
    // reads in place rather than copying.
    const LONG sourceType = image.TypeCode();
    const LONG type =
        sourceType == hxptGray8 || sourceType == hxptGray16 ? LONG(hxptGrayFloat) : sourceType;
    if (!turned_ || turned_.Width() != frame.Width() || turned_.Height() != frame.Height() ||
        turned_.TypeCode() != type) {
        if (turned_)
            turned_.Close();
        turned_ =
            NewHostImage(context_.HostEngine(), frame.Width(), frame.Height(), type, kTurnFlags);
    }
    // The turn brings in nothing beyond the frame's edges, which as 0 would be an edge far below a
    // frame of a camera's offset that outweighs its picture; as the window's mean it is none, the
    // correlation leaving the means out.
    Placement turn = placement;
    if (type == hxptGrayFloat) {
        turn.outside = WithGreySamples(view, AreaOf(view), [](const auto& samples) {
            return SumInDouble(samples) / (double(samples.Width()) * double(samples.Height()));
        });
    }
    ResampleFrame(frame, AccessImageData(turned_, ViewMode::Write, 0), turn, std::nullopt);
    return turned_;
}

void FftAlgorithm::ReleaseWorkImages() noexcept
{
    if (turned_)
        ToHResult([&] { turned_.Close(); });
    turned_ = {};
    for (api::Image& image : spareGrids_)
        ToHResult([&] { image.Close(); });
    spareGrids_.clear();
    if (windowed_)
        ToHResult([&] { windowed_.Close(); });
    windowed_ = {};
    if (frameCopy_)
        ToHResult([&] { frameCopy_.Close(); });
    frameCopy_ = {};
}

const FloatImage& FftAlgorithm::RadialWindow(int size)
{
    // A window is kept for one size and both fractions, which a pattern search may change.
    const float inner = settings_.innerRadius;
    if (!radialWindow_ || radialWindow_->size != size || radialWindow_->inner != inner ||
        radialWindow_->outer != kOuterRadius) {
        radialWindow_.emplace(CachedWindow{size, inner, kOuterRadius,
                                           RadialWindowQuarter(size, inner, kOuterRadius)});
    }
    return radialWindow_->quarter;
}

api::Image FftAlgorithm::LogPolarSpectrum(const api::ImageData& view, const PixelArea& square,
                                          int angles, int scales, bool copyFrame)
{
    const int side = square.Width();
    if (!windowed_ || windowed_.Width() != side || windowed_.Height() != side)
        windowed_ = correlator_.WorkImage(side, side);
    std::optional<FloatPlane> copy;
    if (copyFrame) {
        if (!frameCopy_ || frameCopy_.Width() != side || frameCopy_.Height() != side)
            frameCopy_ = correlator_.WorkImage(side, side);
        copy = BlockRowsOf<float>(AccessImageData(frameCopy_, ViewMode::Write, 0));
    }
    WindowSquare(view, square, RadialWindow(side),
                 BlockRowsOf<float>(AccessImageData(windowed_, ViewMode::Write, 0)),
                 copy ? &*copy : nullptr);
    const api::Image spectrum =
        correlator_.Transform().Forward(hxfoMagnitude, kTurnFlags, Variant(windowed_));
    const api::ImageData magnitudes = AccessImageData(spectrum, ViewMode::Write, 0);
    SuppressCentre(BlockRowsOf<float>(magnitudes));
    if (!logPolar_ || !logPolar_->Fits(side, side, angles, scales))
        logPolar_.emplace(side, side, angles, scales);
    const api::Image result = GridImage(angles, scales);
    logPolar_->Sample(BlockRowsOf<const float>(magnitudes),
                      BlockRowsOf<float>(AccessImageData(result, ViewMode::Write, 0)));
    spectrum.Close();
    return result;
}

bool FftAlgorithm::FindRotationAndScale(const api::ImageData& reference,
                                        const api::ImageData& image, bool rotation, bool scaling)
{
    const LONG side = std::min(image.Width(), image.Height());
    const LONG left = image.Left() + (image.Width() - side) / 2;
    const LONG top = image.Top() + (image.Height() - side) / 2;
    const PixelArea square{left, top, left + side - 1, top + side - 1};
    const PixelArea firstSquare =
        square.Moved(reference.Left() - image.Left(), reference.Top() - image.Top());
    if (Cancelled(1))
        return false;
    const int angles = rotation ? settings_.angles : 32;
    const int scales = scaling ? settings_.scales : 32;
    const auto matches = [&](const CachedGrid& kept) {
        return kept.image.Raw() == reference.Image().Raw() && kept.frame == reference.Frame() &&
               kept.square.left == firstSquare.left && kept.square.top == firstSquare.top &&
               kept.square.right == firstSquare.right && kept.square.bottom == firstSquare.bottom &&
               kept.angles == angles && kept.scales == scales;
    };
    const bool gridKept = lastGrid_ && matches(*lastGrid_);
    // The first frame read for its window is kept as floats where it can be, which the shift's
    // correlation of a turned pair then reads in place rather than copying the frame again.
    referenceCopied_ = !gridKept && CopiedWithItsWindow(reference, firstSquare);
    const api::Image first =
        gridKept ? lastGrid_->grid
                 : LogPolarSpectrum(reference, firstSquare, angles, scales, referenceCopied_);
    const api::Image second = LogPolarSpectrum(image, square, angles, scales, false);
    lastGrid_.reset();
    if (Cancelled(2))
        return false;
    // The angle axis wraps round, so only the radius axis is ever padded.
    const CorrelationRequest request{
        .padY = settings_.padPair,
        .threshold = settings_.fixedPeakSearch ? 0.85 : settings_.peakThreshold,
        .filterPeaks = !settings_.fixedPeakSearch && settings_.peakFilter,
        .filterWidth = settings_.peakFilterWidth,
        .filterHeight = settings_.peakFilterHeight};
    const CorrelationPeaks peaks = gridCorrelator_.Correlate(
        AccessImageData(first, ViewMode::Read, 0), AccessImageData(second, ViewMode::Read, 0),
        request, NamingSource());
    gridsCorrelated_ = true;
    KeepGrid(first);
    lastGrid_ = CachedGrid{image.Image(), image.Frame(), square, angles, scales, second};
    if (Cancelled(3))
        return false;
    const double base = LogPolarBase(settings_.scales);
    for (std::size_t k = 0; k < peaks.shifts.size(); ++k) {
        if (rotation) {
            results_.angles.push_back(
                float(-std::numbers::pi * peaks.shifts[k].x / settings_.angles));
            results_.angleRanks.push_back(peaks.ranks[k]);
        }
        if (scaling) {
            results_.scales.push_back(float(1.0 / std::pow(base, peaks.shifts[k].y)));
            results_.scaleRanks.push_back(peaks.ranks[k]);
        }
    }
    if (results_.angles.empty())
        results_.angles = {0.0f}, results_.angleRanks = {1.0f};
    if (results_.scales.empty())
        results_.scales = {1.0f}, results_.scaleRanks = {1.0f};
    return true;
}

bool FftAlgorithm::FindShift(const api::ImageData& reference, const api::ImageData& image,
                             bool turned)
{
    if (Cancelled(4))
        return false;
    api::ImageData first = reference;
    api::ImageData second = image;
    if (turned && referenceCopied_)
        first = AccessImageData(frameCopy_, ViewMode::Read, 0);
    if (turned) {
        const PixelArea window = AreaOf(image);
        const Placement placement{results_.angles.front(), results_.scales.front(), {}};
        second = AccessImageData(TurnedFrame(image, placement), ViewMode::Read, 0, &window);
    }
    if (Cancelled(5))
        return false;
    const bool fixed = settings_.fixedPeakSearch;
    const CorrelationRequest request{.method = settings_.correlationMethod,
                                     .padX = settings_.padPair,
                                     .padY = settings_.padPair,
                                     .normaliseOverlap = settings_.normaliseOverlap,
                                     .threshold = fixed ? 0.85 : settings_.peakThreshold,
                                     .filterPeaks = !fixed && settings_.peakFilter,
                                     .filterWidth = settings_.peakFilterWidth,
                                     .filterHeight = settings_.peakFilterHeight,
                                     // Frames of a camera's offset and little contrast, 10,000
                                     // give or take 10, correlated to no shift. A padded pair's
                                     // correlation is normalised by its overlap, where a constant
                                     // would not stay one.
                                     .withoutMeans = !settings_.padPair};
    // The correlation goes into a new image, never into the caller's frame.
    CorrelationPeaks peaks = correlator_.Correlate(first, second, request, NamingSource());
    if (Cancelled(6))
        return false;
    correlationRange_ = {peaks.lowest, peaks.highest};
    results_.shifts = std::move(peaks.shifts);
    results_.shiftRanks = std::move(peaks.ranks);
    if (results_.shifts.empty())
        results_.shifts = {Shift{}}, results_.shiftRanks = {kRankOfNoPeak};
    SortShiftsByRank(results_.shifts, results_.shiftRanks);
    return true;
}

} // namespace hx::align
