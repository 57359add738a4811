/*
 * Gives Automation callers access to the pixels of one image frame as row pointers, arrays, single
 * pixels or interpolated values. ImageData wraps a PixelView: reads come from the view's plane,
 * and writes go into that same plane once the rows concerned have been named to PixelsToWrite.
 * Commit passes the changes on and lets the image announce them, and the last release does this
 * too. Coordinates passed to the access methods count from 0 at the plane's first pixel, and
 * rectangles include their right and bottom edges.
 */
#include "host/images/image_data.h"

#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "host/images/arguments.h"
#include "host/images/pixel_type.h"
#include "host/images/pixels/interpolation.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/images.h"

namespace hx::host {
namespace {

using Position = HXU::tCHxPoint<double>;

/// Automation's customary element for a sample: its wider integers are signed.
template <class Sample>
using ElementFor =
    typename std::conditional_t<std::is_integral_v<Sample> && sizeof(Sample) != 1,
                                std::make_signed<Sample>, std::type_identity<Sample>>::type;

/// The elements of an array, seen as pixels of the size and format of `like`.
Plane PlaneOver(const void* elements, const Plane& like)
{
    // The plane refers to the caller's elements without copying them, so the array must outlive
    // it. The const_cast is needed because one plane type serves for source and target alike;
    // Write only reads through it.
    auto* const bytes = static_cast<std::byte*>(const_cast<void*>(elements));
    // The stride is BytesPerRow() and not the stride of `like`, because array rows follow one
    // another without padding.
    return {PixelMemory(PixelMemory(), bytes), like.width, like.height, like.BytesPerRow(),
            like.format};
}

Variant ToArray(const Plane& pixels)
{
    // Only the element type changes to signed, not the bits: a 16-bit sample of 40000 arrives as
    // -25536, and callers have to undo that themselves.
    const VARTYPE type = WithSampleType(
        pixels.format, []<class Sample>(Sample) { return kVarTypeOf<ElementFor<Sample>>; });
    // The array has one dimension, row after row with channels interleaved: 4 by 3 pixels of 3
    // channels give 36 elements.
    SafeArray array(type, pixels.SamplesPerRow() * pixels.height);
    CopyPixels(pixels, PlaneOver(array.Get()->pvData, pixels));
    return array;
}

class ImageData final : public Service<IHxImageData, IHxImageDataScale, Implementation<ImageData>> {
public:
    static constexpr IID kImplementationIid = Guid("50ECE091-72AF-443A-9A82-02907AD902B2");

    ImageData(HostImage& image, ViewRequest request, hxDataScaleStatus status)
        : image_(&image), view_(image.Model(), std::move(request)), status_(status)
    {
    }

    // PixelsToWrite takes the first and the last row, both included, hence the height less one.
    void PrepareAllRowsToWrite() { view_.PixelsToWrite(0, view_.Pixels().height - 1); }

    HRESULT get_Image(IHxImage** value) override
    {
        return Guarded(kIdImage, [&] { image_.CopyTo(value); });
    }

    HRESULT get_Frame(LONG* value) override
    {
        return Guarded(kIdFrame, [&] { Out(value) = view_.Frame(); });
    }

    HRESULT get_PixelType(IHxPixelType** value) override
    {
        return Guarded(kIdPixelType, [&] { MakePixelType(view_.Format()).CopyTo(value); });
    }

    HRESULT GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom) override
    {
        return Guarded(kIdGetBounds, [&] {
            const PixelRect bounds = view_.Bounds();
            Out(left) = bounds.left;
            Out(top) = bounds.top;
            Out(right) = bounds.right;
            Out(bottom) = bounds.bottom;
        });
    }

    HRESULT get_Left(LONG* value) override
    {
        return Guarded(kIdLeft, [&] { Out(value) = view_.Bounds().left; });
    }

    HRESULT get_Top(LONG* value) override
    {
        return Guarded(kIdTop, [&] { Out(value) = view_.Bounds().top; });
    }

    HRESULT get_Right(LONG* value) override
    {
        return Guarded(kIdRight, [&] { Out(value) = view_.Bounds().right; });
    }

    HRESULT get_Bottom(LONG* value) override
    {
        return Guarded(kIdBottom, [&] { Out(value) = view_.Bounds().bottom; });
    }

    HRESULT get_Width(LONG* value) override
    {
        return Guarded(kIdWidth, [&] { Out(value) = LONG(view_.Bounds().Width()); });
    }

    HRESULT get_Height(LONG* value) override
    {
        return Guarded(kIdHeight, [&] { Out(value) = LONG(view_.Bounds().Height()); });
    }

    HRESULT RowPointer(LONG row, hxDataAccess access, void** samples) override
    {
        return Guarded(kNoMember, [&] {
            Require(row >= 0 && row < view_.Pixels().height, hxheIndexOutOfRange);
            // Any access other than hxdaRead counts as writing and names just this one row. A
            // caller who steps on to further rows with RowStride must ask for each of them too
            // before writing there.
            const Plane& pixels =
                access == hxdaRead ? view_.Pixels() : view_.PixelsToWrite(row, row);
            Out(samples) = pixels.Row(row);
        });
    }

    HRESULT RowStride(LONGLONG* bytes) override
    {
        return Guarded(kNoMember, [&] { Out(bytes) = LONGLONG(view_.Pixels().stride); });
    }

    HRESULT ReadRow(LONG row, VARIANT* samples) override
    {
        // RowArea does not check the row; Area does, and raises the index error for a row outside
        // the plane.
        return Guarded(kIdReadRow, [&] { Out(samples) = ToArray(Area(RowArea(row))); });
    }

    HRESULT WriteRow(LONG row, VARIANT samples) override
    {
        return Guarded(kIdWriteRow, [&] { Write(RowArea(row), samples); });
    }

    HRESULT ReadArea(LONG left, LONG top, LONG right, LONG bottom, VARIANT* samples) override
    {
        return Guarded(kIdReadArea, [&] {
            Out(samples) = ToArray(Area({left, top, right, bottom}));
        });
    }

    HRESULT WriteArea(LONG left, LONG top, LONG right, LONG bottom, VARIANT samples) override
    {
        return Guarded(kIdWriteArea, [&] { Write({left, top, right, bottom}, samples); });
    }

    HRESULT ReadAll(VARIANT* samples) override
    {
        return Guarded(kIdReadAll, [&] { Out(samples) = ToArray(view_.Pixels()); });
    }

    HRESULT WriteAll(VARIANT samples) override
    {
        return Guarded(kIdWriteAll, [&] { Write(view_.Pixels().Bounds(), samples); });
    }

    HRESULT ReadPixel(LONG x, LONG y, VARIANT* values) override
    {
        return Guarded(kIdReadPixel, [&] {
            const Plane pixel = Area({x, y, x, y});
            // Values come as doubles, one for each channel, whatever the sample type, so large
            // unsigned samples keep their sign here, unlike in the arrays of ReadArea.
            SafeArray channels(VT_R8, pixel.SamplesPerRow());
            ReadSamples(pixel, 0, channels.Elements<double>());
            Out(values) = Variant(std::move(channels));
        });
    }

    HRESULT ValuesAt(VARIANT positions, LONG channel, VARIANT_BOOL calibrated,
                     VARIANT* values) override
    {
        return Guarded(kIdValuesAt, [&] {
            const HXU::ArrayArgument<Position> points(positions);
            Out(values) = InterpolateAll(points, channel, calibrated != VARIANT_FALSE);
        });
    }

    HRESULT get_Mask(IUnknown** value) override
    {
        return Guarded(kIdMask, [&] { mask_.CopyTo(value); });
    }

    HRESULT put_Mask(IUnknown* value) override
    {
        return Guarded(kIdMask, [&] { mask_ = value; });
    }

    HRESULT GetMaskOrigin(LONG* x, LONG* y) override
    {
        return Guarded(kIdGetMaskOrigin, [&] {
            // Regions are always in the coordinates of their image.
            Out(x) = 0;
            Out(y) = 0;
        });
    }

    // A view holds its pixels for as long as it lives.
    HRESULT Lock(VARIANT_BOOL) override { return S_OK; }

    HRESULT Commit() override
    {
        return Guarded(kIdCommit, [&] {
            // The image announces the frame only when the view's own commit returns true.
            if (view_.Commit())
                image_->AnnouncePixels(view_.Frame());
        });
    }

    HRESULT CopyToImage(VARIANT type, LONG creationFlags, IHxImage** copy) override
    {
        return Guarded(kIdCopyToImage, [&] {
            std::optional<PixelView> converted;
            if (!IsMissing(type)) {
                // The second view repeats this view's request on the same image, with only the
                // format changed.
                converted.emplace(image_->Model(), RequestIn(FormatFrom(type)));
            }
            PixelView& source = converted ? *converted : view_;
            // A view that converts straight from the frame needs no copy of its own first.
            const PixelRect area = source.Request().area;
            // Pixels() is called only if the view does not copy from the frame, as it would
            // otherwise make the view produce pixels just to learn their size. In the other case
            // the plane's size counts, not the area's.
            const auto [width, height] =
                source.CopiesFromFrame() ? std::pair(int(area.Width()), int(area.Height()))
                                         : std::pair(source.Pixels().width, source.Pixels().height);
            // The new image has one frame in the source view's own format, so that CopyTo can fill
            // frame 0 directly.
            const api::Image image =
                HXU::GetHostEngine(image_->ControllingUnknown())
                    .Images()
                    .Add(api::Image(image_.Get()).Name(), width, height, 1,
                         Variant(MakePixelType(source.Format()).Get()), creationFlags);
            source.CopyTo(HostImage::Of(image.Raw())->Model().Frames().PixelsToWrite(0));
            image.CopyTo(copy);
        });
    }

    HRESULT get_SizeRatio(VARIANT* value) override
    {
        return Guarded(kNoMember, [&] {
            Out(value) = HXU::MakeArray({view_.Ratio().x, view_.Ratio().y});
        });
    }

    HRESULT get_Status(LONG* value) override
    {
        return Guarded(kNoMember, [&] { Out(value) = status_; });
    }

private:
    /// This view's pixels in another format. Where the view shows one channel of several, the
    /// format of one channel stands for that channel alone, and not for the image's luminance.
    ViewRequest RequestIn(const PixelFormat& format) const
    {
        ViewRequest request = view_.Request();
        request.format = format;
        const PixelFormat& shown = view_.Request().format;
        // For channel 1 of a three-channel view, a one-channel 16-bit format becomes a 16-bit
        // format with the view's colour class and three channels. The channel number in the
        // request stays 1 and so still selects the same channel.
        if (request.channel >= 0 && shown.channels > 1 && format.channels == 1) {
            request.format = {format.sampleClass, shown.colorClass, format.bitsPerChannel,
                              shown.channels};
        }
        return request;
    }

    // Changes not yet committed are passed on when the last reference goes. The result is dropped
    // here, so a caller who needs to know of a failure must call Commit first.
    void FinalRelease() noexcept override { Commit(); }

    PixelRect RowArea(LONG row) { return {0, row, view_.Pixels().width - 1, row}; }

    Plane Area(const PixelRect& area)
    {
        // The check comes before the crop, which shares the view's memory. Writing to the returned
        // plane therefore changes the view.
        Require(view_.Pixels().Bounds().Contains(area), hxheIndexOutOfRange);
        return view_.Pixels().Crop(area);
    }

    void Write(const PixelRect& area, const VARIANT& samples)
    {
        const Plane target = Area(area);
        WithSampleType(target.format, [&]<class Sample>(Sample) {
            const HXU::ArrayArgument<Sample> given(samples);
            // The count must match exactly: 2 rows of 5 pixels with 3 channels take 30 elements.
            // Checking before PixelsToWrite means that a refused array leaves no rows marked as
            // written.
            Require(given.size() == target.SamplesPerRow() * target.height, hxheWrongDimensions);
            // `target` was cropped before this call, so the code relies on PixelsToWrite leaving
            // the plane's memory where it is.
            view_.PixelsToWrite(area.top, area.bottom);
            CopyPixels(PlaneOver(given.data(), target), target);
        });
    }

    Variant InterpolateAll(std::span<const Position> points, LONG channel, bool calibrated)
    {
        // Only the upper limit is checked, because a negative channel asks for luminance.
        Require(channel < view_.Format().channels, hxheIndexOutOfRange);
        const Plane& pixels = channel < 0 ? view_.Luminance() : view_.Pixels();
        std::vector<double> raw;
        std::vector<std::size_t> outside;
        for (const auto [x, y] : points) {
            // The luminance plane is read at channel 0, which is why a negative channel is raised
            // to 0.
            const std::optional<double> value = Interpolate(pixels, std::max(channel, 0), x, y);
            // A position without a value still adds a 0, so results keep the order and number of
            // the positions. Its index is noted for the correction after calibration.
            if (!value)
                outside.push_back(raw.size());
            raw.push_back(value.value_or(0));
        }

        Variant values = HXU::MakeArray(raw);
        const api::IntensityCalib& calibration =
            image_->Model().Info().Given().intensityCalibration;
        // Without positions there is nothing to convert, and the calibration is not called.
        if (calibrated && calibration && !raw.empty()) {
            values = calibration.ConvertValues(values);
            for (const std::size_t index : outside)
                values.Elements<double>()[index] = 0;
        }
        return values;
    }

    // Declared before the view, so the image is held before the view is built on its model and
    // released only after the view is destroyed.
    ComPtr<HostImage> image_;
    PixelView view_;
    hxDataScaleStatus status_;
    ComPtr<IUnknown> mask_;
};

} // namespace

ComPtr<IHxImageData> MakeImageData(HostImage& image, ViewRequest request, hxDataScaleStatus status)
{
    return Make<ImageData>(image, std::move(request), status);
}

void PrepareRowsToWrite(const api::ImageData& view)
{
    // The pointer is null for a view of another implementation, which is then handled through the
    // interface alone.
    if (const ComPtr<ImageData> own = ImplementationOf<ImageData>(view.Raw())) {
        own->PrepareAllRowsToWrite();
        return;
    }
    // RowPointer is called here for its effect of opening the row for writing; the pointer itself
    // is not needed.
    for (LONG y = 0; y < view.Height(); ++y)
        view.RowPointer(y, hxdaWrite);
}

} // namespace hx::host
