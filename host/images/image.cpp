/*
 * Implements the image that callers see: its names, metadata, format, frames, copies,
 * calibrations, flags and attached storage. Most calls go through Info, Store or Format into the
 * shared ImageModel, while names, flags and the storage source are kept in the object itself.
 * Changes that others follow are made first and announced after, so that a listener reads the new
 * state. Pixels come from the frame store, which AttachStorage connects to source_ by functions
 * that point into this object. The image is tied to one list for life: copies are made with it,
 * and Close and FinalRelease take the image out of it.
 */
#include "host/images/image.h"

#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "host/images/arguments.h"
#include "host/images/attributes.h"
#include "host/images/display_range.h"
#include "host/images/frames.h"
#include "host/images/image_copy.h"
#include "host/images/image_data.h"
#include "host/images/image_metadata.h"
#include "host/images/pixel_type.h"
#include "host/images/storage_source.h"
#include "host/objects/host_object.h"
#include "host/objects/service.h"
#include "host/objects/shared_text.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/image_ex.h"
#include "platform/base/flags.h"

#include <unistd.h>

namespace hx::host {
namespace {

// A missing argument becomes no range at all, which a copy can tell from a range that was given.
std::optional<ValueRange> OptionalRange(const VARIANT& pair)
{
    return IsMissing(pair) ? std::nullopt : std::optional(RangeFrom(pair));
}

SizeRatio RatioFrom(const VARIANT& ratio)
{
    if (IsMissing(ratio))
        return kFullSize;
    // A single number serves both directions: {4} gives 4 by 4, while {4, 2} gives 4 across and 2
    // down.
    const HXU::ArrayArgument<double> numbers(ratio, 1);
    return {numbers[0], numbers[numbers.size() > 1 ? 1 : 0]};
}

// An area that reaches past the image is cut to it, and a missing one stands for the whole.
PixelRect AreaFrom(const VARIANT& area, const PixelRect& whole)
{
    return IsMissing(area) ? whole : whole.ClippedTo(HXU::ToRecord<PixelRect>(area));
}

/// The share of a view's pixels that a target size leaves.
double FractionFor(double targetSize, LONG flags, const ViewRequest& request)
{
    constexpr double kMegabyte = 1 << 20;
    // Without the flag the target is a percentage, so 25 gives 0.25. With it the target is
    // megabytes: an area of 2048 by 1024 pixels of 2 bytes takes 4 MB, so a target of 1 also gives
    // 0.25. A target larger than the area gives more than 1. The sizes are multiplied as doubles,
    // so a large area does not overflow an integer.
    if (!HasAny(flags, hxvfTargetMegabytes))
        return targetSize / 100;
    const double pixels = double(request.area.Width()) * double(request.area.Height());
    return targetSize * kMegabyte / (pixels * double(request.format.BytesPerPixel()));
}

// Bodies run inside Guarded with the id of their member, and the members of IHxImageEx pass
// kNoMember instead. A Require that fails ends the body there, which is why the checks below stand
// before the first change.
class Image final : public Implements<HostImage, IHxImageEx> {
public:
    Image(ImageList& list, FrameStore frames, LONG creationFlags)
        : Implements(std::move(frames)), list_(&list), creationFlags_(creationFlags)
    {
        // visible_ belongs to the base class, so it cannot be set in the initializer list and is
        // set here.
        visible_ = !HasAny(creationFlags, hxicfHidden);
    }

    // IHxImage

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_.View()); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { SetName(View(value)); });
    }

    void SetName(std::u16string_view name) override
    {
        // The name is kept first, and the item is then given the kept text. A new image goes
        // through KeepName alone.
        SetDisplayName(HostItemPointer(), KeepName(name));
    }

    const CompactText& KeepName(std::u16string_view name) override
    {
        name_ = ShareRecentText(name);
        return name_;
    }

    HRESULT get_FileName(BSTR* value) override
    {
        return Guarded(kIdFileName, [&] { Out(value) = AllocBstr(fileName_.View()); });
    }

    HRESULT put_FileName(BSTR value) override
    {
        return Guarded(kIdFileName, [&] { fileName_ = CompactText(View(value)); });
    }

    HRESULT get_Title(BSTR* value) override
    {
        return Guarded(kIdTitle, [&] { Out(value) = AllocBstr(Info().title.View()); });
    }

    HRESULT put_Title(BSTR value) override
    {
        return Guarded(kIdTitle, [&] { Info().title = ShareRecentText(View(value)); });
    }

    HRESULT get_Artist(BSTR* value) override
    {
        // The artist, the image's date, the resolution and the intensity calibration are read
        // through Given() and written through rare. The title and the description are plain fields
        // of the info.
        return Guarded(kIdArtist, [&] { Out(value) = AllocBstr(Info().Given().artist.View()); });
    }

    HRESULT put_Artist(BSTR value) override
    {
        return Guarded(kIdArtist, [&] { Info().rare->artist = CompactText(View(value)); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(Info().description.View()); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { Info().description = ShareRecentText(View(value)); });
    }

    HRESULT get_Date(LONG frame, DATE* value) override
    {
        return Guarded(kIdDate, [&] {
            // hxiiWholeImage names the image and not a frame, so it is dealt with before
            // ResolveFrame sees the number.
            if (frame == hxiiWholeImage) {
                Out(value) = Info().Given().date;
                return;
            }
            // A frame that nothing is known about has no date, and reading it keeps nothing.
            Out(value) = KnownOr(Model().KnownFrameDetails(), &FrameInfos::times,
                                 Model().ResolveFrame(frame));
        });
    }

    HRESULT put_Date(LONG frame, DATE value) override
    {
        // DateOf yields a reference to the image's date or to the frame's, so one assignment
        // serves both.
        return Guarded(kIdDate, [&] { DateOf(frame) = value; });
    }

    HRESULT get_DotsPerInchX(LONG* value) override
    {
        return Guarded(kIdDotsPerInchX, [&] { Out(value) = Info().Given().dotsPerInchX; });
    }

    HRESULT put_DotsPerInchX(LONG value) override
    {
        return Guarded(kIdDotsPerInchX, [&] { Info().rare->dotsPerInchX = value; });
    }

    HRESULT get_DotsPerInchY(LONG* value) override
    {
        return Guarded(kIdDotsPerInchY, [&] { Out(value) = Info().Given().dotsPerInchY; });
    }

    HRESULT put_DotsPerInchY(LONG value) override
    {
        return Guarded(kIdDotsPerInchY, [&] { Info().rare->dotsPerInchY = value; });
    }

    HRESULT get_Attributes(IHxAttributes** value) override
    {
        return Guarded(kIdAttributes, [&] {
            MakeAttributes(ControllingUnknown(), Info().attributes).CopyTo(value);
        });
    }

    HRESULT get_Modified(VARIANT_BOOL* value) override
    {
        return Guarded(kIdModified, [&] { Out(value) = ToVariantBool(modified_); });
    }

    HRESULT put_Modified(VARIANT_BOOL value) override
    {
        return Guarded(kIdModified, [&] { modified_ = value != VARIANT_FALSE; });
    }

    HRESULT get_Visible(VARIANT_BOOL* value) override
    {
        return Guarded(kIdVisible, [&] { Out(value) = ToVariantBool(visible_); });
    }

    HRESULT put_Visible(VARIANT_BOOL value) override
    {
        return Guarded(kIdVisible, [&] { visible_ = value != VARIANT_FALSE; });
    }

    HRESULT get_Width(LONG* value) override
    {
        return Guarded(kIdWidth, [&] { Out(value) = Store().Width(); });
    }

    HRESULT get_Height(LONG* value) override
    {
        return Guarded(kIdHeight, [&] { Out(value) = Store().Height(); });
    }

    HRESULT get_PixelType(IHxPixelType** value) override
    {
        return Guarded(kIdPixelType, [&] { MakePixelType(Format()).CopyTo(value); });
    }

    HRESULT get_TypeCode(hxPixelTypeCode* value) override
    {
        return Guarded(kIdTypeCode, [&] { Out(value) = Format().Code(); });
    }

    HRESULT get_Channels(LONG* value) override
    {
        return Guarded(kIdChannels, [&] { Out(value) = Format().channels; });
    }

    HRESULT get_BitsPerChannel(LONG* value) override
    {
        return Guarded(kIdBitsPerChannel, [&] { Out(value) = Format().bitsPerChannel; });
    }

    HRESULT get_BytesPerSample(LONG* value) override
    {
        return Guarded(kIdBytesPerSample, [&] { Out(value) = Format().BytesPerSample(); });
    }

    HRESULT get_SampleClass(hxSampleClass* value) override
    {
        return Guarded(kIdSampleClass, [&] { Out(value) = Format().sampleClass; });
    }

    HRESULT get_ColorClass(hxColorClass* value) override
    {
        return Guarded(kIdColorClass, [&] { Out(value) = Format().colorClass; });
    }

    HRESULT get_CurrentFrame(LONG* value) override
    {
        return Guarded(kIdCurrentFrame, [&] { Out(value) = Model().CurrentFrame(); });
    }

    HRESULT put_CurrentFrame(LONG value) override
    {
        return Guarded(kIdCurrentFrame, [&] {
            // Setting the frame that is current already announces nothing, so a listener that
            // writes the same value back does not set off another round of announcements.
            if (value == Model().CurrentFrame())
                return;
            Model().SetCurrentFrame(value);
            FireObjectNotify(kIdCurrentFrame);
        });
    }

    HRESULT get_FrameCount(LONG* value) override
    {
        return Guarded(kIdFrameCount, [&] { Out(value) = Store().Count(); });
    }

    HRESULT AppendFrames(LONG count) override
    {
        return Guarded(kIdAppendFrames, [&] {
            // An image without frames is refused rather than given its first ones here. The model
            // is told of the change before the listeners are, so that what they read in answer is
            // up to date.
            Require(Store().Count() > 0, hxheNoFrames);
            Store().Append(count);
            Model().NotePixelsChanged();
            FireObjectNotify(kIdFrameCount);
        });
    }

    HRESULT get_FrameSelection(VARIANT* value) override
    {
        return Guarded(kIdFrameSelection, [&] { Out(value) = Variant(Model().Selection()); });
    }

    HRESULT put_FrameSelection(VARIANT value) override
    {
        return Guarded(kIdFrameSelection, [&] { Model().SetSelection(value); });
    }

    HRESULT get_UseFrameSelection(VARIANT_BOOL* value) override
    {
        return Guarded(kIdUseFrameSelection,
                       [&] { Out(value) = ToVariantBool(Model().UsesSelection()); });
    }

    HRESULT put_UseFrameSelection(VARIANT_BOOL value) override
    {
        return Guarded(kIdUseFrameSelection,
                       [&] { Model().SetUsesSelection(value != VARIANT_FALSE); });
    }

    HRESULT get_Frame(LONG index, IHxFrame** frame) override
    {
        return Guarded(kIdFrame,
                       [&] { MakeFrame(*this, Model().ResolveFrame(index)).CopyTo(frame); });
    }

    HRESULT get_Frames(VARIANT selector, IHxFrames** frames) override
    {
        // The selector is resolved now, and the list keeps the resulting numbers: a selection that
        // changes later does not change a list that was handed out.
        return Guarded(kIdFrames,
                       [&] { MakeFrameList(*this, Model().FramesOf(selector)).CopyTo(frames); });
    }

    // A hold is not needed, since a view holds its frame and the frames read last are cached; a
    // withdrawn one lets those frames leave the cache.
    HRESULT HoldFrames(double priority, VARIANT selector, double) override
    {
        return Guarded(kIdHoldFrames, [&] {
            if (priority < 0) {
                for (const int frame : Model().FramesOf(selector))
                    Store().Release(frame);
            }
        });
    }
    HRESULT Lock(VARIANT_BOOL) override { return S_OK; }

    HRESULT CreateDataAccess(VARIANT type, LONG channel, LONG frame, LONG left, LONG top,
                             LONG right, LONG bottom, IHxImageData** data) override
    {
        return Guarded(kIdCreateDataAccess, [&] {
            const PixelRect whole = Store().Bounds();
            // The right and the bottom edge are replaced separately. In an image whose bounds end
            // at 512 and 256, a request from 100, 50 to hxiiImageEdge, 200 gives the area 100, 50,
            // 512, 200. Other values are passed on as given.
            const PixelRect area = {left, top, right == hxiiImageEdge ? whole.right : right,
                                    bottom == hxiiImageEdge ? whole.bottom : bottom};
            MakeImageData(*this, {FormatFrom(type, Format()), channel, frame, area}).CopyTo(data);
        });
    }

    HRESULT ConvertedCopy(VARIANT type, LONG creationFlags, VARIANT sourceRange,
                          VARIANT targetRange, IHxImage** copy) override
    {
        return Guarded(kIdConvertedCopy, [&] {
            // Takes the frames that the model reports as selected, unlike FrameCopy, which takes
            // one frame, and Duplicate, which is told its frames. The ranges stay absent when they
            // were not given.
            const CopyRequest request = {Model().SelectedFrames(), FormatFrom(type, Format()),
                                         OptionalRange(sourceRange), OptionalRange(targetRange),
                                         creationFlags};
            CopyImage(*this, request, *list_).CopyTo(copy);
        });
    }

    HRESULT FrameCopy(LONG frame, LONG creationFlags, IHxImage** copy) override
    {
        return Guarded(kIdFrameCopy, [&] {
            // The fields that are not named keep their defaults, so neither range is given and the
            // format stays that of this image.
            const CopyRequest request = {.frames = {Model().ResolveFrame(frame)},
                                         .format = Format(),
                                         .creationFlags = creationFlags};
            CopyImage(*this, request, *list_).CopyTo(copy);
        });
    }

    HRESULT get_RangeMinimum(double* value) override
    {
        return Guarded(kIdRangeMinimum, [&] { Out(value) = Model().Range().low; });
    }

    HRESULT put_RangeMinimum(double value) override
    {
        return Guarded(kIdRangeMinimum, [&] {
            // Only this limit is changed, and it is in place before the announcement, so that a
            // listener that reads the range gets the new one.
            Model().RangeSettings().low = value;
            FireObjectNotify(kIdRangeMinimum);
        });
    }

    HRESULT get_RangeMaximum(double* value) override
    {
        return Guarded(kIdRangeMaximum, [&] { Out(value) = Model().Range().high; });
    }

    HRESULT put_RangeMaximum(double value) override
    {
        return Guarded(kIdRangeMaximum, [&] {
            Model().RangeSettings().high = value;
            FireObjectNotify(kIdRangeMaximum);
        });
    }

    HRESULT get_DisplayRange(IHxDisplayRange** value) override
    {
        return Guarded(kIdDisplayRange,
                       [&] { MakeDisplayRange(*this, hxiiAllChannels).CopyTo(value); });
    }

    HRESULT get_DisplayChannels(IHxDisplayChannels** value) override
    {
        return Guarded(kIdDisplayChannels, [&] { MakeDisplayChannels(*this).CopyTo(value); });
    }

    HRESULT get_PseudoColor(IHxPseudoColor** value) override
    {
        return Guarded(kIdPseudoColor, [&] { Info().pseudoColor.CopyTo(value); });
    }

    HRESULT put_PseudoColor(IHxPseudoColor* value) override
    {
        return Guarded(kIdPseudoColor, [&] { Info().pseudoColor = value; });
    }

    HRESULT get_SpatialCalibration(IHxSpatialCalib** value) override
    {
        return Guarded(kIdSpatialCalibration, [&] { Info().spatialCalibration.CopyTo(value); });
    }

    // Listeners may still use the previous calibration, so it outlives the announcement.
    HRESULT put_SpatialCalibration(IHxSpatialCalib* value) override
    {
        return Guarded(kIdSpatialCalibration, [&] {
            // The calibration joins the engine's collection before the image takes it, so a
            // failure there leaves the image with its previous one and announces nothing. Null
            // takes the calibration away and adds nothing.
            if (value)
                Engine().SpatialCalibrations().Add(value);
            const auto previous = std::exchange(Info().spatialCalibration, value);
            FireObjectNotify(kIdSpatialCalibration);
        });
    }

    HRESULT get_IntensityCalibration(IHxIntensityCalib** value) override
    {
        return Guarded(kIdIntensityCalibration,
                       [&] { Info().Given().intensityCalibration.CopyTo(value); });
    }

    HRESULT put_IntensityCalibration(IHxIntensityCalib* value) override
    {
        return Guarded(kIdIntensityCalibration, [&] {
            if (value)
                Engine().IntensityCalibrations().Add(value);
            // `previous` is not read: it holds the old calibration until the end of the body,
            // after the listeners have been told, as for the spatial calibration.
            const auto previous = std::exchange(Info().rare->intensityCalibration, value);
            FireObjectNotify(kIdIntensityCalibration);
        });
    }

    HRESULT FindMember(BSTR name, IDispatch** member) override
    {
        return Guarded(kIdFindMember, [&] {
            // Members are looked up as extended properties of the image's item, so an image
            // without an item cannot answer. The lookup may create the property. When it yields no
            // item, the caller gets null and no error.
            Require(HostItem(), hxheNotConnected);
            const api::ObjMgrItem item = HXU::GetExtendedProperty(
                HostItem(), {.name = std::u16string(View(name))}, HXU::Lookup::CreateIfPossible);
            TryQuery<IDispatch>(item ? item.Target().Raw() : nullptr).CopyTo(member);
        });
    }

    HRESULT get_ProcessId(LONG* value) override
    {
        return Guarded(kIdProcessId, [&] { Out(value) = getpid(); });
    }

    HRESULT AnnounceChange(VARIANT frames, LONG) override
    {
        return Guarded(kIdAnnounceChange, [&] {
            // The whole image is turned into a request for all frames, as AnnouncePixels needs
            // frame numbers. The model is told before the listeners, and AnnouncePixels also marks
            // the image as modified.
            const std::vector<int> selected =
                Model().FramesOf(IsWholeImage(frames) ? Variant(hxiiAllFrames) : Variant(frames));
            Model().NotePixelsChanged();
            AnnouncePixels(selected);
        });
    }

    HRESULT Close() override
    {
        return Guarded(kIdClose, [&] {
            // The image leaves its list and ends its notifications while its frames are still
            // there. The store is cleared before source_ is replaced, since the functions that
            // AttachStorage gave the store read through source_.
            list_->Unlist(*this);
            CleanupNotify();
            Store().Clear();
            source_ = StorageSource();
        });
    }

    HRESULT Duplicate(VARIANT area, BSTR name, LONG creationFlags, VARIANT frames, LONG metadata,
                      IHxImage** copy) override
    {
        return Guarded(kIdDuplicate, [&] {
            const std::u16string_view given = View(name);
            const CopyRequest request = {
                .frames = Model().FramesOf(frames),
                .format = Format(),
                .creationFlags = creationFlags,
                .area = AreaFrom(area, Store().Bounds()),
                .name = std::u16string(given.empty() ? name_.View() : given),
                .metadata = metadata,
            };
            CopyImage(*this, request, *list_).CopyTo(copy);
        });
    }

    HRESULT MoveFramesTo(IHxImage* target) override
    {
        return Guarded(kIdMoveFramesTo, [&] {
            // The identity, size and layout checks come before anything moves, so a refused call
            // leaves both images as they were. Moving an image's frames into itself would end with
            // Close on the very image that should keep them.
            const ComPtr<HostImage> other = HostImage::Of(target);
            Require(other.Get() != this, E_INVALIDARG, "An image cannot take its own frames.");
            ImageModel& to = other->Model();
            Require(to.Frames().Width() == Store().Width() &&
                        to.Frames().Height() == Store().Height(),
                    hxheSizesDiffer);
            Require(to.Format().SameLayout(Format()), hxhePixelTypesDiffer);

            // Both counts are read before TakeFrames, which changes them. With 10 frames in the
            // target and 3 here, frames 0, 1 and 2 become 10, 11 and 12, and their details are
            // copied to those numbers.
            const int first = to.Frames().Count();
            const int count = Store().Count();
            to.Frames().TakeFrames(Store());
            // Where this image knows nothing of its frames but the target has details, the copy
            // runs with a null source, which resets any values left under the new numbers. Where
            // neither has details, nothing is done, so the target is not made to keep any.
            if (const FrameInfos* known = Model().KnownFrameDetails()) {
                for (int frame = 0; frame < count; ++frame)
                    CopyFrameDetails(known, frame, to.FrameDetails(), first + frame);
            } else if (to.KnownFrameDetails()) {
                for (int frame = 0; frame < count; ++frame)
                    CopyFrameDetails(nullptr, frame, to.FrameDetails(), first + frame);
            }
            to.NotePixelsChanged();
            other->AnnounceFrameCount();
            // Closing comes last: the details are read from this image's model up to here, and the
            // target has announced its new count by now.
            Close();
        });
    }

    HRESULT CopyMetadataFrom(IHxImage* source, LONG mask) override
    {
        return Guarded(kIdCopyMetadataFrom, [&] {
            const ComPtr<HostImage> from = HostImage::Of(source);
            // Frames are matched by number as far as both images have them: with 5 in the source
            // and 3 here, frames 0, 1 and 2 take part. The mask picks the groups that are copied.
            std::vector<int> frames(std::min(from->Model().Frames().Count(), Store().Count()));
            std::iota(frames.begin(), frames.end(), 0);
            CopyMetadataGroups(*from, *this, mask, frames);
        });
    }

    HRESULT get_Images(IHxImages** value) override
    {
        return Guarded(kIdImages, [&] { list_.CopyTo(value); });
    }

    HRESULT putref_Images(IHxImages* value) override
    {
        return Guarded(kIdImages, [&] {
            // Only the list that the image was created with is accepted, compared as COM objects
            // and not by pointer, since one object may be reached through several interfaces. The
            // call lists the image, for example after it was taken out.
            Require(IsSameObject(value, list_->ControllingUnknown()), E_INVALIDARG,
                    "An image can only join the list that made it.");
            list_->List(*this);
        });
    }

    // IHxImageEx

    HRESULT CreateScaledDataAccess(VARIANT type, LONG channel, LONG frame, VARIANT area,
                                   VARIANT sizeRatio, double targetSize, LONG flags,
                                   IHxImageData** data) override
    {
        return Guarded(kNoMember, [&] {
            // The format and the area must be settled first, as FractionFor reads both to turn
            // megabytes into a share of the pixels.
            ViewRequest request = {FormatFrom(type, Format()),
                                   channel,
                                   frame,
                                   AreaFrom(area, Store().Bounds()),
                                   RatioFrom(sizeRatio),
                                   HasAny(flags, hxvfReadOnly)};
            const bool natural = HasAny(flags, hxvfNaturalRatio);
            hxDataScaleStatus status = hxdsAsRequested;
            if (HasAny(flags, hxvfTargetSize)) {
                // A target size replaces the ratio that was passed in. With the natural flag the
                // ratio is raised to one on offer that reduces at least as much, so that the
                // target is still kept to. When no ratio meets the target, the view is made at
                // full size and its status says that the target was missed.
                const auto ratio =
                    RatioForFraction(request.area, FractionFor(targetSize, flags, request));
                request.ratio = !ratio ? kFullSize : natural ? OfferedRatioAtLeast(*ratio) : *ratio;
                status = ratio ? hxdsAsRequested : hxdsTargetMissed;
            } else if (natural) {
                // Without a target, the nearest ratio on offer will do, even one that reduces less
                // than was asked.
                request.ratio = OfferedRatio(request.ratio);
            }
            MakeImageData(*this, std::move(request), status).CopyTo(data);
        });
    }

    HRESULT get_CreationFlags(LONG* value) override
    {
        return Guarded(kNoMember, [&] { Out(value) = creationFlags_; });
    }

    HRESULT AttachStorage(IHxImageStorage* storage) override
    {
        return Guarded(kNoMember, [&] {
            Require(storage, E_POINTER);
            // Only a store that reads its frames on demand can be given a storage, as the
            // functions set below are what it then reads with.
            Require(Store().IsOnDemand(), hxheWrongState);
            // A storage that takes another's place is open before the other is let go.
            StorageSource opened(storage, Store());
            source_ = std::move(opened);
            // Areas are read one by one when the storage can do so, or when the image was created
            // never to load whole frames. Otherwise frames are loaded whole.
            if (source_.ReadsAreas() || HasAny(creationFlags_, hxicfNeverLoadWhole)) {
                // The function keeps the address of source_, a member, so it follows whatever
                // source is put there later. The format is copied into it and stays as it was at
                // this call.
                Store().SetAreaReader([source = &source_, format = Format()](
                                          int frame, const PixelRect& area, SizeRatio ratio) {
                    return source->ReadArea(frame, area, ratio, format);
                });
            } else {
                // One pointer is held in the function itself, without an allocation.
                Store().SetLoader(
                    [source = &source_](int frame, const Plane& target) {
                        source->ReadFrame(frame, target);
                    },
                    source_.WritesWholeFrames());
            }
            Model().NotePixelsChanged();
            FireObjectNotify(kIdFrameCount);
        });
    }

    HRESULT DoCommand(ULONG command, VARIANT data, VARIANT* result) override
    {
        return Guarded(kNoMember, [&] {
            // The host answers the question about levels itself when there is no storage or the
            // storage has no levels. Every other command goes to the storage, and without one the
            // answer is empty.
            if (command == hxiscfLevelForScale && !(source_ && source_.HasLevels())) {
                Out(result) = LevelFor(NaturalRatio(RatioFrom(data)));
                return;
            }
            Variant answer = source_ ? source_.Storage().DoCommand(command, data) : Variant();
            // An owner that the storage names comes first. The image's own set is looked up only
            // when the storage gave no object, which includes a null one.
            if (command == hxiscfOwner && !HoldsObject(answer))
                answer = OwningSet();
            Out(result) = std::move(answer);
        });
    }

    HRESULT get_Flags(VARIANT frames, LONG mask, LONG* value) override
    {
        return Guarded(kNoMember, [&] {
            if (IsWholeImage(frames)) {
                Out(value) = imageFlags_ & mask;
                return;
            }
            const std::vector<int> selected = Model().FramesOf(frames);
            Require(!selected.empty(), hxheNoFrames);
            // One number cannot speak for several frames, so the first of the selection answers.
            // put_Flags, by contrast, writes to each selected frame.
            Out(value) = FrameFlags(selected.front()) & mask;
        });
    }

    HRESULT put_Flags(VARIANT frames, LONG mask, LONG value) override
    {
        return Guarded(kNoMember, [&] {
            // Bits outside the mask stay as they were. With bits 1100, mask 0110 and value 0011,
            // the old part is 1000 and the new part 0010, which gives 1010.
            const auto merge = [&](LONG& bits) { bits = (bits & ~mask) | (value & mask); };
            if (IsWholeImage(frames)) {
                merge(imageFlags_);
                return;
            }
            // Writing makes the map on first use and gives each selected frame an entry. The flags
            // of the whole image are kept apart and are not merged into those of a frame.
            for (const int frame : Model().FramesOf(frames))
                merge((*frameFlags_)[frame]);
        });
    }

    HRESULT WillWriteWholeFrames() override
    {
        return Guarded(kNoMember, [&] { Store().OverwriteUnusedFrames(); });
    }

private:
    void FinalRelease() noexcept override
    {
        // The list is told before the base class ends the image, while the object is still
        // complete.
        list_->Unlist(*this);
        HostImage::FinalRelease();
    }

    static bool HoldsObject(const VARIANT& value)
    {
        const VARIANT& given = Dereferenced(value);
        // An object type with a null pointer does not count. Both pointer types share the same
        // storage in the VARIANT, so punkVal tests either.
        return (given.vt == VT_UNKNOWN || given.vt == VT_DISPATCH) && given.punkVal;
    }

    static bool IsWholeImage(const VARIANT& frames)
    {
        const VARIANT& given = Dereferenced(frames);
        // Missing values and arrays are ruled out before the conversion, which is meant for a
        // single number. An array that holds hxiiWholeImage alone is therefore taken as a list of
        // frames.
        return !IsMissing(given) && (given.vt & VT_ARRAY) == 0 && As<LONG>(given) == hxiiWholeImage;
    }

    /// The set that the image belongs to, if any.
    Variant OwningSet()
    {
        // The property is a link, and the set is what it points to. When the link, its item or the
        // item's object is absent, the answer is an empty Variant.
        const api::ObjMgrItem link =
            HXU::GetExtendedPropertyItem(ControllingUnknown(), hxhmImageSet);
        const api::ObjMgrItem set = link ? link.LinkedItem() : nullptr;
        return set && set.Target() ? Variant(set.Target().Get()) : Variant();
    }

    ImageInfo& Info() { return Model().Info(); }
    FrameStore& Store() { return Model().Frames(); }
    const PixelFormat& Format() { return Model().Format(); }
    /// A list in the tree is in the one tree of the process, whose engine is the host's own.
    api::Engine Engine()
    {
        return list_->HostItemPointer() ? TheEngine()
                                        : HXU::GetHostEngine(list_->ControllingUnknown());
    }

    LONG FrameFlags(int frame) const
    {
        // Peek looks without making the map, so asking for flags costs nothing in an image that
        // was given none. A frame without an entry has 0.
        const std::unordered_map<int, LONG>* flags = frameFlags_.Peek();
        if (!flags)
            return 0;
        const auto found = flags->find(frame);
        return found == flags->end() ? 0 : found->second;
    }

    // For writing only: taking the reference makes an entry for a frame that had no date, which is
    // why get_Date reads through KnownOr instead.
    DATE& DateOf(LONG frame)
    {
        return frame == hxiiWholeImage
                   ? Info().rare->date
                   : Model().FrameDetails().times.At(Model().ResolveFrame(frame));
    }

    /// The ratio on offer nearest to `wanted`: the scale of the level that the storage reads for
    /// it, where the storage has levels, or else a whole number.
    SizeRatio OfferedRatio(SizeRatio wanted) const
    {
        if (source_ && source_.HasLevels()) {
            // A storage with levels may still give none for this ratio, and the whole number then
            // serves.
            if (const auto level = source_.LevelScale(hxiscfLevelForScale, wanted))
                return *level;
        }
        return NaturalRatio(wanted);
    }

    /// The least ratio on offer that reduces at least as much as `wanted`: the first level of the
    /// storage so coarse, or else a whole number, which the host reduces to from the levels.
    SizeRatio OfferedRatioAtLeast(SizeRatio wanted) const
    {
        if (source_ && source_.HasLevels()) {
            // The tolerance keeps a level that misses the wanted ratio by rounding alone. If it
            // were 0.01, a wish for 4 by 4 would ask for 3.99: a level of 4 by 3.995 passes, and
            // one of 4 by 3.5 does not. The answer is checked in both directions, as a level may
            // be coarse enough in one and not in the other.
            const SizeRatio least = {wanted.x - kRatioTolerance, wanted.y - kRatioTolerance};
            const auto level = source_.LevelScale(hxiscfFirstLevelAtLeast, least);
            if (level && level->x >= least.x && level->y >= least.y)
                return *level;
        }
        return NaturalRatioAtLeast(wanted);
    }

    /// The six numbers with which a storage would describe the image at this ratio.
    Variant LevelFor(SizeRatio ratio)
    {
        const ViewRequest whole = {.format = Format(), .area = Store().Bounds(), .ratio = ratio};
        // The reduced size is taken from a view of the whole image at this ratio, so it is rounded
        // just as the views that callers get.
        const PixelRect reduced = PixelView(Model(), whole).Bounds();
        return HXU::MakeArray(
            {ratio.x, ratio.y, double(reduced.Width()), double(reduced.Height()), 0.0, 0.0});
    }

    // A counted reference, so that the list is still there for copies, for Close and for
    // FinalRelease.
    ComPtr<ImageList> list_;
    // Set once, on creation. AttachStorage consults it again, long after the constructor has used
    // it for visible_.
    LONG creationFlags_;
    // The flags of the image as a whole, reached with hxiiWholeImage as the frames argument.
    LONG imageFlags_ = 0;
    CompactText name_;
    CompactText fileName_;
    /// Held in the image itself, since a file may give a great many images a storage each.
    StorageSource source_;
    /// Of the frames that were given any.
    MadeOnUse<std::unordered_map<int, LONG>> frameFlags_;
};

} // namespace

ComPtr<HostImage> MakeImage(ImageList& list, FrameStore frames, LONG creationFlags)
{
    return Make<Image>(list, std::move(frames), creationFlags);
}

} // namespace hx::host
