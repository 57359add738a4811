/*
 * Finds a pattern in a frame by correlating two float images of one working size and turning the
 * peaks into positions, angles, scales and ranks. Locate leads the way: it picks the areas, has
 * Prepare make each one mean-free, windowed and padded, hands both to the engine's current
 * algorithm, and lets FillRecords map the results back to frame coordinates. The searched frame's
 * work images and window stay in frameWork_ for the next call. A kept pattern also stays prepared,
 * together with its transform in the FFT aligner, until a reset, a turned or a scaled search drops
 * both.
 */
#include "HxAlignLib/patternmatching/pattern_search.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/alignment/kernels/windows.h"
#include "HxAlignLib/module/messages.h"
#include "interfaces/host/operations.h"
#include "platform/base/scope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hx::align {
namespace {

constexpr LONG kWorkImageFlags = hxicfTemporary;
// The window gets two bounds, 1 - apodizationBand and this one. The default band of 0.15 makes
// them 0.85 and 0.99.
constexpr float kOuterFraction = 0.99f;

void CopyRows(const api::ImageData& from, const api::ImageData& to, LONG width, LONG height, LONG x,
              LONG y)
{
    // Rows are copied one at a time because each image gives its own row addresses. Both images
    // must hold floats, and x + width and y + height must fit the target, as nothing is checked
    // here.
    const std::size_t bytes = std::size_t(width) * sizeof(float);
    for (LONG row = 0; row < height; ++row) {
        auto* target = static_cast<float*>(to.RowPointer(y + row, hxdaWrite));
        std::memcpy(target + x, from.RowPointer(row, hxdaRead), bytes);
    }
}

/// Whether some two samples of the plane differ; a NaN differs from everything.
bool Varies(const FloatPlane& samples)
{
    // Comparing with the first sample is enough: if none differs from it, no two differ. The plane
    // needs at least one sample.
    const float first = samples.Row(0)[0];
    for (int y = 0; y < samples.Height(); ++y) {
        const float* row = samples.Row(y);
        for (int x = 0; x < samples.Width(); ++x) {
            if (!(row[x] == first))
                return true;
        }
    }
    return false;
}

bool SameArea(const PixelArea& a, const PixelArea& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

PatternSearch::~PatternSearch()
{
    // The closing goes through ToHResult because an exception that leaves a destructor ends the
    // program.
    ToHResult([&] { ResetSearchPattern(false); });
    frameWork_.Close();
}

// The image and the transform that the aligner keeps of it belong together, so both go at once.
// keep_ is untouched: a later search without turn or scale prepares the pattern again and keeps
// it.
void PatternSearch::DropPrepared()
{
    if (prepared_)
        prepared_->input.image.Close();
    prepared_.reset();
    engine_.Fft().KeepSecondTransform(false);
}

void PatternSearch::ResetSearchPattern(bool keep)
{
    DropPrepared();
    if (stored_)
        stored_.Close();
    stored_ = nullptr;
    keep_ = keep;
}

// The image is handed over: the next reset, or the destructor, closes it. The reset comes first
// because it would otherwise clear the new image and keep_ again.
void PatternSearch::StoreSearchPattern(api::Image pattern)
{
    ResetSearchPattern(false);
    stored_ = std::move(pattern);
    keep_ = true;
}

// Works on the image in place: Prepare reads the same image afterwards and takes no result from
// here.
void PatternSearch::SubtractConstant(const api::Image& image, float value) const
{
    const auto operations =
        engine_.Context().HostEngine().CreateObject(u"HxOperations").As<api::Operations2>();
    Require(bool(operations), E_POINTER);
    operations.Subtract(double(value), Variant(image));
}

void PatternSearch::WorkImages::Close() noexcept
{
    // Each image is closed on its own, so a failure with the copy still lets the block be closed.
    // The cached window stays, as it depends on sizes and not on these images.
    for (api::Image* image : {&copy, &block}) {
        if (*image)
            ToHResult([&] { image->Close(); });
        *image = nullptr;
    }
}

// An image of the right size comes back with its old samples still in it, so the caller must
// overwrite them or rely on them knowingly, as Prepare does with the block's black border.
api::Image& PatternSearch::WorkImage(api::Image& work, LONG width, LONG height) const
{
    if (work && work.Width() == width && work.Height() == height)
        return work;
    if (work)
        work.Close();
    work =
        NewHostImage(engine_.Context().HostEngine(), width, height, hxptGrayFloat, kWorkImageFlags);
    return work;
}

const FloatImage& PatternSearch::Window(std::optional<CachedWindow>& window, LONG width,
                                        LONG height) const
{
    const float inner = 1.0f - apodizationBand;
    // A changed apodizationBand alters the inner bound, so it renews the window just as a new size
    // does. The reference returned holds until the next renewal of the same cache.
    if (!window || window->width != width || window->height != height || window->inner != inner) {
        window.emplace(
            CachedWindow{width, height, inner,
                         RectangularWindowQuarter(int(width), int(height), inner, kOuterFraction)});
    }
    return window->quarter;
}

CorrelationInput PatternSearch::PrepareCorrelationInput(const api::ImageData& view,
                                                        const PixelArea& area, LONG width,
                                                        LONG height, bool apodise, bool centred)
{
    WorkImages fresh;
    const CorrelationInput input = Prepare(view, area, width, height, apodise, centred, fresh);
    // With a block made, the copy was only a step on the way and is closed. Without one, the copy
    // itself is the result and must stay open for the caller.
    if (fresh.block)
        fresh.copy.Close();
    return input;
}

CorrelationInput PatternSearch::Prepare(const api::ImageData& view, const PixelArea& area,
                                        LONG width, LONG height, bool apodise, bool centred,
                                        WorkImages& work)
{
    const LONG w = area.Width();
    const LONG h = area.Height();
    const api::Image copy = WorkImage(work.copy, w, h);
    const FloatPlane target = RowsOf<float>(AccessImageData(copy, ViewMode::Write, 0));
    // One pass sums the samples and writes them as floats into the copy, which Varies then reads.
    const float sum = WithGreySamples(
        view, area, [&](const auto& samples) { return SumOneByOne(samples, &target); });
    // This must be settled before the next steps: the mean of a constant area may leave a rounding
    // residue, which the window would turn into varying samples. A NaN or an infinity shows in the
    // sum.
    const bool correlates = std::isfinite(sum) && Varies(target);
    // Samples 1, 2, 3 and 6 sum to 12, so 3 is taken off and -2, -1, 0 and 3 remain.
    SubtractConstant(copy, sum / float(w * h));
    // The mean has to be gone by now: fading towards zero is then fading towards the average, and
    // the area's border makes no step against the zero padding.
    if (apodise)
        ApplyWindow(RowsOf<float>(AccessImageData(copy, ViewMode::Write, 0)),
                    Window(work.window, w, h), 0.0f);
    if (w >= width && h >= height)
        return {copy, 0, 0, correlates};
    // An area 300 wide in a block of 512 starts at column (512 - 300) / 2 = 106 and ends at 405.
    const LONG x = centred ? (width - w) / 2 : 0;
    const LONG y = centred ? (height - h) / 2 : 0;
    // A block is black but where the area was written, which only the same place may take.
    const PixelArea placed{x, y, x + w - 1, y + h - 1};
    if (work.block && (work.block.Width() != width || work.block.Height() != height ||
                       !SameArea(work.placed, placed))) {
        // WorkImage would hand back a block of the same size with samples of the former place
        // around the new ones. Clearing the reference forces a new block.
        work.block.Close();
        work.block = nullptr;
    }
    const api::Image block = WorkImage(work.block, width, height);
    work.placed = placed;
    CopyRows(AccessImageData(copy, ViewMode::Read, 0), AccessImageData(block, ViewMode::Write, 0),
             w, h, x, y);
    return {block, x, y, correlates};
}

// Cuts the area's rectangle, where it lay in the padded block, out of the last kept image and
// appends it. With nothing kept there is nothing to cut.
void PatternSearch::KeepCut(const CorrelationInput& search, const PixelArea& area)
{
    KeptImages& kept = engine_.Fft().Kept();
    if (kept.images.empty())
        return;
    const PixelArea cut{search.x, search.y, search.x + area.Width() - 1,
                        search.y + area.Height() - 1};
    const api::Image clipped = AccessImageData(kept.images.back(), ViewMode::Read, 0, &cut)
                                   .CopyToImage(Variant(LONG(hxptGrayFloat)), kWorkImageFlags);
    clipped.SetName(ResultImageName(engine_.GetParentImage(), kSuffixClipped));
    kept.images.push_back(clipped);
}

std::int32_t PatternSearch::Locate(const api::ImageData& search, const api::ImageData& pattern,
                                   std::span<PatternMatch> records, LONG& count, bool several,
                                   bool keepCut)
{
    // The presets are written before anything can fail, so the records are defined on every way
    // out.
    std::fill(records.begin(), records.end(), PatternMatch{});
    AlignAlgorithm& algorithm = engine_.Current();
    const bool rotation = engine_.doRotation && algorithm.SupportsRotation();
    const bool scaling = engine_.doScaling && algorithm.SupportsScaling();
    const bool translation = engine_.doTranslation && algorithm.SupportsTranslation();
    engine_.ResetToOnePair();

    Require(bool(search) && bool(pattern), E_POINTER);
    SearchAreas areas;
    Check(PrepareSearchAreas(AreaOf(search), AreaOf(pattern), areas));
    if (several) {
        // The sides are inclusive differences, one less than the width: a pattern 100 wide gives
        // 0.3 * 99 = 29.7, cut to 29.
        const auto fraction = [](LONG side) { return std::int16_t(LONG(0.3 * double(side))); };
        const std::int16_t width = fraction(areas.pattern.right - areas.pattern.left);
        const std::int16_t height = fraction(areas.pattern.bottom - areas.pattern.top);
        algorithm.SetParameter(FftSettings::kPeakFilterWidth, &width);
        algorithm.SetParameter(FftSettings::kPeakFilterHeight, &height);
    }

    // A turned or scaled pattern is made anew from the pattern for every frame.
    const bool reuse = keep_ && !rotation && !scaling;
    // A prepared pattern fits one working size only. With areas up to 256 wide it was padded to
    // 256; a later frame 300 wide needs 512, and while the pattern is kept that is refused until a
    // reset. A turned or scaled search drops it instead.
    if (prepared_ &&
        (!reuse || prepared_->width != areas.width || prepared_->height != areas.height)) {
        if (reuse)
            return status::kBadArgument;
        DropPrepared();
    }
    const CorrelationInput searchInput =
        Prepare(search, areas.search, areas.width, areas.height, doApodization, true, frameWork_);
    // A prepared pattern is taken as it is, with the windowing of the call that made it, and the
    // pattern argument gives only its area. A new one is windowed only when fewer than two matches
    // are asked for.
    CorrelationInput patternInput =
        prepared_ ? prepared_->input
                  : PrepareCorrelationInput(pattern, areas.pattern, areas.width, areas.height,
                                            doApodization && records.size() < 2, true);
    if (!prepared_ && reuse) {
        prepared_ = PreparedPattern{patternInput, areas.width, areas.height};
        // The pattern is the second image of the pair, so it is the second transform that can
        // serve again.
        engine_.Fft().KeepSecondTransform(true);
    }
    // Tested on leaving, also by an exception: a pattern held in prepared_ must stay open for
    // later frames.
    const ScopeExit closePattern([&] {
        if (!prepared_)
            patternInput.image.Close();
    });

    engine_.InvalidateResults();
    algorithm.BeginSequence();
    // Runs before closePattern, as scope exits run in reverse, so the sequence ends while the
    // pattern image is still open.
    const ScopeExit end([&] { algorithm.EndSequence(); });
    const std::int32_t code = algorithm.AlignPair(
        AccessImageData(searchInput.image, ViewMode::Read, 0),
        AccessImageData(patternInput.image, ViewMode::Read, 0), rotation, scaling, translation, 1);
    // Comes before the code is looked at, so a failed alignment still gets its cut image if the
    // aligner kept one.
    if (keepCut)
        KeepCut(searchInput, areas.search);
    if (code != 0)
        return code;
    // Such a correlation has no peak to find, whatever place its search ends on.
    if (!searchInput.correlates || !patternInput.correlates) {
        count = status::kNoCandidate;
        return 0;
    }
    FillRecords(records, count, areas, searchInput, patternInput, rotation, scaling, translation,
                several);
    return 0;
}

void PatternSearch::FillRecords(std::span<PatternMatch> records, LONG& count,
                                const SearchAreas& areas, const CorrelationInput& search,
                                const CorrelationInput& pattern, bool rotation, bool scaling,
                                bool translation, bool several) const
{
    const Candidates& found = engine_.Current().Results();
    // The loops below run up to this value, so kNoCandidate must not be positive. Results beyond
    // the caller's records are dropped.
    const auto limited = [&](std::size_t size) {
        return size == 0 ? status::kNoCandidate : LONG(std::min(size, records.size()));
    };
    // Each enabled kind overwrites the count of the one before: with translation on, the number of
    // shifts decides, however many angles or scales were found.
    LONG last = 0;
    if (rotation) {
        last = limited(found.angles.size());
        for (LONG k = 0; k < last; ++k)
            records[std::size_t(k)].angle = found.angles[std::size_t(k)];
    }
    if (scaling) {
        last = limited(found.scales.size());
        for (LONG k = 0; k < last; ++k)
            records[std::size_t(k)].scale = found.scales[std::size_t(k)];
    }
    if (translation) {
        last = limited(found.shifts.size());
        const auto [lowest, highest] = engine_.Fft().CorrelationRange();
        // The shift is measured between the two blocks, where the pattern was turned and scaled
        // about its own centre: the pattern's centre sits at the shift plus the two placements.
        const double dx = double(areas.search.left - search.x + pattern.x +
                                 (areas.pattern.right - areas.pattern.left + 1) / 2);
        // A search area from row 10, 300 high, lies at row 106 of a 512 block, and a pattern 100
        // high at row 206. That makes 10 - 106 + 206 + 50 = 160, which is the area's own centre,
        // as it should be for a shift of zero.
        const double dy = double(areas.search.top - search.y + pattern.y +
                                 (areas.pattern.bottom - areas.pattern.top + 1) / 2);
        for (LONG k = 0; k < last; ++k) {
            PatternMatch& match = records[std::size_t(k)];
            const Shift shift = found.shifts[std::size_t(k)];
            const double rank = found.shiftRanks[std::size_t(k)];
            match.x = shift.x + dx;
            match.y = shift.y + dy;
            // A single search reports the raw strength. For several, ranks are spread over the
            // correlation's range: 8 between 2 and 10 becomes 0.75. A flat range would divide by
            // zero and counts as 1.
            match.rank = !several            ? rank
                         : highest == lowest ? 1.0
                                             : (rank - lowest) / (highest - lowest);
        }
    }
    count = last;
}

} // namespace hx::align
