/*
 * Joins the stream interface to a session that opens, closes and replaces the format object behind
 * it. Calls meant for the format object go either to the one that has a file open or to the one
 * that merely exists, so the choice between `slot_.Opened()` and `slot_.Current()` decides when
 * the dispatcher answers by itself. Setters built on `Put` and `PutTo` record the value in the
 * session's cache before passing it on, which lets the matching getters answer while no file is
 * open. Cloning carries the same state to another stream, the format object first and the settings
 * after it.
 */
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/stream_base.h"
#include "HxStreamLib/dispatch/directory_members.h"
#include "HxStreamLib/dispatch/format_directory.h"
#include "HxStreamLib/dispatch/listed_formats.h"

namespace hx::stream {
namespace {

/// Opens files of any format. Each member goes to the object of the file's format; without one it
/// is answered from the dispatcher's own settings, or from what the last file has left.
class CHxStream final : public Implements<DirectoryMembers, Implementation<CHxStream>> {
public:
    static constexpr IID kImplementationIid = Guid("1CEBCFA4-3672-11D4-81D4-0001022B014F");

    // Life cycle.

    HRESULT Open(VARIANT source, hxfmFileMode mode) override
    {
        return Guarded(kIdOpen, [&] { return session_.Open(source, mode); });
    }

    HRESULT Close() override
    {
        // The attributes are dropped before the session closes the file, because `Opened()` could
        // not tell afterwards that there was one. Closing a stream that has no open file leaves
        // them as they are.
        if (slot_.Opened())
            attributes_.Forget();
        return Guarded(kIdClose, [&] { session_.Close(); });
    }

    HRESULT Reset() override
    {
        return Guarded(kIdReset, [&] { return session_.Reset(); });
    }

    HRESULT Clone(IHxStream** destination) override
    {
        return Guarded(kIdClone, [&] {
            // The parameter goes both ways. A stream that the caller passes in receives the
            // settings itself; only a null pointer is replaced by a new dispatcher, whose
            // reference `Detach` hands over to the caller.
            if (!Result(destination))
                *destination = Make<CHxStream>().Detach();
            return CopySettingsTo(**destination);
        });
    }

    HRESULT Duplicate(VARIANT destination) override
    {
        return Guarded(kIdDuplicate, [&] { return session_.Duplicate(destination); });
    }

    HRESULT get_IsOpen(VARIANT_BOOL* isOpen) override
    {
        return Guarded(kIdIsOpen, [&] { Result(isOpen) = ToVariantBool(bool(slot_.Opened())); });
    }

    HRESULT get_ReadWriteMode(hxfmFileMode* mode) override
    {
        // Answered from the settings alone, even while a file is open.
        return Guarded(kIdReadWriteMode, [&] { Result(mode) = settings_.mode; });
    }

    HRESULT put_ReadWriteMode(hxfmFileMode mode) override
    {
        // The mode goes to the settings and the cache only. A format object that has a file open
        // is not told of it here.
        settings_.mode = mode;
        return Guarded(kIdReadWriteMode, [&] { cache_.Store(kIdReadWriteMode, mode); });
    }

    HRESULT get_Flags(hxsfStreamFlags* flags) override
    {
        return Guarded(kIdFlags, [&] { Result(flags) = session_.Flags(); });
    }

    HRESULT put_Flags(hxsfStreamFlags flags) override
    {
        return Guarded(kIdFlags, [&] {
            // The caller can change only the bits in `hxsfUserFlags`; all others keep their
            // present state, whatever is passed in. If that mask were 0x0F, present flags of 0x35
            // and an argument of 0xF2 would give 0x30 | 0x02 = 0x32.
            return session_.SetFlags((session_.Flags() & ~hxsfUserFlags) | (flags & hxsfUserFlags));
        });
    }

    // What needs an open file.

    HRESULT Read(LONG flags, IHxImage** image) override
    {
        return Guarded(kIdRead, [&] {
            // Cleared before the session runs, so that a failure on the way does not leave a stale
            // pointer with the caller. As is usual for a COM out parameter, whatever it held is
            // not released.
            Result(image) = nullptr;
            return session_.Read(flags, image);
        });
    }

    HRESULT Write(VARIANT image) override
    {
        return Guarded(kIdWrite, [&] { return session_.Write(image); });
    }

    HRESULT ReadFrames(VARIANT imageFrames, VARIANT streamFrames, hxlfLoadFlags flags,
                       IHxImage** image) override
    {
        // Like the list of frames and the tags below, this has no answer of the dispatcher's own:
        // with no open file it reports kNotOpen and does not touch `image`.
        return Forward(kIdReadFrames, &IHxStream::ReadFrames, imageFrames, streamFrames, flags,
                       image);
    }

    HRESULT GetListOfFrames(VARIANT* list, LONG* count) override
    {
        return Forward(kIdGetListOfFrames, &IHxStream::GetListOfFrames, list, count);
    }

    HRESULT HasDynamicRange(VARIANT_BOOL* hasRange) override
    {
        return Forward(kIdHasDynamicRange, &IHxStream::HasDynamicRange, hasRange);
    }

    HRESULT get_TagValue(LONG key, VARIANT* value) override
    {
        // The pointer is checked before the file, so null gives E_INVALIDARG even when no file is
        // open, and the format object is not called with it.
        return value ? Forward(kIdTagValue, &IHxStream::get_TagValue, key, value)
                     : ReportHResult(E_INVALIDARG, kIdTagValue);
    }

    HRESULT put_TagValue(LONG key, VARIANT value) override
    {
        return Forward(kIdTagValue, &IHxStream::put_TagValue, key, value);
    }

    HRESULT AddTag(hxTiffTagDataType type, LONG key) override
    {
        return Forward(kIdAddTag, &IHxStream::AddTag, type, key);
    }

    HRESULT RemoveTag(LONG key) override
    {
        return Forward(kIdRemoveTag, &IHxStream::RemoveTag, key);
    }

    // The file.

    HRESULT get_FileName(BSTR* name) override
    {
        // A format object that exists but has no file open is not asked; the name then comes from
        // the path that the session holds.
        return GetOr(kIdFileName, slot_.Opened(), &IHxStream::get_FileName, name,
                     [&] { return AllocBstr(HxFileNameFromPath(session_.FileName())); });
    }

    HRESULT get_FullPathName(BSTR* path) override
    {
        return GetOr(kIdFullPathName, slot_.Opened(), &IHxStream::get_FullPathName, path, [&] {
            const std::u16string& name = session_.FileName();
            // The session's name goes before the cached one, which serves only while the session
            // has none. Both branches allocate, so the caller gets a string of its own to free.
            return name.empty() ? Cached<BSTR>(kIdFullPathName) : AllocBstr(name);
        });
    }

    HRESULT put_FullPathName(BSTR path) override
    {
        return Guarded(kIdFullPathName, [&] {
            // The session and the cache take the path before the format object hears of it. If an
            // open format object refuses it, they keep it all the same, and the refusal is
            // returned.
            session_.SetFileName(View(path));
            cache_.Store(kIdFullPathName, View(path));
            return PassTo(slot_.Opened(), &IHxStream::put_FullPathName, path);
        });
    }

    HRESULT get_IsMemoryFile(VARIANT_BOOL* isMemoryFile) override
    {
        // Without a format object, a stream that has no file name counts as a memory file. A new
        // dispatcher therefore answers true.
        return GetOr(kIdIsMemoryFile, slot_.Current(), &IHxStream::get_IsMemoryFile, isMemoryFile,
                     [&] { return ToVariantBool(session_.FileName().empty()); });
    }

    HRESULT get_Source(VARIANT* source) override
    {
        // Source and destination use `Current()` in getter and setter alike: with a format object
        // both talk to it, open or not, and without one both use the settings.
        return GetOr(kIdSource, slot_.Current(), &IHxStream::get_Source, source,
                     [&] { return settings_.source; });
    }

    HRESULT put_Source(VARIANT source) override
    {
        return Guarded(kIdSource, [&] {
            // Kept here even when a format object takes it too, so the value is still known once
            // that object is gone.
            settings_.source = Variant::ValueOf(source);
            return PassTo(slot_.Current(), &IHxStream::put_Source, source);
        });
    }

    HRESULT get_Destination(VARIANT* destination) override
    {
        return GetOr(kIdDestination, slot_.Current(), &IHxStream::get_Destination, destination,
                     [&] { return settings_.destination; });
    }

    HRESULT put_Destination(VARIANT destination) override
    {
        return Guarded(kIdDestination, [&] {
            settings_.destination = Variant::ValueOf(destination);
            return PassTo(slot_.Current(), &IHxStream::put_Destination, destination);
        });
    }

    // Its format.

    HRESULT get_Format(BSTR* format) override
    {
        const std::u16string& key = session_.FormatKey();
        // While a file is named but no key is known, the format object is asked, or the cache if
        // there is none, and no key is derived from the name. In the other cases the answer is the
        // usual extension for the key, which need not be the extension that the file bears.
        if (key.empty() && !session_.FileName().empty())
            return GetWhenCreated(kIdFormat, &IHxStream::get_Format, format);
        return Guarded(kIdFormat,
                       [&] { ReturnText(format, UsualExtension(session_.SettleFormatKey())); });
    }

    HRESULT put_Format(BSTR format) override
    {
        return Guarded(kIdFormat, [&] { session_.ChooseFormat(View(format)); });
    }

    HRESULT get_SubClass(IDispatch** object) override
    {
        return Guarded(kIdSubClass, [&] {
            Result(object) = nullptr;
            // This may create the format object, and it throws while no format is known; `object`
            // is null by then. The slot is told of the loan before the pointer leaves, since the
            // caller can hold its reference for longer than the session keeps the object.
            const FormatObject format = session_.RequireFormat();
            slot_.NoteLent();
            ComPtr(&*format).CopyTo(object);
        });
    }

    HRESULT put_SubClass(IDispatch* object) override
    {
        return Guarded(kIdSubClass, [&] { session_.AdoptFormat(object); });
    }

    HRESULT get_Attributes(IHxStreamAttributes** attributes) override
    {
        return Guarded(kIdAttributes,
                       [&] { attributes_.Get(*this, session_).CopyTo(&Result(attributes)); });
    }

    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics* characteristics) override
    {
        return Guarded(kIdFormatCharacteristics, [&] {
            // Emptied first because `RequireFormat` can throw. Unlike `SupportsImageType`, this
            // creates the format object if need be, so it can answer before Open once a format is
            // known.
            Result(characteristics) = hxsfcNoFlags;
            return session_.RequireFormat()->get_FormatCharacteristics(characteristics);
        });
    }

    HRESULT SupportsImageType(VARIANT* type, VARIANT_BOOL* supported) override
    {
        return Guarded(kIdSupportsImageType, [&] {
            // Without a format object the answer stays false and the call succeeds; none is
            // created for the question.
            Result(supported) = VARIANT_FALSE;
            return PassTo(slot_.Current(), &IHxStream::SupportsImageType, type, supported);
        });
    }

    HRESULT get_Compression(LONG* compression) override
    {
        return GetOr(kIdCompression, slot_.Current(), &IHxStream::get_Compression, compression,
                     [&] { return settings_.compression; });
    }

    HRESULT put_Compression(LONG compression) override
    {
        // Set ahead of the cache and the format object, because the getter without a format object
        // and `CopySettingsTo` both read the settings.
        settings_.compression = compression;
        return PutTo(kIdCompression, slot_.Current(), &IHxStream::put_Compression, compression);
    }

    // Its frames and resolutions.

    HRESULT get_StartFrame(LONG* frame) override
    {
        // The format object writes straight into the settings, and its result is dropped. The
        // getter thus also refreshes the dispatcher's copy, which remains the answer when the
        // object has gone. With neither an object nor a value set, it gives the initial -1.
        PassTo(slot_.Current(), &IHxStream::get_StartFrame, &settings_.startFrame);
        return Guarded(kIdStartFrame, [&] { Result(frame) = settings_.startFrame; });
    }

    HRESULT put_StartFrame(LONG frame) override
    {
        settings_.startFrame = frame;
        // Recounted at once, because `get_TotalFrames` answers from the settings while no file is
        // open.
        settings_.CountFrames();
        return PutTo(kIdStartFrame, slot_.Current(), &IHxStream::put_StartFrame, frame);
    }

    HRESULT get_EndFrame(LONG* frame) override
    {
        PassTo(slot_.Current(), &IHxStream::get_EndFrame, &settings_.endFrame);
        return Guarded(kIdEndFrame, [&] { Result(frame) = settings_.endFrame; });
    }

    HRESULT put_EndFrame(LONG frame) override
    {
        settings_.endFrame = frame;
        settings_.CountFrames();
        return PutTo(kIdEndFrame, slot_.Current(), &IHxStream::put_EndFrame, frame);
    }

    HRESULT get_TotalFrames(LONG* count) override
    {
        // Asked only of an open file, whereas the start and end are asked of any existing format
        // object. Otherwise the total is the last one read or counted, or -1 if there was none.
        PassTo(slot_.Opened(), &IHxStream::get_TotalFrames, &settings_.totalFrames);
        return Guarded(kIdTotalFrames, [&] { Result(count) = settings_.totalFrames; });
    }

    HRESULT get_FrameRange(VARIANT* range) override
    {
        return ReportHResult(range ? E_NOTIMPL : E_INVALIDARG, kIdFrameRange);
    }

    HRESULT put_FrameRange(VARIANT) override { return ReportHResult(E_NOTIMPL, kIdFrameRange); }

    HRESULT get_ResolutionSizes(VARIANT* sizes) override
    {
        return Guarded(kIdResolutionSizes, [&] {
            // Without an open file nothing is asked and the call still succeeds, so success alone
            // does not mean that sizes were delivered.
            return PassTo(slot_.Opened(), &IHxStream::get_ResolutionSizes, &Result(sizes));
        });
    }

    HRESULT get_Resolution(LONG* resolution) override
    {
        return Guarded(kIdResolution, [&] {
            // The dispatcher's own number goes in first and stands if no file is open; an open
            // format object then writes its own over it.
            Result(resolution) = settings_.resolution;
            return PassTo(slot_.Opened(), &IHxStream::get_Resolution, resolution);
        });
    }

    HRESULT put_Resolution(LONG resolution) override
    {
        settings_.resolution = resolution;
        return Put(kIdResolution, &IHxStream::put_Resolution, resolution);
    }

    // Settings that wait for the next file.

    HRESULT put_ShowProgressMeter(VARIANT_BOOL show) override
    {
        // Either the format object or the cache gets the value, not both as in `PutTo`. A value
        // given to an existing object is therefore not recorded here, and its result is returned
        // directly. The getter looks in the same order.
        if (const FormatObject format = slot_.Current())
            return format->put_ShowProgressMeter(show);
        return Guarded(kIdShowProgressMeter, [&] { cache_.Store(kIdShowProgressMeter, show); });
    }

    HRESULT get_ShowProgressMeter(VARIANT_BOOL* v) override
    {
        return GetWhenCreated(kIdShowProgressMeter, &IHxStream::get_ShowProgressMeter, v);
    }
    // This pair sets the pattern for those below. With no file open, `put_Width(640)` stores 640
    // in the cache and succeeds, and `get_Width` then reads 640 back. With a file open, the setter
    // passes the value on as well, and the getter returns what the format object says, which may
    // differ from what was put.
    HRESULT get_Width(LONG* v) override { return GetWhenOpen(kIdWidth, &IHxStream::get_Width, v); }
    HRESULT put_Width(LONG v) override { return Put(kIdWidth, &IHxStream::put_Width, v); }
    HRESULT get_Height(LONG* v) override
    {
        return GetWhenOpen(kIdHeight, &IHxStream::get_Height, v);
    }
    HRESULT put_Height(LONG v) override { return Put(kIdHeight, &IHxStream::put_Height, v); }
    HRESULT get_Channels(LONG* v) override
    {
        return GetWhenOpen(kIdChannels, &IHxStream::get_Channels, v);
    }
    HRESULT put_Channels(LONG v) override { return Put(kIdChannels, &IHxStream::put_Channels, v); }
    HRESULT get_OriginX(LONG* v) override
    {
        return GetWhenOpen(kIdOriginX, &IHxStream::get_OriginX, v);
    }
    HRESULT put_OriginX(LONG v) override { return Put(kIdOriginX, &IHxStream::put_OriginX, v); }
    HRESULT get_OriginY(LONG* v) override
    {
        return GetWhenOpen(kIdOriginY, &IHxStream::get_OriginY, v);
    }
    HRESULT put_OriginY(LONG v) override { return Put(kIdOriginY, &IHxStream::put_OriginY, v); }
    HRESULT get_RangeMin(double* v) override
    {
        return GetWhenOpen(kIdRangeMin, &IHxStream::get_RangeMin, v);
    }
    HRESULT put_RangeMin(double v) override
    {
        return Put(kIdRangeMin, &IHxStream::put_RangeMin, v);
    }
    HRESULT get_RangeMax(double* v) override
    {
        return GetWhenOpen(kIdRangeMax, &IHxStream::get_RangeMax, v);
    }
    HRESULT put_RangeMax(double v) override
    {
        return Put(kIdRangeMax, &IHxStream::put_RangeMax, v);
    }
    HRESULT get_BestFitMode(VARIANT_BOOL* v) override
    {
        return GetWhenOpen(kIdBestFitMode, &IHxStream::get_BestFitMode, v);
    }
    HRESULT put_BestFitMode(VARIANT_BOOL v) override
    {
        return Put(kIdBestFitMode, &IHxStream::put_BestFitMode, v);
    }
    HRESULT get_PreviewMode(VARIANT_BOOL* v) override
    {
        return GetWhenOpen(kIdPreviewMode, &IHxStream::get_PreviewMode, v);
    }
    HRESULT put_PreviewMode(VARIANT_BOOL v) override
    {
        return Put(kIdPreviewMode, &IHxStream::put_PreviewMode, v);
    }
    HRESULT get_LoadMethod(hxlfLoadFrame* v) override
    {
        return GetWhenOpen(kIdLoadMethod, &IHxStream::get_LoadMethod, v);
    }
    HRESULT put_LoadMethod(hxlfLoadFrame v) override
    {
        return Put(kIdLoadMethod, &IHxStream::put_LoadMethod, v);
    }
    HRESULT get_WarningLevel(hxWarningLevel* v) override
    {
        return GetWhenOpen(kIdWarningLevel, &IHxStream::get_WarningLevel, v);
    }
    HRESULT put_WarningLevel(hxWarningLevel v) override
    {
        return Put(kIdWarningLevel, &IHxStream::put_WarningLevel, v);
    }

    // What a file tells, which can still be asked after Close.

    HRESULT get_LineSize(LONG* v) override
    {
        // The getters from here on have no setter beside them. An empty cache gives success and
        // zero, so a caller cannot tell an unknown line size from one of 0.
        return GetWhenOpen(kIdLineSize, &IHxStream::get_LineSize, v);
    }
    HRESULT get_CurrentFrame(LONG* v) override
    {
        return GetWhenOpen(kIdCurrentFrame, &IHxStream::get_CurrentFrame, v);
    }
    HRESULT get_SizeOfDataType(LONG* v) override
    {
        return GetWhenOpen(kIdSizeOfDataType, &IHxStream::get_SizeOfDataType, v);
    }
    HRESULT get_BitDepth(LONG* v) override
    {
        return GetWhenOpen(kIdBitDepth, &IHxStream::get_BitDepth, v);
    }
    HRESULT get_PreviewWidth(LONG* v) override
    {
        return GetWhenOpen(kIdPreviewWidth, &IHxStream::get_PreviewWidth, v);
    }
    HRESULT get_PreviewHeight(LONG* v) override
    {
        return GetWhenOpen(kIdPreviewHeight, &IHxStream::get_PreviewHeight, v);
    }
    HRESULT get_DateTime(BSTR* v) override
    {
        return GetWhenOpen(kIdDateTime, &IHxStream::get_DateTime, v);
    }
    HRESULT get_ColorSpace(BSTR* v) override
    {
        return GetWhenOpen(kIdColorSpace, &IHxStream::get_ColorSpace, v);
    }
    HRESULT get_DataTypeString(BSTR* v) override
    {
        return GetWhenOpen(kIdDataTypeString, &IHxStream::get_DataTypeString, v);
    }
    HRESULT get_Title(BSTR* v) override { return GetWhenOpen(kIdTitle, &IHxStream::get_Title, v); }
    HRESULT get_Comments(BSTR* v) override
    {
        return GetWhenOpen(kIdComments, &IHxStream::get_Comments, v);
    }
    HRESULT get_Artist(BSTR* v) override
    {
        return GetWhenOpen(kIdArtist, &IHxStream::get_Artist, v);
    }
    HRESULT get_Software(BSTR* v) override
    {
        return GetWhenOpen(kIdSoftware, &IHxStream::get_Software, v);
    }
    HRESULT get_MultipleResolution(VARIANT_BOOL* v) override
    {
        return GetWhenOpen(kIdMultipleResolution, &IHxStream::get_MultipleResolution, v);
    }
    HRESULT get_IsLossy(VARIANT_BOOL* v) override
    {
        return GetWhenOpen(kIdIsLossy, &IHxStream::get_IsLossy, v);
    }
    HRESULT get_LoadStatus(hxslsLoadStatus* v) override
    {
        return GetWhenOpen(kIdLoadStatus, &IHxStream::get_LoadStatus, v);
    }
    HRESULT get_IsMovie(VARIANT_BOOL* v) override
    {
        // This and the next two ask the format object as soon as it exists, before it has opened a
        // file.
        return GetWhenCreated(kIdIsMovie, &IHxStream::get_IsMovie, v);
    }
    HRESULT get_ReadOnly(VARIANT_BOOL* v) override
    {
        return GetWhenCreated(kIdReadOnly, &IHxStream::get_ReadOnly, v);
    }
    HRESULT get_StorageSize(LONG* v) override
    {
        return GetWhenCreated(kIdStorageSize, &IHxStream::get_StorageSize, v);
    }

private:
    // `PassTo` and `Forward` deduce the parameter types from this member pointer alone.
    // `std::type_identity_t` keeps the arguments out of the deduction, so they convert as in an
    // ordinary call instead of having to match exactly.
    template <class... Parameters>
    using Member = HRESULT (IHxStream::*)(Parameters...);

    /// Without a format object it succeeds.
    template <class... Parameters>
    static HRESULT PassTo(const FormatObject& format, Member<Parameters...> member,
                          std::type_identity_t<Parameters>... arguments)
    {
        return format ? (*format.*member)(arguments...) : S_OK;
    }

    /// Without an open file it fails.
    template <class... Parameters>
    HRESULT Forward(DISPID id, Member<Parameters...> member,
                    std::type_identity_t<Parameters>... arguments)
    {
        // Held in a local so that the test and the call concern the same object. Its result is
        // returned unchanged; only the missing file is reported here.
        const FormatObject format = slot_.Opened();
        return format ? (*format.*member)(arguments...) : ReportHResult(kNotOpen, id);
    }

    // `Result` takes the pointer before either source is used. The fallback runs only when there
    // is no format object: if one exists and its getter fails, that failure is returned and
    // nothing is substituted. A temporary passed as `format` lives until the whole call has ended.
    template <class T, class Fallback>
    HRESULT GetOr(DISPID id, const FormatObject& format, Member<T*> getter, T* value,
                  Fallback&& fallback)
    {
        return Guarded(id, [&] {
            T& result = Result(value);
            if (!format)
                result = fallback();
            return PassTo(format, getter, value);
        });
    }

    template <class T>
    HRESULT GetWhenOpen(DISPID id, Member<T*> getter, T* value)
    {
        // The member's dispatch ID is also its key in the cache, so a getter and its setter must
        // name the same one.
        return GetOr(id, slot_.Opened(), getter, value, [&] { return Cached<T>(id); });
    }

    template <class T>
    HRESULT GetWhenCreated(DISPID id, Member<T*> getter, T* value)
    {
        return GetOr(id, slot_.Current(), getter, value, [&] { return Cached<T>(id); });
    }

    /// Zero, false or an empty text if the cache has no value.
    template <class T>
    T Cached(DISPID id) const
    {
        const Variant* value = cache_.Lookup(id);
        // Text needs a branch of its own because the caller will free it: it gets a newly
        // allocated string, not one that belongs to the cache.
        if constexpr (std::is_same_v<T, BSTR>)
            return AllocBstr(value ? value->As<std::u16string>() : u"");
        else
            return value ? value->As<T>() : T{};
    }

    // The value is cached first, so it is kept even if the format object refuses it, and the
    // refusal is still returned. Without a format object, storing it is all that happens and the
    // call succeeds.
    template <class T>
    HRESULT PutTo(DISPID id, const FormatObject& format, Member<T> setter, T value)
    {
        return Guarded(id, [&] {
            cache_.Store(id, value);
            return PassTo(format, setter, value);
        });
    }

    // For settings that a format object is told only while it has a file open; until then they
    // stay in the cache.
    template <class T>
    HRESULT Put(DISPID id, Member<T> setter, T value)
    {
        return PutTo(id, slot_.Opened(), setter, value);
    }

    HRESULT CloneFormatObject(const FormatObject& format, IHxStream& other) const
    {
        ComPtr<IDispatch> subClass;
        // Setting the format makes the other stream create an object of the same kind, which
        // `get_SubClass` then hands out. If the other stream is a dispatcher, this also closes its
        // file and fixes its format until Reset.
        HRESULT result = other.put_Format(Bstr(session_.FormatKey()).Get());
        if (SUCCEEDED(result))
            result = other.get_SubClass(subClass.Put());
        if (FAILED(result))
            return result;
        const ComPtr<IHxStream> otherFormat = subClass.As<IHxStream>();
        // `Clone` reads this pointer as well as writing it: not being null, it names the object to
        // fill. It is borrowed from `otherFormat`, which must stay alive during the call.
        IHxStream* argument = otherFormat.Get();
        return format->Clone(&argument);
    }

    HRESULT CopySettingsTo(IHxStream& other) const
    {
        // A stream cloned onto itself has nothing to copy, and going on could close its own file
        // through `put_Format`.
        if (&other == this)
            return S_OK;
        // The format object must come first. Choosing a format replaces the other stream's object,
        // and settings put before that would have gone to the old one.
        if (const FormatObject format = slot_.Current()) {
            if (const HRESULT result = CloneFormatObject(format, other); FAILED(result))
                return result;
        }
        // A stream that offers no attributes is no failure; it just misses this part and still
        // gets the settings below.
        ComPtr<IHxStreamAttributes> attributes;
        if (SUCCEEDED(other.get_Attributes(attributes.Put())) && attributes)
            cache_.CopyTo(*attributes);
        // The results are dropped, so a stream that refuses one setting still gets the others.
        // Numbers that were never set go over as they are, for instance -1 for a frame.
        other.put_Compression(settings_.compression);
        other.put_EndFrame(settings_.endFrame);
        other.put_StartFrame(settings_.startFrame);
        other.put_Resolution(settings_.resolution);

        // To the other stream all that looked like its caller's wishes for its next file.
        if (const auto dispatcher = ImplementationOf<CHxStream>(&other))
            dispatcher->cache_.Merge(cache_);
        // Of the results returned along the way, only one from cloning the format object makes the
        // copy fail.
        return S_OK;
    }

    // Short names for parts of the inherited `session_`, which is built before these references
    // are bound. They refer to this object's own session, so a change through them is seen by the
    // session at once.
    FormatSlot& slot_ = session_.slot;
    PropertyCache& cache_ = session_.cache;
    DispatcherSettings& settings_ = session_.settings;
};

} // namespace

// The dispatcher class has internal linkage, so code elsewhere gets its first instance through the
// allocator in this entry; `Clone` makes further ones.
HXU::ClassEntry DispatcherClass()
{
    return {CLSID_HxStream, u"HxStreamLib.HxStream", Allocate<CHxStream>, ListedFormatsScript};
}

/// It is registered, but only a dispatcher can create it.
HXU::ClassEntry StreamAttributesClass()
{
    // No allocator is named here, in contrast to the dispatcher's entry.
    return {CLSID_HxStreamAttributes, u"HxStreamLib.HxStreamAttributes"};
}

} // namespace hx::stream
