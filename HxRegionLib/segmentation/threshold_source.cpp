/*
 * Gives a threshold access to the pixels of a view that may be a reduced image. The constructor
 * reads the bounds and ratio, then resamples the mask onto the view's grid, or takes the whole
 * bounds if there is none. `Classify` walks that area row by row and has the classifier append
 * passing runs to a scan list.
 */
#include "HxRegionLib/segmentation/threshold_source.h"

#include "HxRegionLib/features/features_impl.h"
#include "common/values/arrays.h"

namespace hx::region {
namespace {

constexpr int32_t kRowsPerProgressStep = 8;

/// Room that is never written costs nothing, while growing touches every page twice.
size_t RunsToReserve(const CHxRect& bounds)
{
    // A view of 1024 by 1024 reserves room for 32768 runs.
    constexpr int64_t kPixelsPerRun = 32;
    constexpr int64_t kMostRuns = 1 << 24;
    return std::min(bounds.Width() * bounds.Height() / kPixelsPerRun, kMostRuns);
}

Scale RatioOf(const api::ImageData& view)
{
    const auto scale = view.TryAs<api::ImageDataScale>();
    if (!scale)
        return {};
    const std::vector<double> ratio = HXU::ToVector<double>(scale.SizeRatio(), 2);
    return {ratio[0], ratio[1]};
}

/// The pixel that a view with this ratio reads for a cell: the middle one, or of two the first.
double MiddleOf(int64_t cell, double ratio)
{
    // At ratio 4, cell 2 covers pixels 8 to 11 and reads 8 + 1 = 9.
    return std::floor(static_cast<double>(cell) * ratio + 0.5) + std::floor((ratio - 1) / 2);
}

/// The cells of a reduced grid whose middle pixels lie on `run`; there may be none.
Run CellsOn(Run run, double ratio)
{
    // The division only gives a first guess; the loops then move both ends until they agree
    // exactly with `MiddleOf`. At ratio 4 the middles are 1, 5, 9 and so on: a run from 5 to 9
    // becomes cells 1 to 2, while one from 6 to 8 meets no middle and ends as 2 to 1, which is
    // empty.
    auto first = static_cast<int64_t>(std::floor((run.x0 + 0.5) / ratio));
    while (MiddleOf(first, ratio) < run.x0)
        ++first;
    while (MiddleOf(first - 1, ratio) >= run.x0)
        --first;
    auto last = static_cast<int64_t>(std::floor((run.x1 + 0.5) / ratio));
    while (MiddleOf(last, ratio) > run.x1)
        --last;
    while (MiddleOf(last + 1, ratio) <= run.x1)
        ++last;
    return {Saturate(static_cast<double>(first)), Saturate(static_cast<double>(last))};
}

/// The mask as a view with this ratio samples it. No two of its runs touch.
CHxScanList Reduced(const CHxScanList& mask, Scale ratio)
{
    const CHxRect& bounds = mask.Bounds();
    const Run columns = CellsOn({bounds.left, bounds.right}, ratio.x);
    const Run rows = CellsOn({bounds.top, bounds.bottom}, ratio.y);
    if (columns.Length() < 1 || rows.Length() < 1)
        return {};

    ScanListBuilder builder({columns.x0, rows.x0, columns.x1, rows.x1}, mask.Connect8());
    std::vector<Run> cells;
    for (int32_t y = rows.x0; y <= rows.x1; ++y) {
        cells.clear();
        // A reduced row takes its runs from the one mask row that the view samples, not from all
        // the rows it covers.
        for (const Run run : mask.Row(Saturate(MiddleOf(y, ratio.y)))) {
            if (const Run on = CellsOn(run, ratio.x); on.Length() > 0)
                cells.push_back(on);
        }
        // Runs apart in the mask can become neighbours here: at ratio 4 a gap over pixels 6 to 8
        // contains no middle, so cells 1 and 2 both remain. Uniting joins them.
        UniteRuns(cells, {}, builder.Runs());
        builder.EndRow();
    }
    return std::move(builder).Finish();
}

/// The area of interest in pixels of the image; none without one.
std::optional<CHxScanList> FullAreaOf(const api::ImageData& view)
{
    const auto aoi = view.Mask().TryAs<api::Features>();
    if (!aoi || aoi.IsReset())
        return std::nullopt;

    CHxScanList mask = CHxFeaturesImpl::FromFeaturesObject(aoi.Get())->Data().MaskScanList();
    CHxPoint origin;
    view.GetMaskOrigin(origin.x, origin.y);
    // The mask has its own origin; the offset moves it into image coordinates, which `Reduced`
    // expects.
    mask.Offset(origin.x, origin.y);
    return mask;
}

} // namespace

SourceFormat FormatOf(const api::PixelType& type)
{
    return {.isInteger = type.SampleClass() == hxpsUnsigned,
            .bytesPerValue = type.BytesPerSample(),
            .channels = type.Channels(),
            .limits = {type.Minimum(), type.Maximum()},
            .hasHue = type.ColorClass() == hxpcHSL || type.ColorClass() == hxpcHSI};
}

// Members are initialised in the order of their declaration, and the later ones read the earlier:
// `area_` needs `fullArea_`, `ratio_` and `bounds_`. Reordering them in the class would read unset
// values.
ThresholdSource::ThresholdSource(api::ImageData view)
    : view_(std::move(view)),
      bounds_{view_.Left(), view_.Top(), view_.Right(), view_.Bottom()},
      ratio_(RatioOf(view_)),
      fullArea_(FullAreaOf(view_)),
      area_(fullArea_ ? Reduced(*fullArea_, ratio_) : CHxScanList::FromRect(bounds_))
{
}

CHxPoint ThresholdSource::FromImage(CHxPoint pixel) const
{
    // Half a pixel is added to map the pixel's centre: at ratio 2, pixel 5 gives 5.5 / 2 = 2.75
    // and thus cell 2.
    return {Saturate(std::floor((pixel.x + 0.5) / ratio_.x)),
            Saturate(std::floor((pixel.y + 0.5) / ratio_.y))};
}

std::vector<double> ThresholdSource::ValuesAt(CHxPoint pixel) const
{
    // `ReadPixel` counts from the view's corner, whereas `pixel` is in source coordinates.
    return HXU::ToVector<double>(view_.ReadPixel(pixel.x - bounds_.left, pixel.y - bounds_.top));
}

ThresholdSource::Classified ThresholdSource::Classify(const CHxThresholdOneSection& classifier,
                                                      bool connect8,
                                                      HXU::CHxProgressMeter& meter) const
{
    const auto height = int32_t(bounds_.Height());
    const int64_t bytesPerPixel = view_.PixelType().BitsPerPixel() / 8;
    const Run columns{bounds_.left, bounds_.right};

    const HXU::ProgressLevel level(meter, u"", 0, height);
    ScanListBuilder builder(bounds_, connect8, ScanListBuilder::RowOrder::BottomUp);
    builder.Runs().reserve(RunsToReserve(bounds_));
    // The view's rows lie one stride apart: only the first is asked for.
    const auto* const firstRow =
        height > 0 ? static_cast<const std::byte*>(view_.RowPointer(0, hxdaRead)) : nullptr;
    const int64_t stride = height > 0 ? view_.RowStride() : 0;
    for (int32_t done = 0; done < height; ++done) {
        // The meter is asked before every eighth row, the first included. On cancelling, the rows
        // already ended are still handed back.
        if (done % kRowsPerProgressStep == 0 && meter.StepProgress(done))
            return {std::move(builder).Finish(), true};

        // Rows are visited from the bottom to match the order announced to the builder.
        const int32_t y = bounds_.bottom - done;
        const std::byte* row = firstRow + (y - bounds_.top) * stride;
        for (const Run segment : RunsMeeting(area_.Row(y), columns)) {
            // Runs of the area may reach beyond the view, so they are clipped before the row
            // pointer is moved to their first pixel. With columns from 10 and 3 bytes per pixel, a
            // part starting at 14 lies 12 bytes in.
            const Run part = segment.ClippedTo(columns);
            classifier.ClassifyRow(row + (part.x0 - columns.x0) * bytesPerPixel, part,
                                   builder.Runs());
        }
        // Each row must be ended, even one without runs, or the following runs would land in the
        // wrong row.
        builder.EndRow();
    }
    return {std::move(builder).Finish()};
}

} // namespace hx::region
