/*
 * Chooses the format object for a file and carries it from Open to Close. Open takes the source,
 * settles file_.formatKey, makes or keeps an object in the slot and opens it; if that object
 * refuses, the signature in the file decides on a second one. Streams and storages go through
 * memory_, whose path the format object is given like that of an ordinary file. Close takes flags
 * and compression from the object before it empties the slot, because a later save starts from
 * them. file_.keyedName records for which name the key was settled.
 */
#include "HxStreamLib/dispatch/dispatch_session.h"

#include "HxStreamLib/core/file_duplication.h"
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/dispatch/format_directory.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

constexpr std::u16string_view kDefaultFormatKey = u"tif";

/// Close leaves the source and the destination "missing", which unlike these still counts as set.
bool WasNeverSet(const VARIANT& value)
{
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

/// Whether `stream` passes its calls on to `target`, directly or through other streams.
bool LeadsTo(const ComPtr<IHxStream>& stream, IUnknown* target)
{
    ComPtr<IDispatch> next;
    // A stream that names itself as its SubClass ends the chain; following it would recurse
    // without end.
    if (!stream || FAILED(stream->get_SubClass(next.Put())) ||
        IsSameObject(next.Get(), stream.Get()))
        return false;
    return IsSameObject(next.Get(), target) || LeadsTo(next.TryAs<IHxStream>(), target);
}

} // namespace

void DispatcherSettings::CountFrames()
{
    // Frames 2 to 5 give 4. The difference is capped before 1 is added, so 0 to the largest LONG
    // gives that largest LONG instead of overflowing. A negative start or a reversed range leaves
    // totalFrames as it was.
    if (startFrame >= 0 && startFrame <= endFrame)
        totalFrames = std::min(endFrame - startFrame, std::numeric_limits<LONG>::max() - 1) + 1;
}

HRESULT DispatchSession::Open(const VARIANT& source, hxfmFileMode mode)
{
    const Variant given = Variant::ValueOf(source);
    // An object that was made ready for this mode stays, with what the caller has set on it.
    if (slot.Opened() || settings.mode != mode)
        slot.Empty();
    settings.mode = mode;
    writeNameChanged_ = false;

    // On failure or an exception memory_ goes with the attempt; after success it has to last until
    // Close, because the object was opened on its path.
    ScopeExit dropCopies([&] {
        if (!slot.Opened())
            memory_.reset();
    });
    // This comes first because it settles file_.formatKey, against which the object in place is
    // compared. An object that is not aggregated is kept whatever its key.
    TakeSource(given);
    const FormatObject ready = slot.Current();
    if (!ready || (ready.IsAggregated() && !EqualsNoCase(ready.FormatKey(), file_.formatKey)))
        CreateFormatObject();

    const HRESULT result = OpenFormatObject();
    // Any result but S_OK, even another success code, has the signature probed.
    return result == S_OK ? result : OpenBySignature(result);
}

void DispatchSession::Close()
{
    const FormatObject format = slot.Opened();
    if (!format)
        return;
    // Registered before the calls below, so the slot and memory_ are emptied even if one of them
    // throws, and otherwise only after the snapshot has read the object.
    const ScopeExit release([&] {
        slot.Empty();
        memory_.reset();
    });
    // TakeLastFile accepts a missing source, which is how a later Open without a source returns to
    // this file.
    settings.source = Variant::Missing();
    settings.destination = Variant::Missing();
    format->put_Source(settings.source);
    format->put_Destination(settings.destination);
    SnapshotOnClose(*format);
}

HRESULT DispatchSession::Read(LONG creationFlags, IHxImage** image)
{
    const FormatObject format = slot.Opened();
    Require(format, kNotOpen);
    const HRESULT result = format->Read(creationFlags, image);
    if (SUCCEEDED(result) && memory_ && *image) {
        VARIANT_BOOL isShown = VARIANT_FALSE;
        if (SUCCEEDED((*image)->get_Visible(&isShown)) && isShown)
            (*image)->put_Name(Bstr(memory_->DisplayName()).Get());
    }
    return result;
}

HRESULT DispatchSession::Write(const VARIANT& image)
{
    const FormatObject format = slot.Opened();
    Require(format, kNotOpen);

    Variant written = Variant::ValueOf(image);
    if (written.vt == VT_ERROR) {
        // It is not kept: the image owns this stream, and the two would keep each other alive.
        const api::Image attached = AttachedImage(dispatcher_.ControllingUnknown());
        Require(attached, E_POINTER, "The stream belongs to no image.");
        written = attached;
    } else if (written.IsObject()) {
        settings.destination = written;
    } else {
        // A value that is neither missing nor an object means the destination set earlier, with
        // the source as the fallback.
        if (WasNeverSet(settings.destination)) {
            Require(!WasNeverSet(settings.source), kInvalidDestination);
            settings.destination = settings.source;
        }
        written = settings.destination;
    }

    HRESULT result = format->Write(written);
    if (SUCCEEDED(result))
        result = format->Close();
    if (FAILED(result) || !memory_)
        return result;
    // Reached only after Write and Close have both succeeded, when the format object has finished
    // with the file.
    memory_->Deliver();
    // Setting both names alike keeps FormatKeyFromFileName from deriving a new key from the
    // display name.
    file_.name = file_.keyedName = memory_->DisplayName();
    return S_OK;
}

HRESULT DispatchSession::Duplicate(const VARIANT& destination)
{
    if (const FormatObject format = slot.Current())
        return format->Duplicate(destination);

    // With no object in place the file itself is copied. A target that offers both IStorage and
    // IStream is treated as a storage.
    const Variant target = Variant::ValueOf(destination);
    const std::filesystem::path file = ToPath(file_.name);
    if (target.vt == VT_BSTR) {
        Require(!file.empty(), kNotOpen);
        CopyFileTo(file, ToPath(View(target.bstrVal)));
    } else if (const auto storage = TryQuery<IStorage>(ObjectOf(target))) {
        CopyFileToStorage(file, *storage, ElementNameFor(file_.name));
    } else {
        const auto stream = TryQuery<IStream>(ObjectOf(target));
        Require(stream, E_INVALIDARG);
        CopyFileToStream(file, *stream);
    }
    return S_OK;
}

HRESULT DispatchSession::Reset()
{
    // The file name stays, so the next use derives its key afresh from the extension.
    file_.formatKey.clear();
    chosenFormatKey_.clear();
    cache.Clear();
    const FormatObject format = slot.Current();
    return format ? format->Reset() : S_OK;
}

void DispatchSession::SetFileName(std::u16string_view name)
{
    file_.name = name;
    // An open file has the format that it has, whatever it is called from now on.
    if (!slot.Opened() || file_.formatKey.empty())
        FormatKeyFromFileName();
}

const std::u16string& DispatchSession::SettleFormatKey()
{
    if (file_.formatKey.empty())
        FormatKeyFromFileName();
    return file_.formatKey;
}

void DispatchSession::ChooseFormat(std::u16string_view formatKey)
{
    // Close may restore file_ from saved_, so the new key can be set only afterwards.
    // chosenFormatKey_ then overrides the extension of later names until Reset clears it.
    Close();
    file_.formatKey = chosenFormatKey_ = formatKey;
    file_.keyedName = file_.name;
    cache.Store(IHxStream::kIdFormat, formatKey);
    CreateFormatObject();
}

FormatObject DispatchSession::RequireFormat()
{
    if (!slot.Current()) {
        Require(!file_.formatKey.empty(), kNotOpen);
        CreateFormatObject();
    }
    return slot.Current();
}

void DispatchSession::AdoptFormat(IUnknown* stream)
{
    // The dispatcher's own format object has the dispatcher's identity, and is in place already.
    if (stream && IsSameObject(stream, dispatcher_.ControllingUnknown()))
        return;
    const ComPtr<IHxStream> format = stream ? Query<IHxStream>(stream) : nullptr;
    Require(!LeadsTo(format, dispatcher_.ControllingUnknown()), E_INVALIDARG,
            "Two streams cannot be each other's SubClass.");
    slot.InstallForeign(format);
    memory_.reset();
    if (!format)
        return;

    VARIANT_BOOL isOpen = VARIANT_FALSE;
    // A stream that does not implement IsOpen is taken to be open.
    if (format->get_IsOpen(&isOpen) == E_NOTIMPL || isOpen)
        slot.MarkOpen();
    Bstr name;
    format->get_FullPathName(name.Put());
    file_.name = name.View();
    settings.source = file_.name;
}

hxsfStreamFlags DispatchSession::Flags()
{
    if (const FormatObject format = slot.Current())
        format->get_Flags(&flags_);
    return flags_;
}

HRESULT DispatchSession::SetFlags(hxsfStreamFlags flags)
{
    flags_ = flags;
    cache.Store(IHxStream::kIdFlags, flags);
    const FormatObject format = slot.Current();
    return format ? format->put_Flags(flags) : S_OK;
}

void DispatchSession::TakeSource(const Variant& source)
{
    if (source.IsMissing()) {
        TakeLastFile();
    } else if (BaseType(source.vt) == VT_BSTR) {
        TakeFileName(source.As<std::u16string>());
    } else if (source.IsObject()) {
        memory_.reset();
        passFileName_ = false;
        if (settings.mode == hxSTREAM_WRITE)
            TakeMemoryDestination(ObjectOf(source));
        else
            TakeMemorySource(ObjectOf(source));
        settings.source = PathText(memory_->Path());
    }
}

void DispatchSession::TakeLastFile()
{
    if (memory_) {
        settings.source = PathText(memory_->Path());
        return;
    }
    if (file_.name.empty())
        file_.name = SavedFileName();
    Require(!WasNeverSet(settings.source) && !file_.name.empty(), kInvalidSource);
    FormatKeyFromFileName();
    settings.source = file_.name;
    passFileName_ = true;
}

void DispatchSession::TakeFileName(const std::u16string& name)
{
    // The path of the file behind memory_ may come back as a name; it then still means that memory
    // file.
    if (memory_ && memory_->Path() != ToPath(name))
        memory_.reset();
    const hxsfStreamFlags flags = Flags();
    passFileName_ = false;
    if (settings.mode == hxSTREAM_WRITE) {
        passFileName_ = !HasAny(flags, hxsfIsSaveAs);
        // Compared before file_.name changes, just as hxsfIsFile is tested on the flags from
        // before it is set below; SnapshotOnClose needs both answers about the state before this
        // write.
        writeNameChanged_ = saved_ && name != file_.name;
        wasNotFile_ = !HasAny(flags, hxsfIsFile);
    }
    file_.name = name;
    Require(!name.empty(), E_INVALIDARG);
    FormatKeyFromFileName();
    SetFlags(flags | hxsfIsFile);
    settings.source = name;
}

void DispatchSession::TakeMemorySource(IUnknown* source)
{
    memory_ = MemoryFile::ForReading(source, file_.name);
    file_.name = PathText(memory_->Path());
    FormatKeyFromFileName();
    // What a storage calls its file counts for more than what the caller expects.
    if (memory_->IsFromStorage() && !Extension(file_.name).empty())
        file_.formatKey = Extension(file_.name);
    if (memory_->HasDataFiles())
        SetFlags(flags_ & hxsfUserFlags);
}

void DispatchSession::TakeMemoryDestination(IUnknown* destination)
{
    // The key is settled first because ForWriting takes it.
    FormatKeyFromFileName();
    memory_ = MemoryFile::ForWriting(destination, file_.name, file_.formatKey);
    SetFlags(flags_ & hxsfUserFlags);
}

/// A name keeps the key that it has, which its signature may have told.
void DispatchSession::FormatKeyFromFileName()
{
    if (!file_.formatKey.empty() && file_.keyedName == file_.name)
        return;
    file_.keyedName = file_.name;
    // A format chosen by ChooseFormat outranks the extension, and a name without either gives
    // "tif", so the key is never left empty.
    file_.formatKey = chosenFormatKey_.empty() ? Extension(file_.name) : chosenFormatKey_;
    if (file_.formatKey.empty())
        file_.formatKey = kDefaultFormatKey;
}

std::u16string DispatchSession::ProbeFormatSignature() const
{
    return stream::ProbeFormatSignature(memory_ ? memory_->Path() : ToPath(file_.name),
                                        settings.mode);
}

FormatObject DispatchSession::CreateOrFallBack(std::u16string_view formatKey) const
{
    IUnknown& outer = *dispatcher_.ControllingUnknown();
    if (FormatObject format = FormatObject::Create(formatKey, outer))
        return format;

    const std::u16string probed = ProbeFormatSignature();
    // For writing, an unknown signature falls back to kDefaultFormatKey; for reading it is an
    // error.
    Require(!probed.empty() || !IsReadMode(settings.mode), kInvalidSource,
            "The file is missing, or of no known format.");
    FormatObject format = FormatObject::Create(probed.empty() ? kDefaultFormatKey : probed, outer);
    Require(format, kNotSupported);
    return format;
}

void DispatchSession::CreateFormatObject()
{
    slot.Empty();
    FormatObject format = CreateOrFallBack(file_.formatKey);
    // The fallback may have made another format than was asked for; storing its real key lets Open
    // see that the object fits.
    file_.formatKey = format.FormatKey();
    file_.keyedName = file_.name;
    Install(std::move(format));
}

void DispatchSession::Install(FormatObject format)
{
    slot.Install(format);
    format->put_Flags(flags_);
    // A file is saved as it was compressed, but another format may not have that compression.
    const bool isSameFormat = !saved_ || EqualsNoCase(saved_->file.formatKey, format.FormatKey());
    if (HasAny(flags_, hxsfCanSave) && isSameFormat)
        format->put_Compression(settings.compression);
}

HRESULT DispatchSession::OpenFormatObject()
{
    const FormatObject format = slot.Current();
    const HRESULT result = format->Open(settings.source, settings.mode);
    if (FAILED(result))
        return result;
    slot.MarkOpen();

    const bool reads = IsReadMode(settings.mode);
    // An object that reads through memory_ was opened on that file's path, so it is told the
    // display name instead.
    if (memory_ && reads)
        format->put_FullPathName(Bstr(memory_->DisplayName()).Get());
    else if (passFileName_ && !memory_)
        format->put_FullPathName(Bstr(file_.name).Get());
    cache.Replay(*format, reads ? file_.name : std::u16string_view());
    return result;
}

HRESULT DispatchSession::OpenBySignature(HRESULT refusal)
{
    slot.Empty();
    const std::u16string formatKey = ProbeFormatSignature();
    FormatObject format = FormatObject::Create(formatKey, *dispatcher_.ControllingUnknown());
    if (!format)
        HXU::ThrowHxError(refusal, HXU::Facility::Files);
    Install(std::move(format));

    // There is no third attempt. The key changes only on success, and since keyedName already
    // equals the name, it then outranks the extension.
    const HRESULT result = OpenFormatObject();
    if (SUCCEEDED(result))
        file_.formatKey = formatKey;
    return result;
}

void DispatchSession::SnapshotOnClose(IHxStream& format)
{
    format.get_Flags(&flags_);
    format.get_Compression(&settings.compression);
    const bool wasRead = IsReadMode(settings.mode);
    const bool canSave = HasAny(flags_, hxsfCanSave);
    // writeNameChanged_ is set only where saved_ exists, so saved_ can be read here.
    if (writeNameChanged_ && !canSave) {
        // The new file is only an export: the image goes on belonging to the one it came from.
        file_ = saved_->file;
        settings.compression = saved_->compression;
        flags_ = saved_->flags;
    } else if (wasRead || canSave) {
        // A read, or a write whose flags include hxsfCanSave, becomes the state that a later
        // export returns to.
        saved_ = {file_, settings.compression, flags_};
    }
    // After a write, the cache and the frame range are refreshed only if hxsfIsFile was unset when
    // TakeFileName last prepared one.
    if (!wasRead && !wasNotFile_)
        return;

    cache.TakeSnapshot(format, file_.name);
    format.get_StartFrame(&settings.startFrame);
    format.get_EndFrame(&settings.endFrame);
    format.get_TotalFrames(&settings.totalFrames);
}

} // namespace hx::stream
