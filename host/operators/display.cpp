/*
 * Renders the current frame of an image into a new temporary image, at a chosen size and with tone
 * curves and colours applied. The properties are merely stored; Render reads them, settles the
 * image and size, and lets Paint do the work. Paint samples and converts the pixels, gathers the
 * curves, chooses the colours and passes the lot to the drawing function.
 */
#include "interfaces/host/display.h"
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "host/images/arguments.h"
#include "host/images/pseudo_color.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/images.h"

namespace hx::host {
namespace {

/// The pixel under the middle of each of `count` equal parts of `length`.
std::vector<int> SpreadOver(int length, int count)
{
    std::vector<int> pixels(count);
    // Going from 10 pixels to 4 picks 1, 3, 6 and 8; going from 2 to 4 picks 0, 0, 1 and 1. The
    // index is 64 bits wide, so the product does not overflow an int.
    for (std::int64_t i = 0; i < count; ++i)
        pixels[i] = int((2 * i + 1) * length / (2 * std::int64_t{count}));
    return pixels;
}

/// The current frame at the size of the result, as grey or RGB.
Plane SourcePixels(ImageModel& image, int width, int height)
{
    Plane pixels = image.Frames().Pixels(image.CurrentFrame());
    // Picking comes before the conversion below, so the conversion handles just the pixels of the
    // result.
    if (width != pixels.width || height != pixels.height)
        pixels =
            PickPixels(pixels, SpreadOver(pixels.width, width), SpreadOver(pixels.height, height));

    // Palette images become 8-bit RGB, other images with several channels are read as RGB, and a
    // single channel keeps its format.
    PixelFormat format = image.Format().SingleChannel();
    if (image.Format().colorClass == hxpcPalette)
        format = PixelFormat::FromCode(hxptRGB8);
    else if (image.Format().channels > 1)
        format = format.InterpretedAs(hxpcRGB);
    return InFormat(pixels, format, image.ScalingTo(format));
}

std::vector<ToneCurve> CurvesFor(ImageModel& image, int channels)
{
    const PixelFormat& format = image.Format();
    if (format.colorClass == hxpcRGB && format.channels >= 3)
        return {image.CurveOf(0), image.CurveOf(1), image.CurveOf(2)};
    ToneCurve overall = image.CurveOf(hxiiAllChannels);
    // SourcePixels has already turned palette indices into 8-bit colours, so the curve has to span
    // those levels and not a range meant for the indices.
    if (format.colorClass == hxpcPalette)
        overall.ends = {0, kWhiteLevel};
    return std::vector(channels, overall);
}

/// The colours that a grey image is shown in by itself.
std::optional<Palette> OwnColors(ImageModel& image, const ValueRange& shown)
{
    // The image's pseudo-colour goes before that of the current frame, and an inactive one is
    // passed over. The tint counts only when neither applies.
    for (const auto& colors :
         {image.Info().pseudoColor, image.FramePseudoColor(image.CurrentFrame())}) {
        if (colors && colors.Active())
            return SchemeOf(colors.Raw()).Colors(shown);
    }
    // No colours at all means that the grey levels are shown as they are.
    if (image.Info().tint == hxTintNone)
        return std::nullopt;
    return RampTo(COLORREF(image.Info().tint));
}

/// The colours of a pseudo-colour object, of a list, or up to a single colour.
Palette ColorsFrom(const VARIANT& table, const ValueRange& shown)
{
    // The object is tried first, then the array; what is neither is read as one colour number.
    if (IUnknown* const object = ObjectOf(table))
        return SchemeOf(object).Colors(shown);
    if (!ArrayOf(table))
        return RampTo(COLORREF(As<LONG>(table)));
    const HXU::ArrayArgument<LONG> list(table, 1);
    Palette colors;
    // The list is stretched or thinned to the palette's length. One half as long gives each colour
    // to two neighbouring levels, and one twice as long has every second colour skipped.
    for (std::size_t level = 0; level < colors.size(); ++level)
        colors[level] = COLORREF(list[level * list.size() / colors.size()]);
    return colors;
}

class Display final : public HXU::CHxOperator<IHxDisplay> {
public:
    Display() : CHxDispatchImpl(CLSID_HxDisplay) {}

    HRESULT get_Image(IHxImage** value) override
    {
        // With no image stored, the nearest one is looked up on each call, so the answer follows
        // the operator when it is moved.
        return Guarded(kIdImage,
                       [&] { (image_ ? image_ : HostImage::Nearest(HostItem())).CopyTo(value); });
    }

    HRESULT put_Image(IHxImage* value) override
    {
        return Guarded(kIdImage, [&] {
            // Its own ancestor is found again, and holding it could keep both alive for ever.
            const ComPtr<HostImage> image = value ? HostImage::Of(value) : nullptr;
            image_ = image == HostImage::Nearest(HostItem()) ? nullptr : image;
        });
    }

    HRESULT get_Width(LONG* value) override
    {
        return Guarded(kIdWidth, [&] { Out(value) = width_; });
    }

    HRESULT put_Width(LONG value) override
    {
        return Guarded(kIdWidth, [&] { width_ = value; });
    }

    HRESULT get_Height(LONG* value) override
    {
        return Guarded(kIdHeight, [&] { Out(value) = height_; });
    }

    HRESULT put_Height(LONG value) override
    {
        return Guarded(kIdHeight, [&] { height_ = value; });
    }

    HRESULT get_LookupTable(VARIANT* value) override
    {
        return Guarded(kIdLookupTable, [&] { Out(value) = Variant(table_); });
    }

    HRESULT put_LookupTable(VARIANT value) override
    {
        return Guarded(kIdLookupTable, [&] { table_ = Variant::ValueOf(value); });
    }

    HRESULT Render(VARIANT_BOOL gray, IHxImage** rendered) override
    {
        return Guarded(kIdRender, [&] {
            const ComPtr<HostImage> image = image_ ? image_ : ImageFor(*this, Variant());
            const FrameStore& frames = image->Model().Frames();
            // A width or height of zero or less stands for that of the frame, each on its own, so
            // setting one alone changes the proportions.
            const api::Image result =
                HXU::GetHostEngine(image->ControllingUnknown())
                    .Images()
                    .Add(api::Image(image.Get()).Name(), width_ > 0 ? width_ : frames.Width(),
                         height_ > 0 ? height_ : frames.Height(), 1, gray ? hxptGray8 : hxptRGB8,
                         hxicfTemporary);
            // The result is handed out only after painting, so a failure in Paint leaves the
            // caller without a half-finished image.
            Paint(image->Model(), HostImage::Of(result.Raw())->Model().Frames().PixelsToWrite(0));
            result.CopyTo(rendered);
        });
    }

private:
    void Paint(ImageModel& image, const Plane& target) const
    {
        const Plane source = SourcePixels(image, target.width, target.height);
        std::vector<ToneCurve> curves = CurvesFor(image, source.format.channels);

        Variant table = table_;
        // An array of variants is a pair: the range of values to show, then the actual table. The
        // range replaces the ends of each curve, and the second part may be missing, which sets
        // the range alone.
        if (table.Type() == (VT_ARRAY | VT_VARIANT)) {
            const std::span<const Variant> parts = table_.Elements<Variant>();
            Require(parts.size() == 2, hxheWrongDimensions);
            for (ToneCurve& curve : curves)
                curve.ends = RangeFrom(parts[0]);
            table = parts[1];
        }

        std::optional<Palette> colors;
        // A given table is used whatever the target. The image's own colours apply only when a
        // single channel is drawn into a target with several, so a grey rendering ignores them.
        if (!table.IsMissing())
            colors = ColorsFrom(table, curves.front().ends);
        else if (source.format.channels == 1 && target.format.channels > 1)
            colors = OwnColors(image, curves.front().ends);
        // The qualifier is needed because the plain name would find the method of this class.
        host::Render(source, curves, colors, target);
    }

    ComPtr<HostImage> image_;
    LONG width_ = 0;
    LONG height_ = 0;
    Variant table_;
};

} // namespace

const HXU::ClassEntry kDisplayClass{CLSID_HxDisplay, u"HxImageLib.HxDisplay", Allocate<Display>};

} // namespace hx::host
