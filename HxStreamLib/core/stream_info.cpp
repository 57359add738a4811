/*
 * Answers questions about a stream's format and delivers thumbnails fit for display. GetThumbnail
 * first asks the format for a stored image, then has Synthesize read a reduced frame if there is
 * none, and passes either result through ForDisplay. The thumbnail calls need an open session,
 * which OpenFormat enforces, while the capabilities can be had without one. Each call runs inside
 * errors_.Guarded under its own id.
 */
#include "HxStreamLib/core/stream_info.h"

#include "HxStreamLib/core/dispatcher_link.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/stream_base.h"
#include "common/values/arrays.h"
#include "interfaces/host/display.h"
#include "interfaces/host/display_range.h"
#include "platform/base/flags.h"
#include "platform/files/paths.h"

namespace hx::stream {

StreamInfo::StreamInfo(StreamSession& session, HXU::CHxSupportErrorInfoImpl& errors,
                       IUnknown& stream)
    : StreamFacet(stream), session_(session), errors_(errors)
{
}

HRESULT StreamInfo::get_OwningHxStream(IHxStream** stream)
{
    // The query goes through StreamFacet to the stream itself, and Detach hands the reference to
    // the caller.
    return errors_.Guarded(kIdOwningHxStream,
                           [&] { Result(stream) = TryQuery<IHxStream>(this).Detach(); });
}

HRESULT StreamInfo::get_HxStreamCapabilities(hxsCapabilitiesFlags* capabilities)
{
    return errors_.Guarded(kIdHxStreamCapabilities,
                           [&] { Result(capabilities) = session_.Format().Traits().capabilities; });
}

HRESULT StreamInfo::GetThumbnailCount(LONG frame, LONG* count)
{
    return errors_.Guarded(kIdGetThumbnailCount, [&] {
        Result(count) = static_cast<LONG>(OpenFormat().GetNativeThumbnailSizes(frame).size());
    });
}

HRESULT StreamInfo::GetThumbnailSizes(LONG frame, VARIANT* sizes)
{
    return errors_.Guarded(kIdGetThumbnailSizes, [&] {
        const auto stored = OpenFormat().GetNativeThumbnailSizes(frame);
        Result(sizes) = stored.empty() ? Variant() : HXU::MakeArray(stored);
    });
}

HRESULT StreamInfo::GetThumbnail(LONG frame, LONG* width, LONG* height, hxsgtControlFlags flags,
                                 IHxImage** thumbnail)
{
    return errors_.Guarded(kIdGetThumbnail, [&] {
        IHxImage*& result = Result(thumbnail);
        // The format gets width and height by reference, so what it leaves there is what
        // Synthesize starts from when the image is null.
        api::Image image =
            OpenFormat().GetThumbnailImage(frame, Result(width), Result(height), flags);
        if (!image)
            image = Synthesize(frame, *width, *height);
        result = ForDisplay(image).Detach();
    });
}

StreamFormat& StreamInfo::OpenFormat() const
{
    // This interface has always reported the bare message, and callers compare the code.
    Require(session_.IsOpen(), HXU::MessageIdOf(kNotOpen));
    return session_.Format();
}

std::u16string StreamInfo::PathOfFile() const
{
    const StreamState& stream = session_.Format().State();
    // The dispatcher is asked only when the stream has no path of its own. With neither, the
    // result is the empty path.
    const auto dispatcher = TryQuery<IDispatcherLink>(stream.controllingUnknown);
    if (!stream.Path().empty() || !dispatcher)
        return PathText(stream.Path());
    Bstr saved;
    Check(dispatcher->GetSavedFileName(saved.Put()));
    return saved.String();
}

/// Reads through a second stream, so that this one keeps its settings and its place in the file.
api::Image StreamInfo::Synthesize(LONG frame, LONG& width, LONG& height) const
{
    StreamFormat& format = session_.Format();
    // Refuses before a second stream is created.
    Require(HasAny(format.Traits().capabilities, hxsCanGenerateThumbnails), E_NOTIMPL);
    const api::Engine engine = RequireHostEngine(format.State().controllingUnknown);
    const auto second = engine.CreateObject(u"HxStreamLib.HxStream").As<api::Stream>();
    second.Open(PathOfFile(), hxSTREAM_READ);
    second.SetPreviewMode(true);
    // The two sizes go in as the wanted ones and come back as those of the preview. The latter are
    // taken after Read, which makes the preview, and before Close.
    second.SetWidth(width);
    second.SetHeight(height);
    // Start and end are the same, so a single frame is read, however many the file has.
    second.SetStartFrame(frame);
    second.SetEndFrame(frame);
    second.SetBestFitMode(false);
    api::Image image = second.Read(hxicfTemporary);
    width = second.PreviewWidth();
    height = second.PreviewHeight();
    second.Close();
    return image;
}

api::Image StreamInfo::ForDisplay(const api::Image& image) const
{
    // Gray, RGB or BGR with 8 bits and 1 or 3 channels passes unchanged. A 16-bit gray image or an
    // 8-bit one with 4 channels is rendered instead.
    const hxColorClass colorClass = image.ColorClass();
    const bool eightBits = image.BitsPerChannel() == 8;
    if (eightBits && (image.Channels() == 1 || image.Channels() == 3) &&
        (colorClass == hxpcGray || colorClass == hxpcRGB || colorClass == hxpcBGR))
        return image;

    image.SetVisible(false);
    // Other depths get a display range fitted to their minimum and maximum, which has to be in
    // place before Render.
    if (!eightBits) {
        image.DisplayRange().SetBestFit(hxbfMinMax);
        image.DisplayRange().Refresh();
    }
    const auto display =
        RequireHostEngine(image.Raw()).CreateObject(u"HxDisplay", image).As<api::Display>();
    api::Image rendered = display.Render(colorClass == hxpcGray);
    // The source is closed only once the rendering has been made from it. After this branch the
    // caller must use the returned image, not the one it passed in.
    image.Close();
    return rendered;
}

} // namespace hx::stream
