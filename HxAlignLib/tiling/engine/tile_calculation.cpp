#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/tiling/engine/tile_engine.h"
#include "HxAlignLib/tiling/layout/pair_filter.h"
#include "common/values/arrays.h"
#include "interfaces/host/edges.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <type_traits>

namespace hx::tiling {
namespace {

using align::PixelArea;
using align::ViewMode;

constexpr LONG kStepsPerPair = 7;

/// Every s-th pair is measured: under global optimisation s is 1 / coverage, at most n div 5 and
/// at least 1, raised so that no more than about 50 pairs of each kind are measured.
std::int32_t MeasuringStep(std::int32_t tiles, const TileSettings& settings)
{
    if (!settings.globalOptimisation || !(settings.coverage > 0.0f))
        return 1;
    auto s =
        std::int32_t(std::max(1.0, std::min(1.0 / double(settings.coverage), double(tiles / 5))));
    if (tiles / s > 50)
        s = tiles / 50;
    return s;
}

PixelArea InView(const TileRect& strip, const api::ImageData& frame)
{
    return PixelArea{strip.left, strip.top, strip.right, strip.bottom}.Moved(frame.Left(),
                                                                             frame.Top());
}

/// Eight integers of 8 or 16 bits at a time as floats, which hold each exactly; the rest of the
/// row is left to the caller, from the sample returned on.
template <class Sample>
[[gnu::target("avx2")]] int EightToFloats(const Sample* in, float* out, int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const auto* at = reinterpret_cast<const __m128i*>(in + x);
        const __m256i wide = sizeof(Sample) == 1 ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(at))
                                                 : _mm256_cvtepu16_epi32(_mm_loadu_si128(at));
        _mm256_storeu_ps(out + x, _mm256_cvtepi32_ps(wide));
    }
    return x;
}

/// A row of grey samples as floats.
template <class Sample>
void RowToFloats(const Sample* in, float* out, int width)
{
    int x = 0;
    if constexpr (std::is_integral_v<Sample>) {
        static const bool hasAvx2 = __builtin_cpu_supports("avx2");
        if (hasAvx2)
            x = EightToFloats(in, out, width);
    }
    for (; x < width; ++x)
        out[x] = static_cast<float>(in[x]);
}

void Append(PairList& list, const align::Candidates& candidates)
{
    list.shifts.insert(list.shifts.end(), candidates.shifts.begin(), candidates.shifts.end());
    list.ranks.insert(list.ranks.end(), candidates.shiftRanks.begin(), candidates.shiftRanks.end());
}

} // namespace

/// One run of the calculation: the strips and limits of both passes, and the pairs measured.
class TileEngine::Measurement {
public:
    Measurement(TileEngine& engine, std::int32_t width, std::int32_t height);
    ~Measurement();
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    /// Whether the strips of a correlation are parts of the tiles.
    bool StripsFit() const;
    std::int32_t Run(PairLists& pairs);

private:
    struct Pass {
        PairAxis axis;
        /// How the strips of a pair of tiles of the first tile's size are cut, and those strips.
        StripRequest request;
        OverlapStrips strips;
        PassLimits limits;
    };

    /// The two tiles of a pair as they are correlated, and the strips cut from them.
    struct PairViews {
        api::ImageData first;
        api::ImageData second;
        OverlapStrips strips;
    };

    /// Takes the pattern matcher when the strips are to be searched as patterns, or turns the
    /// search into a correlation for narrow overlaps.
    void PrepareSearch();
    /// Measures the pairs of the pass; `blank` gets the cells of those whose measurement found
    /// nothing, which are left without a candidate.
    std::int32_t Measure(const Pass& pass, std::vector<PairList>& lists,
                         std::vector<std::int32_t>& blank);
    std::int32_t MeasurePair(const Pass& pass, std::int32_t cell, PairList& list,
                             bool& twoStripPairs);
    PairViews ViewsOfPair(const Pass& pass, std::int32_t first, std::int32_t second);
    std::int32_t Correlate(const api::ImageData& a, const api::ImageData& b, std::int32_t index,
                           PairList& list);
    void SearchPattern(const Pass& pass, const api::ImageData& a, const api::ImageData& b,
                       const TileRect& stripB, PairList& list);
    /// The strip as a float image, filtered as the prefilter says: the image that is correlated.
    /// That of a strip of grey integers or floats is the work image of the slot, the first or
    /// second strip of a pair, and stays open; that of any other strip is new.
    api::Image Prefiltered(const api::ImageData& strip, int slot);
    /// The strip's samples as floats in the slot's work image, where floats hold them as they
    /// are; null where they do not.
    api::Image CopiedToWorkImage(const api::ImageData& strip, int slot);

    TileEngine& engine_;
    const std::int32_t tiles_;
    const std::int32_t width_;
    const std::int32_t height_;
    const GridLayout grid_;
    const bool fft_;
    bool patterns_;
    Pass horizontal_;
    Pass vertical_;
    std::vector<std::int32_t> order_;
    std::int32_t step_ = 1;
    std::int32_t counter_ = -1;
    double maxRank_ = 0.0;
    api::Edges edges_;
    /// The float images that the strips of pair after pair are copied into: the host's copy of an
    /// image clears new memory before it overwrites it.
    api::Image work_[2];
};

TileEngine::Measurement::Measurement(TileEngine& engine, std::int32_t width, std::int32_t height)
    : engine_(engine),
      tiles_(engine.FrameCount()),
      width_(width),
      height_(height),
      grid_(engine.Grid()),
      fft_(engine.Method() == TilingMethod::Fft)
{
    const float overlapX = engine.Overlap(PairAxis::Horizontal);
    const float overlapY = engine.Overlap(PairAxis::Vertical);
    const TileSettings& settings = engine.Settings();
    // Overlaps of up to 50 pixels are correlated, however the pattern matcher was asked for.
    patterns_ = fft_ && settings.prefilter == kApodization && overlapX > 50.0f;
    // The pattern matcher pads what it is given; a correlation takes power-of-two sides alone.
    const bool powerOfTwo = !patterns_ || overlapX <= 128.0f;
    const bool correlates = engine.Current().NeedsPowerOfTwoWindow();
    const SearchRadii radii = SearchRadiiOf(overlapX, overlapY, settings.searchRadiusPercent);
    const auto request = [&](PairAxis axis, float overlap, bool power) {
        return StripRequest{width, height, axis, overlap, correlates, power, settings.stripMode};
    };
    const StripRequest across = request(PairAxis::Horizontal, overlapX, powerOfTwo);
    const StripRequest down =
        request(PairAxis::Vertical, overlapY, !patterns_ || (powerOfTwo && overlapY <= 128.0f));
    horizontal_ = {PairAxis::Horizontal,
                   across,
                   MakeOverlapStrips(across),
                   {PairAxis::Horizontal, MaxDeviation(overlapY, radii.y), overlapX, radii.x}};
    vertical_ = {PairAxis::Vertical,
                 down,
                 MakeOverlapStrips(down),
                 {PairAxis::Vertical, MaxDeviation(overlapX, radii.x), overlapY, radii.y}};
    horizontal_.limits.stripSize = horizontal_.strips.size;
    vertical_.limits.stripSize = vertical_.strips.size;
}

TileEngine::Measurement::~Measurement()
{
    for (const api::Image& work : work_) {
        if (work)
            ToHResult([&] { work.Close(); });
    }
}

bool TileEngine::Measurement::StripsFit() const
{
    return !fft_ || (StripsFitTile(horizontal_.strips, width_, height_) &&
                     StripsFitTile(vertical_.strips, width_, height_));
}

std::int32_t TileEngine::Measurement::Run(PairLists& pairs)
{
    align::OperatorContext& context = engine_.Context();
    ScopeExit reset([&] { context.ResetProgress(); });
    order_ = engine_.GridOrder();
    step_ = MeasuringStep(tiles_, engine_.Settings());
    const std::int32_t s = step_;
    context.StartProgress((s - grid_.columns + tiles_ - 1) / s + (s - grid_.rows + tiles_ - 1) / s,
                          kStepsPerPair, align::kTextCalculating);
    PrepareSearch();
    const TileSettings& settings = engine_.Settings();
    const bool global = settings.globalOptimisation;
    const float threshold = settings.thresholdLimit;
    std::vector<std::int32_t> blankAcross;
    std::vector<std::int32_t> blankDown;
    if (const std::int32_t code = Measure(horizontal_, pairs.horizontal, blankAcross))
        return code;
    if (RankStagesRun(horizontal_.limits.radius, threshold, global)) {
        RankHorizontalPairs(pairs.horizontal,
                            {maxRank_, threshold, global, horizontal_.limits.overlap});
    }
    maxRank_ = 0.0;
    if (const std::int32_t code = Measure(vertical_, pairs.vertical, blankDown))
        return code;
    if (RankStagesRun(vertical_.limits.radius, threshold, global)) {
        RankVerticalPairs(pairs.vertical, grid_.columns, grid_.rows,
                          {maxRank_, threshold, global, vertical_.limits.overlap});
    }
    // A pair that found nothing, and that no rank stage gave the others' mean, overlaps as
    // expected: the shift of its strips' blank correlation would lay its tiles a whole strip over
    // each other. It keeps its rank of 0, and so counts only where no measured pair reaches.
    const auto overlapAsExpected = [](const Pass& pass, std::vector<PairList>& lists,
                                      const std::vector<std::int32_t>& blank) {
        for (const std::int32_t cell : blank) {
            PairList& list = lists[std::size_t(cell)];
            if (list.shifts.empty())
                list = {{ExpectedShift(pass.axis, pass.limits.overlap)}, {0.0f}};
        }
    };
    overlapAsExpected(horizontal_, pairs.horizontal, blankAcross);
    overlapAsExpected(vertical_, pairs.vertical, blankDown);
    FillEmptyPairs(pairs);
    engine_.Current().EndSequence();
    return 0;
}

void TileEngine::Measurement::PrepareSearch()
{
    if (!fft_ || engine_.Settings().prefilter != kApodization)
        return;
    const api::AlignAlgFFT search = engine_.PatternMatcher().CorrelationMethodFFT();
    if (!patterns_) {
        // For good: the next calculation correlates as well.
        engine_.settings_.prefilter = kLaplace3;
        return;
    }
    std::int16_t method = 0;
    engine_.Current().GetParameter(align::FftSettings::kCorrelationMethod, &method);
    search.SetCorrelationMethod(method == 1 ? hxCorrelationFFTFull : hxCorrelationFFTPhase);
}

std::int32_t TileEngine::Measurement::Measure(const Pass& pass, std::vector<PairList>& lists,
                                              std::vector<std::int32_t>& blank)
{
    const bool horizontal = pass.axis == PairAxis::Horizontal;
    std::vector<std::int32_t> cells;
    for (std::int32_t c = 0; c < tiles_; ++c) {
        if (horizontal ? c % grid_.columns != grid_.columns - 1 : c < tiles_ - grid_.columns)
            cells.push_back(c);
    }
    for (std::size_t j = 0; j < cells.size(); j += std::size_t(step_)) {
        ++counter_;
        PairList& list = lists[std::size_t(cells[j])];
        bool twoStripPairs = pass.strips.split;
        if (const std::int32_t code = MeasurePair(pass, cells[j], list, twoStripPairs))
            return code;
        if (!fft_)
            continue;
        if (FoundNothing(list)) {
            // Its shifts would count among the measured ones in a mean.
            list = {};
            blank.push_back(cells[j]);
            continue;
        }
        FilterPairCandidates(list, pass.limits, twoStripPairs, maxRank_);
    }
    return 0;
}

TileEngine::Measurement::PairViews
TileEngine::Measurement::ViewsOfPair(const Pass& pass, std::int32_t first, std::int32_t second)
{
    // A tile shorter along the edge than the first tile, as those of a scan's last row or column
    // are, would lend the strip its copy's black beyond its pixels, an edge that two such
    // neighbours match at no shift along it: the pair is measured on the band that both hold.
    PairViews pair{engine_.GetFrame(order_[std::size_t(first)], true, true),
                   engine_.GetFrame(order_[std::size_t(second)], true, true), pass.strips};
    if (!pair.first || !pair.second)
        return pair;
    const bool horizontal = pass.axis == PairAxis::Horizontal;
    const auto along = [&](const api::ImageData& view) {
        return horizontal ? view.Height() : view.Width();
    };
    const std::int32_t common = horizontal ? height_ : width_;
    const std::int32_t shared = std::min({along(pair.first), along(pair.second), common});
    if (shared < common) {
        StripRequest request = pass.request;
        (horizontal ? request.tileHeight : request.tileWidth) = shared;
        pair.strips = MakeOverlapStrips(request);
    }
    const std::vector<TileRect>& strips = pair.strips.strips;
    const LONG type = engine_.CompatibleType();
    bool fit = shared > 0 && pair.first.PixelType().TypeCode() == type &&
               pair.second.PixelType().TypeCode() == type;
    for (std::size_t k = 0; fit && k < strips.size(); ++k) {
        const api::ImageData& view = k % 2 == 0 ? pair.first : pair.second;
        const TileRect& r = strips[k];
        fit = r.right < view.Width() && r.bottom < view.Height();
    }
    if (fit)
        return pair;
    // A tile narrower across the edge than its strip is measured on its copy in the first tile's
    // size.
    return {engine_.GetFrame(order_[std::size_t(first)], true, false),
            engine_.GetFrame(order_[std::size_t(second)], true, false), pass.strips};
}

std::int32_t TileEngine::Measurement::MeasurePair(const Pass& pass, std::int32_t cell,
                                                  PairList& list, bool& twoStripPairs)
{
    const bool horizontal = pass.axis == PairAxis::Horizontal;
    const std::int32_t partner = horizontal ? cell + 1 : cell + grid_.columns;
    const std::int32_t index = horizontal ? cell : cell + tiles_;
    if (!fft_) {
        for (std::size_t k = 0; k + 1 < pass.strips.strips.size(); k += 2) {
            const api::ImageData first = engine_.GetFrame(order_[std::size_t(cell)], true, false);
            const api::ImageData second =
                engine_.GetFrame(order_[std::size_t(partner)], true, false);
            if (first && second) {
                engine_.Current().AlignPair(nullptr, nullptr, false, false, true, index);
                Append(list, engine_.Current().Results());
            }
            if (engine_.Context().StepProgress(counter_, -1))
                return align::status::kCancelled;
        }
        return 0;
    }
    const PairViews pair = ViewsOfPair(pass, cell, partner);
    twoStripPairs = pair.strips.split;
    const std::vector<TileRect>& strips = pair.strips.strips;
    for (std::size_t k = 0; k + 1 < strips.size(); k += 2) {
        if (pair.first && pair.second) {
            const PixelArea areaA = InView(strips[k], pair.first);
            const PixelArea areaB = InView(strips[k + 1], pair.second);
            const api::ImageData a = align::ViewOfSameFrame(pair.first, ViewMode::Read, &areaA);
            const api::ImageData b = align::ViewOfSameFrame(pair.second, ViewMode::Read, &areaB);
            if (patterns_)
                SearchPattern(pass, a, b, strips[k + 1], list);
            else if (const std::int32_t code = Correlate(a, b, index, list))
                return code;
        }
        if (engine_.Context().StepProgress(counter_, -1))
            return align::status::kCancelled;
    }
    return 0;
}

std::int32_t TileEngine::Measurement::Correlate(const api::ImageData& a, const api::ImageData& b,
                                                std::int32_t index, PairList& list)
{
    const api::Image first = Prefiltered(a, 0);
    const api::Image second = Prefiltered(b, 1);
    ScopeExit close([&] {
        for (const api::Image& image : {first, second}) {
            if (image && image.Raw() != work_[0].Raw() && image.Raw() != work_[1].Raw())
                image.Close();
        }
    });
    Require(first && second, E_POINTER);
    align::AlignAlgorithm& aligner = engine_.Current();
    // Every pair's strips are new images: nothing of one pair serves the next.
    aligner.BeginSequence();
    const std::int32_t code = aligner.AlignPair(align::AccessImageData(first, ViewMode::Read, 0),
                                                align::AccessImageData(second, ViewMode::Read, 0),
                                                false, false, true, index);
    if (code != 0)
        return code;
    Append(list, aligner.Results());
    return 0;
}

void TileEngine::Measurement::SearchPattern(const Pass& pass, const api::ImageData& a,
                                            const api::ImageData& b, const TileRect& stripB,
                                            PairList& list)
{
    Variant ranks;
    const Variant values =
        engine_.PatternMatcher().FindPattern(Variant(a), 1, 0.0, Variant(b), &ranks);
    const std::vector<double> rankValues = HXU::ToVector<double>(ranks);
    const std::vector<double> position = HXU::ToVector<double>(values);
    if (rankValues.empty() || position.size() < 2)
        return;
    const double px = position[0];
    const double py = position[1];
    const std::int32_t w = pass.strips.size;
    std::int32_t sx = Truncate(double(stripB.Width() / 2) - (px - stripB.left));
    // A peak that wrapped round the strip's edge.
    if (pass.axis == PairAxis::Horizontal && sx < 0 && std::fabs(px - w) < double(w / 20))
        sx += w;
    const std::int32_t sy = Truncate(double(stripB.Height() / 2) - (py - stripB.top));
    list.shifts.push_back({sx, sy});
    list.ranks.push_back(float(rankValues.front()));
}

api::Image TileEngine::Measurement::CopiedToWorkImage(const api::ImageData& strip, int slot)
{
    const LONG type = strip.Image().TypeCode();
    if (type != hxptGray8 && type != hxptGray16 && type != hxptGrayFloat)
        return nullptr;
    const LONG width = strip.Width();
    const LONG height = strip.Height();
    api::Image& work = work_[slot];
    if (work && (work.Width() != width || work.Height() != height)) {
        work.Close();
        work = nullptr;
    }
    if (!work) {
        work = align::NewHostImage(engine_.Context().HostEngine(), width, height, hxptGrayFloat,
                                   hxicfTemporary);
    }
    const align::FloatPlane target =
        align::BlockRowsOf<float>(align::AccessImageData(work, ViewMode::Write, 0));
    // Floats hold integers of 16 bits exactly, as the host's conversion gives them.
    align::WithGreySamples(strip, align::AreaOf(strip), [&](const auto& samples) {
        for (int y = 0; y < samples.Height(); ++y)
            RowToFloats(samples.Row(y), target.Row(y), samples.Width());
    });
    return work;
}

api::Image TileEngine::Measurement::Prefiltered(const api::ImageData& strip, int slot)
{
    api::Image work = CopiedToWorkImage(strip, slot);
    if (!work)
        work = align::ConvertImageData(strip, hxptGrayFloat);
    const std::int32_t filter = engine_.Settings().prefilter;
    if (!work || filter < kSobel || filter > kVariance5)
        return work;
    if (!edges_) {
        edges_ = engine_.Context().HostEngine().CreateObject(u"HxEdges").TryAs<api::Edges>();
        Require(bool(edges_), E_POINTER);
    }
    const Variant image(work);
    switch (filter) {
    case kSobel:
        edges_.Sobel(image);
        break;
    case kLaplace3:
        edges_.Laplace(1, 3, 100.0, image);
        break;
    case kLaplace5:
        edges_.Laplace(1, 5, 100.0, image);
        break;
    case kVariance3:
        edges_.LocalVariance(3, 3, image);
        break;
    default:
        edges_.LocalVariance(5, 5, image);
        break;
    }
    return work;
}

std::int32_t TileEngine::CalculateTiling()
{
    if (!layout_.NeedsCalculation())
        return 0;
    const std::int32_t tiles = FrameCount();
    if (tiles < 2)
        return align::kTooFewFrames;
    const GridLayout& grid = layout_.Grid();
    // Two negative sides multiply to the count as well, but make no grid to walk.
    if (grid.columns < 1 || grid.rows < 1 || std::int64_t{grid.columns} * grid.rows != tiles)
        return align::kTilesDoNotFillGrid;
    const api::ImageData first = GetFirstFrame();
    Require(bool(first), E_POINTER);
    Measurement measurement(*this, first.Width(), first.Height());
    if (!measurement.StripsFit()) {
        const float overlapX = Overlap(PairAxis::Horizontal);
        const float overlapY = Overlap(PairAxis::Vertical);
        if (!(overlapX >= 1.0f && overlapY >= 1.0f)) {
            Throw(E_INVALIDARG, fmt::format("Neighbours overlapping by {} x {} pixels leave no "
                                            "strips to correlate.",
                                            overlapX, overlapY));
        }
        Throw(E_INVALIDARG,
              fmt::format("Tiles of {} x {} pixels cannot hold the strips in which neighbours "
                          "overlapping by {} x {} pixels are correlated.",
                          first.Width(), first.Height(), Overlap(PairAxis::Horizontal),
                          Overlap(PairAxis::Vertical)));
    }
    TileLayout::Calculation run = layout_.BeginCalculation(tiles);
    if (const std::int32_t code = measurement.Run(run.Pairs()))
        return code;
    Require(run.Complete(first.Width(), first.Height()), E_FAIL);
    return 0;
}

} // namespace hx::tiling
