/*
 * Implements an image operator that works on the pixels at or above a threshold, or on the samples
 * of the current frame directly. Threshold operations first turn the image into a binary grid;
 * thinning and pruning then erode a copy of that grid and black out the pixels that differ, while
 * the distance map and the path list leave the source pixels alone and return new objects. The
 * local maximum filter skips the grid and rewrites samples in place, using the window size kept in
 * the operator between calls. Both in-place routes finish by noting the change on the model and
 * then announcing the frame.
 */
#include "interfaces/host/filter_3d.h"
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "host/objects/service.h"
#include "host/operators/euclidean_distance.h"
#include "host/operators/frame_filter.h"
#include "host/operators/operator_classes.h"
#include "host/operators/skeleton.h"
#include "host/operators/window_maximum.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <optional>

namespace hx::host {
namespace {

// Compares a grey float view of the image, so a colour pixel is judged by its single grey value.
// The threshold itself counts as object: with 128, a pixel of 128 is set and one of 127.5 is not.
// A NaN fails the comparison and becomes background.
BinaryGrid ObjectsOf(HostImage& image, double threshold)
{
    const api::ImageData grey = api::Image(&image).CreateDataAccess(hxptGrayFloat);
    BinaryGrid grid(grey.Width(), grey.Height());
    for (int y = 0; y < grid.Height(); ++y) {
        const auto* row = static_cast<const float*>(grey.RowPointer(y, hxdaRead));
        for (int x = 0; x < grid.Width(); ++x)
            grid.Set(grid.CellAt(x, y), row[x] >= threshold);
    }
    return grid;
}

/// Blackens the pixels that `erode(grid)` takes from the objects.
template <class Erode>
void ErodeObjects(HostImage& image, double threshold, Erode erode)
{
    // Both states are kept so that only differing cells are written below; object pixels that
    // survive keep their original values instead of becoming a flat mask.
    const BinaryGrid before = ObjectsOf(image, threshold);
    BinaryGrid after = before;
    erode(after);

    ImageModel& model = image.Model();
    const Plane pixels = model.Frames().PixelsToWrite(model.CurrentFrame());
    const std::size_t pixelSize = pixels.format.BytesPerPixel();
    for (BinaryGrid::Cell cell = 0; cell < before.CellCount(); ++cell) {
        // Any difference leads to blackening, whichever way the cell changed, so `erode` must only
        // clear cells and never set them.
        if (before.IsSet(cell) == after.IsSet(cell))
            continue;
        const auto [x, y] = before.PixelOf(cell);
        // The offset is in bytes and covers all channels of the pixel: with 3 bytes per pixel, x =
        // 4 clears bytes 12 to 14 of the row.
        std::fill_n(pixels.Row(y) + x * pixelSize, pixelSize, std::byte{0});
    }
    model.NotePixelsChanged();
    image.AnnouncePixels(model.CurrentFrame());
}

/// One channel of `pixels` as a grid of its own samples: the pixels themselves where the channel
/// is their only one, else a copy in `copy`.
template <class Sample>
Grid<const Sample> ChannelGrid(const Plane& pixels, int channel,
                               std::optional<OwnedGrid<Sample>>& copy)
{
    const int step = pixels.format.channels;
    // The grid counts its stride in samples, so a byte stride that is no multiple of the sample
    // size cannot be expressed and takes the copying route even with one channel. A stride of 10
    // bytes with 4-byte floats is such a case.
    if (step == 1 && pixels.stride % sizeof(Sample) == 0) {
        return {pixels.Row<const Sample>(0), pixels.width, pixels.height,
                std::ptrdiff_t(pixels.stride / sizeof(Sample))};
    }
    // Allocated for the first channel that needs it and reused for the next ones. The returned
    // grid refers to this buffer, so it holds good only until the next call with the same `copy`.
    if (!copy)
        copy.emplace(pixels.width, pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        const Sample* row = pixels.Row<const Sample>(y) + channel;
        Sample* out = (*copy)->Row(y);
        for (int x = 0; x < pixels.width; ++x)
            out[x] = row[x * step];
    }
    return **copy;
}

/// Gives the samples of a row, `step` apart, that are below the greatest of their window less
/// `tolerance` the value `lowest`. Without a tolerance the comparison is that of their own type.
/// NaN stands above every number: a NaN is the greatest of its window, and a window that holds one
/// has no other maximum.
template <class Sample>
void LowerAllButMaxima(Sample* row, int step, const Sample* greatest, int width, double tolerance,
                       Sample lowest)
{
    // `row[x] != row[x]` is true only for NaN, which therefore stays. A number beside a NaN
    // maximum fails `>=` and is lowered.
    if (step == 1 && tolerance == 0) {
        for (int x = 0; x < width; ++x)
            row[x] = row[x] >= greatest[x] || row[x] != row[x] ? row[x] : lowest;
        return;
    }
    for (int x = 0; x < width; ++x) {
        Sample& sample = row[std::ptrdiff_t(x) * step];
        // The comparison is negated rather than written as `<` so that a NaN maximum lowers the
        // numbers in its window; `<` would be false and keep them. With a maximum of 100 and a
        // tolerance of 5, 95 stays and 94 is lowered.
        if (!(double(sample) >= double(greatest[x]) - tolerance) && sample == sample)
            sample = lowest;
    }
}

/// Gives every sample of the current frame that is below the greatest of its width x height
/// window less `tolerance` the value `floor`, as its type holds it. Comparing the samples in their
/// own type, whose values doubles hold exactly, gives what comparing them as doubles does.
void KeepLocalMaxima(HostImage& image, int width, int height, double tolerance, double floor)
{
    ImageModel& model = image.Model();
    const int frame = model.CurrentFrame();
    const Plane pixels = model.Frames().PixelsToWrite(frame);
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        const int step = pixels.format.channels;
        const Sample lowest = StoredSample<Sample>(floor, pixels.format.Limits().high);
        OwnedGrid<Sample> maxima(pixels.width, pixels.height);
        std::optional<OwnedGrid<Sample>> copy;
        for (int channel = 0; channel < step; ++channel) {
            // The maxima of the whole channel must be complete before a row is lowered, because
            // the grid may be the pixels themselves and lowered samples would falsify the windows
            // of later rows. Channels do not disturb each other, since each pass writes only its
            // own samples.
            WindowMaximum(ChannelGrid(pixels, channel, copy), *maxima, width, height);
            for (int y = 0; y < pixels.height; ++y)
                LowerAllButMaxima(pixels.Row<Sample>(y) + channel, step, maxima->Row(y),
                                  pixels.width, tolerance, lowest);
        }
    });
    model.NotePixelsChanged();
    image.AnnouncePixels(frame);
}

// A snapshot: it holds its own grid, paths and frame number and no reference to the image, so
// later changes to the pixels do not reach it.
class PathList final : public Service<IHxPathList> {
public:
    // `paths_` is traced from the member `skeleton_`, not from the parameter, which has been moved
    // from by then. This relies on `skeleton_` being declared before `paths_`.
    PathList(BinaryGrid skeleton, int frame)
        : skeleton_(std::move(skeleton)), paths_(TracePaths(skeleton_)), frame_(frame)
    {
    }

    HRESULT get_Count(LONG* count) override
    {
        return Guarded(kIdCount, [&] { Out(count) = LONG(paths_.size()); });
    }

    HRESULT get_Length(LONG index, double* length) override
    {
        return Guarded(kIdLength, [&] { Out(length) = PathAt(index).length; });
    }

    HRESULT get_Points(LONG index, VARIANT* points) override
    {
        // The points form one flat run of x, y, frame. Cells at (3, 4) and (4, 4) in frame 2 give
        // 3, 4, 2, 4, 4, 2.
        return Guarded(kIdPoints, [&] {
            std::vector<double> triples;
            for (const BinaryGrid::Cell cell : PathAt(index).cells) {
                const auto [x, y] = skeleton_.PixelOf(cell);
                triples.insert(triples.end(), {double(x), double(y), double(frame_)});
            }
            Out(points) = HXU::MakeArray(triples);
        });
    }

private:
    const SkeletonPath& PathAt(LONG index) const
    {
        // Indices start at zero, so with two paths 0 and 1 pass; a negative index or one equal to
        // the count is refused before the vector is touched.
        Require(index >= 0 && index < std::ssize(paths_), hxheIndexOutOfRange);
        return paths_[index];
    }

    const BinaryGrid skeleton_;
    const std::vector<SkeletonPath> paths_;
    const int frame_;
};

class Filter3D final : public HXU::CHxOperator<IHxFilter3D> {
public:
    Filter3D() : CHxDispatchImpl(CLSID_HxFilter3D) {}

    HRESULT DistanceMap(double threshold, VARIANT image, IHxImage** map) override
    {
        return Guarded(kIdDistanceMap, [&] {
            const ComPtr<HostImage> source = FilterTarget(*this, image);
            const BinaryGrid grid = ObjectsOf(*source, threshold);
            std::vector<float> distances = EuclideanDistances(grid);
            constexpr float kCentreToEdge = 0.5;
            // Moves the measure from pixel centres to the object's edge, half a pixel nearer: a
            // distance of 1 becomes 0.5. The clamp keeps a distance of 0 from turning into -0.5.
            for (float& distance : distances)
                distance = std::max(distance - kCentreToEdge, 0.0f);

            const api::Image result =
                HXU::GetHostEngine(source->ControllingUnknown())
                    .Images()
                    .Add(u"", grid.Width(), grid.Height(), 1, hxptGrayFloat, hxicfTemporary);
            result.CreateDataAccess().WriteAll(HXU::LendArray(distances.data(), distances.size()));
            result.CopyTo(map);
        });
    }

    HRESULT Thin(double threshold, VARIANT image) override
    {
        // The qualifier is needed because the member `Thin` hides the free function of that name.
        return Guarded(kIdThin,
                       [&] { ErodeObjects(*FilterTarget(*this, image), threshold, host::Thin); });
    }

    HRESULT Prune(double threshold, double length, VARIANT image) override
    {
        return Guarded(kIdPrune, [&] {
            ErodeObjects(*FilterTarget(*this, image), threshold,
                         [length](BinaryGrid& skeleton) { host::Prune(skeleton, length); });
        });
    }

    HRESULT get_FilterWidth(LONG* value) override
    {
        return Guarded(kIdFilterWidth, [&] { Out(value) = window_[0]; });
    }

    HRESULT put_FilterWidth(LONG value) override
    {
        // Stored unchecked, so the getter returns exactly what was set; `Filter` treats anything
        // below 1 as 1.
        return Guarded(kIdFilterWidth, [&] { window_[0] = value; });
    }

    HRESULT get_FilterHeight(LONG* value) override
    {
        return Guarded(kIdFilterHeight, [&] { Out(value) = window_[1]; });
    }

    HRESULT put_FilterHeight(LONG value) override
    {
        return Guarded(kIdFilterHeight, [&] { window_[1] = value; });
    }

    HRESULT get_FilterDepth(LONG* value) override
    {
        return Guarded(kIdFilterDepth, [&] { Out(value) = window_[2]; });
    }

    HRESULT put_FilterDepth(LONG value) override
    {
        // A depth above 1 is accepted here and refused only when `Filter` runs.
        return Guarded(kIdFilterDepth, [&] { window_[2] = value; });
    }

    HRESULT Filter(hxFilter3DCode code, double value, VARIANT image, IHxImage** result) override
    {
        return Guarded(kIdFilter, [&] {
            // Code and depth are checked before the image is fetched, so a refused call changes no
            // pixels.
            Require(code == hxf3LocalMaxima, E_INVALIDARG, "There is no filter of that code.");
            Require(window_[2] <= 1, E_INVALIDARG, "The filter works within one frame.");
            const ComPtr<HostImage> target = FilterTarget(*this, image);
            const double floor = api::Image(target.Get()).RangeMinimum();
            // `value` acts as the tolerance below the window's maximum, and `floor`, the image's
            // range minimum, replaces the samples that fall short of it.
            KeepLocalMaxima(*target, std::max(window_[0], LONG{1}), std::max(window_[1], LONG{1}),
                            value, floor);
            // Hands out the very image that was just filtered, not a separate result as
            // `DistanceMap` does.
            api::Image(target.Get()).CopyTo(result);
        });
    }

    HRESULT Paths(double threshold, VARIANT image, IHxPathList** paths) override
    {
        return Guarded(kIdPaths, [&] {
            const ComPtr<HostImage> source = FilterTarget(*this, image);
            // The objects are traced as the threshold yields them, with no thinning here; a caller
            // who wants lines one pixel wide runs `Thin` first.
            Make<PathList>(ObjectsOf(*source, threshold), source->Model().CurrentFrame())
                .CopyTo(paths);
        });
    }

private:
    /// Width, height and depth.
    std::array<LONG, 3> window_ = {3, 3, 1};
};

} // namespace

const HXU::ClassEntry kFilter3DClass{CLSID_HxFilter3D, u"HxImageLib.HxFilter3D",
                                     Allocate<Filter3D>};

} // namespace hx::host
