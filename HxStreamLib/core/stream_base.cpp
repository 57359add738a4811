/*
 * Implements the IHxStream members that formats have in common. Interface members run their work
 * inside Guarded under their own id and hand it to session_ for file access, to stream_ for state
 * or to the format itself. Requests are kept twice: stream_.settings holds what the caller asked
 * for, stream_.extent what applies to the present file, and some getters settle open values there.
 * Questions about the set of formats go to the dispatcher, the outer object through which the
 * stream was opened.
 */
#include "HxStreamLib/core/stream_base.h"

#include "HxStreamLib/core/dispatcher_link.h"
#include "HxStreamLib/core/file_duplication.h"
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_files.h"
#include "HxStreamLib/core/stream_info.h"
#include "HxStreamLib/core/stream_storage.h"
#include "HxStreamLib/core/texts.h"
#include "common/values/arrays.h"
#include "platform/base/flags.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/storage/storage.h"
#include "platform/text/strings.h"

#include <numeric>

namespace hx::stream {
namespace {

using Id = IHxStream;

// put_Channels ignores a count outside 1 to this limit and still reports success.
constexpr LONG kMostRequestedChannels = 254;

/// A list that is left out counts from 0, as far as the other list or else the file goes.
CHxStreamFrameUtil MapFrames(const VARIANT& imageFrames, const VARIANT& streamFrames,
                             const FileLayout& file)
{
    if (IsMissing(imageFrames) && IsMissing(streamFrames)) {
        // The map is as long as the header says, so the file has to bear that out.
        if (file.frames > 1)
            CheckFileHolds(file, file.frames - 1);
        return CHxStreamFrameUtil(file.frames);
    }
    // Called twice with the arguments exchanged, so each list is either the given one or counted
    // to the length of the other. Stream frames 4 and 7 without image frames give image frames 0
    // and 1.
    const auto listOrCount = [](const VARIANT& list, const VARIANT& other) {
        if (!IsMissing(list))
            return Variant::ValueOf(list);
        std::vector<LONG> counted(HXU::ArrayArgument<LONG>(other).size());
        std::iota(counted.begin(), counted.end(), 0);
        return HXU::MakeArray(counted);
    };
    CHxStreamFrameUtil map(0);
    // The stream's list goes first and the image's second, the reverse of the parameters of
    // MapFrames.
    map.ImageStreamArrayMap(listOrCount(streamFrames, imageFrames),
                            listOrCount(imageFrames, streamFrames));
    return map;
}

// The depth may count one sample or three together: 12 and 36 both mean 12 bits per sample, hence
// 4095. Depths not listed, such as 8 or 24, give 255.
double LargestValueOfDepth(LONG bitDepth)
{
    switch (bitDepth) {
    case 1:
        return 1;
    case 12:
    case 36:
        return 4095;
    case 16:
    case 48:
        return 65535;
    default:
        return 255;
    }
}

} // namespace

StreamBase::StreamBase(REFIID formatInterface, const FormatTraits& traits)
    : Implements(formatInterface, CLSID_HxStream), StreamFormat(traits)
{
    // Best fit is on unless the host's settings say otherwise, and also when there is no host.
    stream_.settings.bestFitMode = ToVariantBool(ReadSetting(u"FileOpen", u"BestFitMode", true));
}

StreamBase::~StreamBase() = default;

void StreamBase::FinalConstruct()
{
    stream_.controllingUnknown = ControllingUnknown();
}

void StreamBase::FinalRelease() noexcept
{
    session_.ReleaseFile();
    session_.Close();
}

// The storage, info and files objects are made on first request, kept in members and reused by
// later queries. If memory runs out the pointer stays null, so the query finds nothing and a later
// one tries again. A format whose traits deny stream info falls through to the base class.
IUnknown* StreamBase::FindInterface(REFIID iid)
{
    if (iid == IID_IHxImageStorage) {
        if (!storage_)
            storage_.reset(new (std::nothrow) StreamStorage(session_, *ControllingUnknown()));
        return storage_.get();
    }
    if (iid == IID_IHxStreamInfo && Traits().hasStreamInfo) {
        if (!info_)
            info_.reset(new (std::nothrow) StreamInfo(session_, *this, *ControllingUnknown()));
        return info_.get();
    }
    if (iid == IID_IHxStreamFiles) {
        if (!files_)
            files_.reset(new (std::nothrow) StreamFiles(session_, *this, *ControllingUnknown()));
        return files_.get();
    }
    return Implements::FindInterface(iid);
}

void StreamBase::ReadStreamFrameInto(const api::Image& image, LONG imageFrame, LONG streamFrame)
{
    Require(image, E_INVALIDARG);
    // Both frames are given, so MapFrames maps exactly this one pair and counts nothing.
    session_.ReadFrames(MapFrames(Variant(imageFrame), Variant(streamFrame), Layout()), image);
}

void StreamBase::WriteImageFrame(const api::Image& image, LONG imageFrame)
{
    session_.WriteImageFrame(image, imageFrame);
}

// Life cycle.

HRESULT StreamBase::Open(VARIANT source, hxfmFileMode mode)
{
    return Guarded(Id::kIdOpen, [&] { session_.Open(source, mode); });
}

HRESULT StreamBase::Close()
{
    session_.Close();
    return S_OK;
}

HRESULT StreamBase::Reset()
{
    return Guarded(Id::kIdReset, [&] { session_.Reset(); });
}

HRESULT StreamBase::Clone(IHxStream** destination)
{
    // The destination must already hold a stream that derives from this class. Nothing is created;
    // settings are copied into the caller's object.
    return Guarded(Id::kIdClone, [&] {
        const ComPtr<StreamBase> other = ImplementationOf<StreamBase>(Result(destination));
        Require(other, E_INVALIDARG);
        CopySettingsTo(*other);
    });
}

HRESULT StreamBase::Duplicate(VARIANT destination)
{
    return Guarded(Id::kIdDuplicate, [&] {
        // Text names a file to copy to; anything else must be an object that offers IStorage.
        // Dereferencing first lets a BSTR passed by reference count as text too.
        if (Dereferenced(destination).vt == VT_BSTR) {
            Require(!Path().empty(), kNotOpen);
            return CopyFileTo(Path(), ToPath(As<std::u16string>(destination)));
        }
        const ComPtr<IStorage> storage = TryQuery<IStorage>(ObjectOf(destination));
        Require(storage, E_INVALIDARG);
        const std::u16string_view name = BaseName(stream_.fullPathName);
        // The stored name comes from the full path name, which a caller may have changed since
        // opening, while the bytes come from Path().
        CopyFileToStorage(Path(), *storage, HxMakeSafeName(name.empty() ? u"untitled.tif" : name));
    });
}

HRESULT StreamBase::get_IsOpen(VARIANT_BOOL* isOpen)
{
    return Guarded(Id::kIdIsOpen, [&] { Result(isOpen) = ToVariantBool(IsOpen()); });
}

HRESULT StreamBase::get_ReadWriteMode(hxfmFileMode* mode)
{
    return Guarded(Id::kIdReadWriteMode, [&] { Result(mode) = Settings().readWriteMode; });
}

HRESULT StreamBase::put_ReadWriteMode(hxfmFileMode mode)
{
    stream_.settings.readWriteMode = mode;
    return S_OK;
}

HRESULT StreamBase::get_Flags(hxsfStreamFlags* flags)
{
    return Guarded(Id::kIdFlags, [&] { Result(flags) = Settings().flags; });
}

HRESULT StreamBase::put_Flags(hxsfStreamFlags flags)
{
    stream_.settings.flags = flags;
    // notSaveAs is the inverse of one flag, so the two have to be set together.
    stream_.settings.notSaveAs = !HasAny(flags, hxsfIsSaveAs);
    return S_OK;
}

// Reading and writing.

HRESULT StreamBase::Read(LONG flags, IHxImage** image)
{
    return Guarded(Id::kIdRead, [&] {
        // The result is cleared first, so that a failed read leaves null and not an old pointer.
        Result(image) = nullptr;
        *image = session_.Read(flags).Detach();
    });
}

HRESULT StreamBase::ReadFrames(VARIANT imageFrames, VARIANT streamFrames, hxlfLoadFlags flags,
                               IHxImage** image)
{
    return Guarded(Id::kIdReadFrames, [&] {
        // Any other flag is refused before the file is touched.
        Require(flags == hxlfNoFlags || flags == hxlfCropStreamToImage, E_INVALIDARG);
        api::Image filled =
            session_.ReadFrames(MapFrames(imageFrames, streamFrames, Layout()), Result(image));
        // An image passed in is filled in place and keeps its pointer. Only when the caller passed
        // none is the new image detached into the result; otherwise the local reference is
        // released on return.
        if (!*image)
            *image = filled.Detach();
    });
}

HRESULT StreamBase::Write(VARIANT image)
{
    return Guarded(Id::kIdWrite, [&] { session_.Write(image); });
}

HRESULT StreamBase::get_LoadStatus(hxslsLoadStatus* status)
{
    return Guarded(Id::kIdLoadStatus, [&] {
        // A finished load is not enough: the session's frame count must also match the layout, or
        // the status is incomplete.
        const bool complete = IsLoadComplete() && session_.TotalFrames() == Layout().frames;
        Result(status) = complete ? hxslsLoadComplete : hxslsLoadIncomplete;
    });
}

// The file.

HRESULT StreamBase::get_FileName(BSTR* name)
{
    return Guarded(Id::kIdFileName, [&] {
        Result(name) = nullptr;
        // Without a name the result stays null instead of becoming an empty string.
        if (!stream_.FileName().empty())
            *name = AllocBstr(stream_.FileName());
    });
}

HRESULT StreamBase::get_FullPathName(BSTR* path)
{
    return Guarded(Id::kIdFullPathName, [&] { ReturnText(path, stream_.fullPathName); });
}

HRESULT StreamBase::put_FullPathName(BSTR path)
{
    return Guarded(Id::kIdFullPathName, [&] {
        stream_.fullPathName = View(path);
        // An open file is only given another name; it stays where it is.
        if (!IsOpen())
            stream_.openedPath.clear();
    });
}

HRESULT StreamBase::get_Source(VARIANT* source)
{
    return Guarded(Id::kIdSource, [&] { Result(source) = Variant(session_.source); });
}

HRESULT StreamBase::put_Source(VARIANT source)
{
    return Guarded(Id::kIdSource, [&] { session_.source = Variant::ValueOf(source); });
}

HRESULT StreamBase::get_Destination(VARIANT* destination)
{
    return Guarded(Id::kIdDestination,
                   [&] { Result(destination) = Variant(session_.destination); });
}

HRESULT StreamBase::put_Destination(VARIANT destination)
{
    return Guarded(Id::kIdDestination,
                   [&] { session_.destination = Variant::ValueOf(destination); });
}

HRESULT StreamBase::get_IsMemoryFile(VARIANT_BOOL* isMemoryFile)
{
    // A stream counts as a memory file as long as it has no full path name, so setting one changes
    // this answer.
    return Guarded(Id::kIdIsMemoryFile,
                   [&] { Result(isMemoryFile) = ToVariantBool(stream_.fullPathName.empty()); });
}

HRESULT StreamBase::get_Format(BSTR* format)
{
    return Guarded(Id::kIdFormat, [&] { ReturnText(format, session_.formatKey); });
}

HRESULT StreamBase::put_Format(BSTR format)
{
    // Keys are kept in lower case, so "TIF" and "tif" choose the same format.
    return Guarded(Id::kIdFormat, [&] { session_.formatKey = ToLower(View(format)); });
}

HRESULT StreamBase::get_StorageSize(LONG* size)
{
    return Guarded(Id::kIdStorageSize, [&] {
        Result(size) = 0;
        // The session's own measurement comes first. A size too large for LONG is reported as
        // 2147483647 and does not wrap to a negative number.
        if (const std::optional<std::uint64_t> measured = session_.StorageSize()) {
            *size = Saturate<LONG>(static_cast<double>(*measured));
            return;
        }
        const auto dispatcher = TryQuery<IDispatcherLink>(ControllingUnknown());
        // The fallback is for streams without a path. The order of the conditions matters: the
        // dispatcher is asked last, and only once it is known to exist.
        Require(Path().empty() && dispatcher && SUCCEEDED(dispatcher->GetCachedStorageSize(size)),
                kNotOpen);
    });
}

// What is read of it.

HRESULT StreamBase::get_Width(LONG* width)
{
    // Reading the width also fixes it: if none was requested, the file's width is stored as the
    // output width. Height and channels work alike.
    return Guarded(Id::kIdWidth,
                   [&] { Result(width) = SettledOutput(&OutputGeometry::width, Layout().width); });
}

HRESULT StreamBase::put_Width(LONG width)
{
    SetOutput(&OutputGeometry::width, width);
    return S_OK;
}

HRESULT StreamBase::get_Height(LONG* height)
{
    return Guarded(Id::kIdHeight, [&] {
        Result(height) = SettledOutput(&OutputGeometry::height, Layout().height);
    });
}

HRESULT StreamBase::put_Height(LONG height)
{
    SetOutput(&OutputGeometry::height, height);
    return S_OK;
}

HRESULT StreamBase::get_Channels(LONG* channels)
{
    return Guarded(Id::kIdChannels, [&] {
        Result(channels) = SettledOutput(&OutputGeometry::channels, Layout().channels);
    });
}

HRESULT StreamBase::put_Channels(LONG channels)
{
    if (channels >= 1 && channels <= kMostRequestedChannels)
        SetOutput(&OutputGeometry::channels, channels);
    return S_OK;
}

HRESULT StreamBase::get_OriginX(LONG* x)
{
    // Origins need no settling, unlike the sizes, and are returned as they stand.
    return Guarded(Id::kIdOriginX, [&] { Result(x) = stream_.extent.output.originX; });
}

HRESULT StreamBase::put_OriginX(LONG x)
{
    SetOutput(&OutputGeometry::originX, x);
    return S_OK;
}

HRESULT StreamBase::get_OriginY(LONG* y)
{
    return Guarded(Id::kIdOriginY, [&] { Result(y) = stream_.extent.output.originY; });
}

HRESULT StreamBase::put_OriginY(LONG y)
{
    SetOutput(&OutputGeometry::originY, y);
    return S_OK;
}

HRESULT StreamBase::get_StartFrame(LONG* frame)
{
    return Guarded(Id::kIdStartFrame, [&] { Result(frame) = stream_.extent.startFrame; });
}

HRESULT StreamBase::put_StartFrame(LONG frame)
{
    return Guarded(Id::kIdStartFrame, [&] {
        // The check runs before anything is stored, so a refused frame leaves the old range in
        // place.
        CheckFrameSetting(frame);
        // A frame of -1 passes the check and means the first frame here, so it is stored as 0.
        stream_.extent.startFrame = stream_.settings.extent.startFrame = std::max(frame, 0);
        // The current frame only moves forward: at frame 5, a start of 8 moves it to 8, while a
        // start of 2 leaves it at 5.
        stream_.currentFrame = std::max(stream_.currentFrame, frame);
    });
}

HRESULT StreamBase::get_EndFrame(LONG* frame)
{
    return Guarded(Id::kIdEndFrame, [&] { Result(frame) = stream_.extent.endFrame; });
}

HRESULT StreamBase::put_EndFrame(LONG frame)
{
    return Guarded(Id::kIdEndFrame, [&] {
        CheckFrameSetting(frame);
        // The setting keeps kLastFrame as asked, while the extent gets a real index, such as 9 for
        // a file of 10 frames. Storing the index in both would lose the request for the last
        // frame.
        stream_.settings.extent.endFrame = frame;
        stream_.extent.endFrame = frame == ReadExtent::kLastFrame ? Layout().frames - 1 : frame;
    });
}

HRESULT StreamBase::get_CurrentFrame(LONG* frame)
{
    return Guarded(Id::kIdCurrentFrame, [&] { Result(frame) = CurrentFrame(); });
}

HRESULT StreamBase::get_FrameRange(VARIANT* range)
{
    // A null pointer is reported as a bad argument; a valid one learns that the property is not
    // implemented.
    return ReportHResult(range ? E_NOTIMPL : E_INVALIDARG, Id::kIdFrameRange);
}

HRESULT StreamBase::put_FrameRange(VARIANT)
{
    return ReportHResult(E_NOTIMPL, Id::kIdFrameRange);
}

HRESULT StreamBase::get_LoadMethod(hxlfLoadFrame* method)
{
    return Guarded(Id::kIdLoadMethod, [&] { Result(method) = hxLoadAllFrames; });
}

HRESULT StreamBase::put_LoadMethod(hxlfLoadFrame)
{
    // Accepted without effect, since get_LoadMethod answers hxLoadAllFrames whatever was set.
    return S_OK;
}

HRESULT StreamBase::get_PreviewMode(VARIANT_BOOL* preview)
{
    return Guarded(Id::kIdPreviewMode,
                   [&] { Result(preview) = ToVariantBool(Settings().previewMode); });
}

HRESULT StreamBase::put_PreviewMode(VARIANT_BOOL preview)
{
    // Callers rely on this to set the progress meter as well.
    stream_.settings.previewMode = stream_.settings.showProgressMeter = preview == VARIANT_TRUE;
    return S_OK;
}

HRESULT StreamBase::get_PreviewWidth(LONG* width)
{
    // Outside preview mode, or before a width is known, this is the preview width of a default
    // OutputGeometry.
    return Guarded(Id::kIdPreviewWidth, [&] { Result(width) = SettledPreview().previewWidth; });
}

HRESULT StreamBase::get_PreviewHeight(LONG* height)
{
    return Guarded(Id::kIdPreviewHeight, [&] { Result(height) = SettledPreview().previewHeight; });
}

HRESULT StreamBase::get_LineSize(LONG* bytes)
{
    return Guarded(Id::kIdLineSize, [&] {
        // An image at hand takes precedence over the layout for width and channels, but the sample
        // size is the layout's in both cases.
        const api::Image& image = session_.Image();
        const std::int64_t width = image ? image.Width() : Layout().width;
        const LONG channels = image ? image.Channels() : Layout().channels;
        // The part left of the origin is not counted. A width of 512 with origin 12, 3 channels
        // and 2 bytes a sample gives 500 * 3 * 2 = 3000.
        const LONG size = CheckedProduct<LONG>(width - stream_.extent.output.originX, channels,
                                               Layout().SampleBytes());
        // With neither an image nor a path name there is no line to measure, and the answer is 0.
        Result(bytes) = image || !stream_.fullPathName.empty() ? size : 0;
    });
}

HRESULT StreamBase::get_BestFitMode(VARIANT_BOOL* bestFit)
{
    return Guarded(Id::kIdBestFitMode, [&] { Result(bestFit) = Settings().bestFitMode; });
}

HRESULT StreamBase::put_BestFitMode(VARIANT_BOOL bestFit)
{
    stream_.settings.bestFitMode = bestFit;
    return S_OK;
}

HRESULT StreamBase::get_RangeMin(double* minimum)
{
    return Guarded(Id::kIdRangeMin, [&] {
        const ValueRange& range = Metadata().displayRange;
        const api::Image& image = session_.Image();
        // A minimum in the metadata wins, then the image's own, then 0. The two ends are decided
        // separately, so one may come from the metadata and the other from the image.
        Result(minimum) = range.HasMinimum() ? range.minimum : image ? image.RangeMinimum() : 0;
    });
}

HRESULT StreamBase::put_RangeMin(double minimum)
{
    // The getters and CopySettingsTo read the metadata, so a value stored only in the settings
    // would not show up there.
    Metadata().displayRange.minimum = stream_.settings.displayRange.minimum = minimum;
    return S_OK;
}

HRESULT StreamBase::get_RangeMax(double* maximum)
{
    return Guarded(Id::kIdRangeMax, [&] {
        const ValueRange& range = Metadata().displayRange;
        const api::Image& image = session_.Image();
        // The last resort depends on the depth: a 12-bit file with neither a range nor an image
        // reports 4095.
        Result(maximum) = range.HasMaximum() ? range.maximum
                          : image            ? image.RangeMaximum()
                                             : LargestValueOfDepth(Layout().bitDepth);
    });
}

HRESULT StreamBase::put_RangeMax(double maximum)
{
    Metadata().displayRange.maximum = stream_.settings.displayRange.maximum = maximum;
    return S_OK;
}

HRESULT StreamBase::HasDynamicRange(VARIANT_BOOL* hasRange)
{
    return Guarded(Id::kIdHasDynamicRange,
                   [&] { Result(hasRange) = ToVariantBool(Metadata().displayRange.IsProper()); });
}

HRESULT StreamBase::get_ShowProgressMeter(VARIANT_BOOL* show)
{
    return Guarded(Id::kIdShowProgressMeter,
                   [&] { Result(show) = ToVariantBool(Settings().showProgressMeter); });
}

HRESULT StreamBase::put_ShowProgressMeter(VARIANT_BOOL show)
{
    stream_.settings.showProgressMeter = show == VARIANT_TRUE;
    return S_OK;
}

// What the file holds.

HRESULT StreamBase::get_TotalFrames(LONG* count)
{
    return Guarded(Id::kIdTotalFrames, [&] { Result(count) = session_.TotalFrames(); });
}

HRESULT StreamBase::get_IsMovie(VARIANT_BOOL* isMovie)
{
    // A movie is anything with more than one frame; the frame rate plays no part.
    return Guarded(Id::kIdIsMovie,
                   [&] { Result(isMovie) = ToVariantBool(session_.TotalFrames() > 1); });
}

HRESULT StreamBase::get_BitDepth(LONG* bits)
{
    return Guarded(Id::kIdBitDepth, [&] { Result(bits) = Layout().bitDepth; });
}

HRESULT StreamBase::get_SizeOfDataType(LONG* bytes)
{
    return Guarded(Id::kIdSizeOfDataType, [&] { Result(bytes) = Layout().SampleBytes(); });
}

HRESULT StreamBase::get_DataTypeString(BSTR* text)
{
    return Guarded(Id::kIdDataTypeString,
                   [&] { ReturnText(text, DataTypeName(Layout().dataType)); });
}

HRESULT StreamBase::get_ColorSpace(BSTR* text)
{
    return Guarded(Id::kIdColorSpace,
                   [&] { ReturnText(text, ColorModelName(Layout().colorModel)); });
}

HRESULT StreamBase::get_Title(BSTR* title)
{
    return Guarded(Id::kIdTitle, [&] { ReturnText(title, Metadata().title); });
}

HRESULT StreamBase::get_Comments(BSTR* comments)
{
    return Guarded(Id::kIdComments, [&] { ReturnText(comments, Metadata().comments); });
}

HRESULT StreamBase::get_Artist(BSTR* artist)
{
    return Guarded(Id::kIdArtist, [&] { ReturnText(artist, Metadata().artist); });
}

// What the format can do.

HRESULT StreamBase::get_SubClass(IDispatch** object)
{
    // A query would go to the dispatcher and give its interface.
    return Guarded(Id::kIdSubClass, [&] {
        ComPtr(static_cast<IDispatch*>(FindInterface(IDispatch::kIid))).CopyTo(&Result(object));
    });
}

HRESULT StreamBase::put_SubClass(IDispatch*)
{
    return S_OK;
}

HRESULT StreamBase::get_ReadOnly(VARIANT_BOOL* readOnly)
{
    return Guarded(Id::kIdReadOnly, [&] { Result(readOnly) = ToVariantBool(Traits().readOnly); });
}

HRESULT StreamBase::get_IsLossy(VARIANT_BOOL* lossy)
{
    return Guarded(Id::kIdIsLossy, [&] { Result(lossy) = ToVariantBool(IsLossy()); });
}

HRESULT StreamBase::get_FormatCharacteristics(hxsfFormatCharacteristics* characteristics)
{
    return Guarded(Id::kIdFormatCharacteristics,
                   [&] { Result(characteristics) = Traits().characteristics; });
}

HRESULT StreamBase::SupportsImageType(VARIANT* type, VARIANT_BOOL* supported)
{
    return Guarded(Id::kIdSupportsImageType, [&] {
        // A null type is allowed and is asked about as hxptNone.
        Result(supported) =
            ToVariantBool(IsImageTypeSupported(type ? ImageTypeCode(*type) : hxptNone));
    });
}

HRESULT StreamBase::get_Compression(LONG* compression)
{
    return Guarded(Id::kIdCompression, [&] { Result(compression) = GetCompression(); });
}

HRESULT StreamBase::put_Compression(LONG compression)
{
    return Guarded(Id::kIdCompression, [&] { SetCompression(compression); });
}

HRESULT StreamBase::GetCompressionName(LONG compression, BSTR* name)
{
    return Guarded(Id::kIdGetCompressionName,
                   [&] { ReturnText(name, CompressionName(compression)); });
}

// What only some formats have.

HRESULT StreamBase::get_DateTime(BSTR* text)
{
    // This property and the software answer with empty text and not with an error, so a caller may
    // read them for any format.
    return Guarded(Id::kIdDateTime, [&] { ReturnText(text, u""); });
}

HRESULT StreamBase::get_Software(BSTR* software)
{
    return Guarded(Id::kIdSoftware, [&] { ReturnText(software, u""); });
}

HRESULT StreamBase::get_WarningLevel(hxWarningLevel* level)
{
    return Guarded(Id::kIdWarningLevel, [&] { Result(level) = hxwlNONE; });
}

HRESULT StreamBase::put_WarningLevel(hxWarningLevel)
{
    // Accepted and ignored, so setting a level does not fail on a format without warnings.
    return S_OK;
}

HRESULT StreamBase::get_TagValue(LONG, VARIANT*)
{
    // The four tag members report failure instead of ignoring the call, so a caller learns that
    // its tag was not stored or removed.
    return ReportHResult(kNotSupported, Id::kIdTagValue);
}

HRESULT StreamBase::put_TagValue(LONG, VARIANT)
{
    return ReportHResult(kNotSupported, Id::kIdTagValue);
}

HRESULT StreamBase::AddTag(hxTiffTagDataType, LONG)
{
    return ReportHResult(kNotSupported, Id::kIdAddTag);
}

HRESULT StreamBase::RemoveTag(LONG)
{
    return ReportHResult(kNotSupported, Id::kIdRemoveTag);
}

HRESULT StreamBase::GetListOfFrames(VARIANT*, LONG*)
{
    return S_OK;
}

HRESULT StreamBase::get_MultipleResolution(VARIANT_BOOL* multiple)
{
    return Guarded(Id::kIdMultipleResolution, [&] { Result(multiple) = VARIANT_FALSE; });
}

HRESULT StreamBase::get_ResolutionSizes(VARIANT* sizes)
{
    // Only the pointer is checked; what it points to is left as it was.
    return Guarded(Id::kIdResolutionSizes, [&] { Require(sizes, E_INVALIDARG); });
}

HRESULT StreamBase::get_Resolution(LONG* resolution)
{
    return Guarded(Id::kIdResolution, [&] { Result(resolution) = -1; });
}

HRESULT StreamBase::put_Resolution(LONG)
{
    return S_OK;
}

// What the dispatcher answers.

HRESULT StreamBase::get_Attributes(IHxStreamAttributes** attributes)
{
    return Guarded(Id::kIdAttributes, [&] {
        // Cleared before Dispatcher() is called, because that throws for a stream without one and
        // the caller would keep an old pointer.
        Result(attributes) = nullptr;
        return Dispatcher()->get_Attributes(attributes);
    });
}

HRESULT StreamBase::GetAllFileFormats(hxfmFileMode mode, VARIANT* extensions, VARIANT* descriptions,
                                      LONG* count)
{
    return Guarded(Id::kIdGetAllFileFormats, [&] {
        // The dispatcher's HRESULT is returned to Guarded, so its failures are not dropped. The
        // members below forward in the same way.
        return Dispatcher()->GetAllFileFormats(mode, extensions, descriptions, count);
    });
}

HRESULT StreamBase::GetCompatibleFileFormats(hxfmFileMode mode, VARIANT* image, VARIANT* flags,
                                             VARIANT* extensions, VARIANT* descriptions,
                                             LONG* count)
{
    return Guarded(Id::kIdGetCompatibleFileFormats, [&] {
        return Dispatcher()->GetCompatibleFileFormats(mode, image, flags, extensions, descriptions,
                                                      count);
    });
}

HRESULT StreamBase::GetFormatDescriptions(VARIANT* extensions, VARIANT* descriptions, LONG* count)
{
    return Guarded(Id::kIdGetFormatDescriptions, [&] {
        return Dispatcher()->GetFormatDescriptions(extensions, descriptions, count);
    });
}

HRESULT StreamBase::GetFormatExtensions(VARIANT* descriptions, VARIANT* extensions, LONG* count)
{
    return Guarded(Id::kIdGetFormatExtensions, [&] {
        return Dispatcher()->GetFormatExtensions(descriptions, extensions, count);
    });
}

HRESULT StreamBase::GetCompressionTypes(BSTR format, hxfmFileMode mode, VARIANT image,
                                        VARIANT* descriptions, VARIANT* ids, LONG* count)
{
    return Guarded(Id::kIdGetCompressionTypes, [&] {
        return Dispatcher()->GetCompressionTypes(format, mode, image, descriptions, ids, count);
    });
}

HRESULT StreamBase::GetAdditionalOptions(LONG* number, BSTR format, hxfmFileMode mode,
                                         BSTR* description, hxsovtValueType* type,
                                         hxsguiGuiRepresentation* control, VARIANT* minimum,
                                         VARIANT* maximum, VARIANT* defaultValue, LONG* propertyId)
{
    return Guarded(Id::kIdGetAdditionalOptions, [&] {
        return Dispatcher()->GetAdditionalOptions(number, format, mode, description, type, control,
                                                  minimum, maximum, defaultValue, propertyId);
    });
}

void StreamBase::SetOutput(std::int32_t OutputGeometry::*field, LONG value)
{
    // Both copies change together: the extent takes effect at once, and the settings remember the
    // request.
    stream_.extent.output.*field = stream_.settings.extent.output.*field = value;
}

LONG StreamBase::SettledOutput(std::int32_t OutputGeometry::*field, LONG inFile)
{
    std::int32_t& size = stream_.extent.output.*field;
    // Only the extent is filled in. The setting still says kFromFile, so the request itself is not
    // replaced by the size of one file.
    if (size == OutputGeometry::kFromFile)
        size = inFile;
    return size;
}

OutputGeometry StreamBase::SettledPreview()
{
    // Without a width there is nothing to scale a preview from, so the computation is skipped and
    // the extent stays unchanged.
    if (!Settings().previewMode || Layout().width < 1)
        return {};
    // The result is stored in the extent as well as returned, so the next call starts from these
    // sizes.
    return stream_.extent.output = ComputeOutputSize(Layout(), stream_.extent.output, true);
}

void StreamBase::CheckFrameSetting(LONG frame) const
{
    // For 10 frames the valid settings are -1 to 9. With no frames at all only -1 passes.
    Require(frame >= -1 && frame < Layout().frames, E_INVALIDARG);
}

void StreamBase::CopySettingsTo(StreamBase& other)
{
    StreamState& target = other.stream_;
    const StreamSettings& settings = Settings();
    // Of the output geometry only the origins are handed on; the other stream keeps its own width,
    // height and channels.
    for (const auto field : {&OutputGeometry::originX, &OutputGeometry::originY})
        other.SetOutput(field, settings.extent.output.*field);
    target.settings.extent.startFrame = settings.extent.startFrame;
    target.settings.extent.endFrame = settings.extent.endFrame;
    // The extent is copied apart from the settings, since an end frame may be kLastFrame there and
    // an actual index here.
    target.extent.startFrame = stream_.extent.startFrame;
    target.extent.endFrame = stream_.extent.endFrame;
    // The source is the range in effect, not the one in the settings, and it becomes both for the
    // other stream.
    target.settings.displayRange = target.metadata.displayRange = Metadata().displayRange;
    target.settings.flags = settings.flags;
    target.settings.readWriteMode = settings.readWriteMode;
    target.settings.bestFitMode = settings.bestFitMode;
    target.settings.previewMode = settings.previewMode;
    // This goes through the other stream's own method, which lets its format deal with the value.
    other.SetCompression(GetCompression());

    // A stream that has a file open must go on describing that file.
    if (other.session_.IsReadable())
        return;
    // These describe samples and frame count, so that a stream without a file answers like this
    // one. Width and height are not among them.
    target.layout.frames = Layout().frames;
    target.layout.dataType = Layout().dataType;
    target.layout.bitDepth = Layout().bitDepth;
    target.layout.colorModel = Layout().colorModel;
    target.metadata.framesPerSecond = Metadata().framesPerSecond;
}

ComPtr<IHxStream> StreamBase::Dispatcher()
{
    // In a stream opened through the dispatcher, the controlling object is the dispatcher and the
    // query yields its interface. In a stream that stands alone the query leads back to this
    // object, and forwarding would call itself without end; the comparison below rules that out.
    ComPtr<IHxStream> outer = Query<IHxStream>(ControllingUnknown());
    Require(outer.Get() != FindInterface(IID_IHxStream), E_NOTIMPL,
            "Only a stream that was opened through HxStream can answer this.");
    return outer;
}

} // namespace hx::stream
