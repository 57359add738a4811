/*
 * Implements the host's service for very large image files: it lists formats, tests a file, opens
 * it and saves it. File names lead to a format record through the cached tables, the record's
 * ProgID leads to a stream object made by the host engine, and that stream does the reading.
 * Saving works differently: the table only decides whether the extension is allowed, and the
 * host's image-set service writes the files. Public calls run inside Guarded, so the helpers
 * report failure by throwing.
 */
#include "HxVLIFilesLib/service/vli_files.h"

#include "HxVLIFilesLib/core/messages.h"
#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "interfaces/HxStreamLib/extended_properties.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/item.h"
#include "platform/automation/safe_array.h"
#include "platform/base/scope.h"

namespace hx::vli {
namespace {

// Both tables lie below the key of this class's own ProgID, the one named in VLIFilesClass, so the
// names must change together.
constexpr std::u16string_view kOpenTable = u"HxVLIFilesLib.HxVLIFiles\\OpenFormats";
constexpr std::u16string_view kSaveTable = u"HxVLIFilesLib.HxVLIFiles\\SaveFormats";

/// What an image must be storable as, where it belongs to a set.
constexpr ULONG kImageSetKinds = 0x11FF;

/// Flags that an opened image always has: from a file, and hidden, with frames on demand and
/// never loaded whole.
constexpr LONG kOpenedImageFlags = 0x548;
constexpr LONG kWholeImage = -3;

constexpr std::u16string_view kSetFilesClass = u"HxImageSetFilesLib.HxImageSetFiles";
constexpr std::u16string_view kFrameFormat = u"TIF";
/// What the saving of a very large image's set has always asked of the set files.
constexpr LONG kSetSaveFlags = 261;
/// Marks an image whose file has reduced levels.
constexpr LONG kHasLevels = 0x8000000;

// Asks the image for its owner and gives the set, or null when the owner is no object or not an
// image set. A null image, or one without IHxImageEx, throws E_POINTER.
api::ImageSet ImageSetOf(IHxImage* image)
{
    Require(image, E_POINTER);
    const auto extended = TryQuery<IHxImageEx>(image);
    Require(extended, E_POINTER);
    const Variant owner = api::ImageEx(extended.Get()).DoCommand(hxiscfOwner, Variant::Missing());
    const VARIANT found = Dereferenced(owner);
    // Taken as a raw pointer without a reference of its own; `owner` must stay in scope until the
    // query below is done.
    IUnknown* object = found.vt == VT_DISPATCH  ? found.pdispVal
                       : found.vt == VT_UNKNOWN ? found.punkVal
                                                : nullptr;
    return object ? api::ImageSet(TryQuery<IHxImageSet>(object).Get()) : nullptr;
}

// 0 means that the image belongs to no set, and LoadFormatTable then offers no save format at all.
ULONG CompatibilityMask(IHxImage* image)
{
    return ImageSetOf(image) ? kImageSetKinds : 0;
}

// Moves the caller's value into an owning Variant and leaves the caller's empty. VariantInit is
// right here and VariantClear is not needed, because the old contents now belong to `taken`.
Variant TakeOver(VARIANT* caller)
{
    Variant taken;
    std::swap(*static_cast<VARIANT*>(&taken), *caller);
    VariantInit(caller);
    return taken;
}

// Narrower than the SUCCEEDED macro: any other non-negative code counts as a failure.
bool Succeeded(HRESULT code)
{
    return code == S_OK || code == S_FALSE;
}

} // namespace

CHxVLIFiles::CHxVLIFiles() : CHxDispatchImpl(CLSID_HxVLIFiles)
{
    // The registry is shared by the whole library, so the files are loaded by the first object and
    // later ones find them there.
    HXU::HxVirtualRegistry& registry = HXU::HxVirtualRegistry::OfThisLibrary();
    if (!registry.IsLoaded())
        registry.LoadFiles(HXU::ThisModule().Folder() / "HxVLIFiles*.vreg");
}

// Returns a reference to a cached member, which a later call may clear or refill. A save table
// needs an image, since the mask comes from its owner.
const std::vector<VLIFormatRecord>& CHxVLIFiles::LoadFormatTable(hxsvliFileMode mode,
                                                                 IHxImage* image)
{
    const HXU::HxVirtualRegistry& registry = HXU::HxVirtualRegistry::OfThisLibrary();
    if (mode == hxsvliOpen) {
        // An empty result is not remembered as final: the next call reads the table again.
        if (openFormats_.empty())
            openFormats_ =
                ReadFormatTable(registry.OpenKey(HXU::Hive::ClassesRoot, kOpenTable), false, 0);
        return openFormats_;
    }
    // The cached save table fits one mask. After an image of a set, an image without one clears
    // the list and gets it back empty; the next image of a set has the same mask as `saveMask_`,
    // but the empty list forces a new read.
    const ULONG mask = CompatibilityMask(image);
    if (mask == 0 || mask != saveMask_)
        saveFormats_.clear();
    if (mask == 0 || !saveFormats_.empty())
        return saveFormats_;
    const HXU::VirtualKey table = registry.OpenKey(HXU::Hive::ClassesRoot, kSaveTable);
    saveFormats_ = ReadFormatTable(table, true, mask);
    // Without the key nothing was really read for this mask, so it is not recorded.
    if (table)
        saveMask_ = mask;
    return saveFormats_;
}

// Returns a copy, so the record stays valid when the cached tables change. A name without a dot is
// turned away before any table is loaded, and so before the image is looked at.
std::optional<VLIFormatRecord>
CHxVLIFiles::FindFormatForFile(hxsvliFileMode mode, std::u16string_view fileName, IHxImage* image)
{
    if (fileName.find(u'.') == fileName.npos)
        return std::nullopt;
    const std::vector<VLIFormatRecord>& formats = LoadFormatTable(mode, image);
    const std::optional<std::size_t> found = FindFormat(formats, fileName);
    return found ? std::optional(formats[*found]) : std::nullopt;
}

HRESULT CHxVLIFiles::ListFormats(DISPID member, hxsvliFileMode mode, IHxImage* image,
                                 VARIANT* extensions, VARIANT* descriptions, LONG* count)
{
    if (!extensions || !descriptions)
        return ReportHResult(E_POINTER, member);
    // The caller's old values are held here for the whole call. If building the lists fails early,
    // `handBack` returns those old values rather than leaving the arguments empty.
    Variant extensionList = TakeOver(extensions);
    Variant descriptionList = TakeOver(descriptions);
    // Must be declared after both lists: it runs before they are destroyed, and after Guarded has
    // finished with them.
    const ScopeExit handBack([&] {
        *extensions = extensionList.Detach();
        *descriptions = descriptionList.Detach();
    });
    // Tells the two kinds of failure apart. Before it is set, the table could not be read and the
    // count becomes -1; after it, making the arrays failed and the handler leaves the count alone.
    bool making = false;
    return Guarded(member, [&] {
        try {
            const std::vector<VLIFormatRecord>& formats = LoadFormatTable(mode, image);
            std::vector<std::u16string> joined, described;
            for (const VLIFormatRecord& format : formats) {
                joined.push_back(JoinedExtensions(format));
                described.push_back(format.description);
            }
            making = true;
            extensionList = Variant(SafeArray::From(joined));
            descriptionList = Variant(SafeArray::From(described));
            Out(count) = static_cast<LONG>(formats.size());
        } catch (...) {
            if (!making && count)
                *count = -1;
            // Passed on so that Guarded still sees the failure.
            throw;
        }
    });
}

HRESULT CHxVLIFiles::GetAllFileFormats(hxsvliFileMode mode, VARIANT* extensions,
                                       VARIANT* descriptions, LONG* count)
{
    return ListFormats(kIdGetAllFileFormats, mode, nullptr, extensions, descriptions, count);
}

HRESULT CHxVLIFiles::GetCompatibleFileFormats(hxsvliFileMode mode, IHxImage* image, VARIANT*,
                                              VARIANT* extensions, VARIANT* descriptions,
                                              LONG* count)
{
    return ListFormats(kIdGetCompatibleFileFormats, mode, image, extensions, descriptions, count);
}

// Prefers the engine that belongs to this object's own host item and falls back to the host
// application when the object has no item.
api::Engine CHxVLIFiles::HostEngine() const
{
    const api::ObjMgrItem item = HostItem();
    api::Engine engine = item ? HXU::GetHostEngine(item.Raw()) : HXU::GetHostApplication();
    Require(engine, E_POINTER, "There is no host on this thread.");
    return engine;
}

// Null when the engine makes no object or makes one that is not a stream. The callers differ:
// IsVeryLargeImage takes it as a plain no, Open throws.
api::Stream CHxVLIFiles::StreamOf(const api::Engine& engine, const VLIFormatRecord& format) const
{
    const api::Unknown object = engine.CreateObject(format.progId);
    return object ? object.TryAs<api::Stream>() : nullptr;
}

HRESULT CHxVLIFiles::IsVeryLargeImage(BSTR fileName, LONG* isVeryLarge)
{
    return Guarded(kIdIsVeryLargeImage, [&]() -> HRESULT {
        // Set before any work, so an unknown extension, a missing stream or a file that does not
        // open all answer 0 with S_OK.
        Out(isVeryLarge) = 0;
        const std::optional<VLIFormatRecord> format =
            FindFormatForFile(hxsvliOpen, View(fileName), nullptr);
        if (!format)
            return S_OK;
        const api::Stream stream = StreamOf(HostEngine(), *format);
        if (!stream)
            return S_OK;
        // Called on the raw interface to keep the exact code: S_FALSE counts as opened and is what
        // the caller gets back when the file has no levels.
        const HRESULT opened = stream.Raw()->Open(Variant(View(fileName)), hxSTREAM_READ);
        if (!Succeeded(opened))
            return S_OK;
        // Must be asked while the stream is still open.
        const bool hasLevels = (stream.Flags() & hxsfFlagReserved) != 0;
        stream.Close();
        // The one answer this build gives for a very large image.
        return hasLevels ? ReportHResult(kOnlyIn64Bit, kIdIsVeryLargeImage) : opened;
    });
}

HRESULT CHxVLIFiles::Open(BSTR fileName, LONG flags, IHxImage** image)
{
    return Guarded(kIdOpen, [&]() -> HRESULT {
        // Cleared first and filled only at the end, so a failure on the way, AdoptStream included,
        // leaves the caller with null.
        Out(image) = nullptr;
        const std::optional<VLIFormatRecord> format =
            FindFormatForFile(hxsvliOpen, View(fileName), nullptr);
        Require(format, OwnCode(kOptionsUnsupported),
                "No very large image format has this extension.");
        const api::Stream stream = StreamOf(HostEngine(), *format);
        Require(stream, E_POINTER, "The format's stream cannot be made.");

        const HRESULT opened = stream.Raw()->Open(Variant(View(fileName)), hxSTREAM_READ);
        if (!Succeeded(opened))
            return ReportMessageId(opened, kIdOpen);
        IHxImage* read = nullptr;
        // The flags are joined with OR, so a caller can add to the fixed ones but not take them
        // away: 0 becomes 0x548 and 1 becomes 0x549.
        const HRESULT result = stream.Raw()->Read(flags | kOpenedImageFlags, &read);
        // Attached before the result is tested, so an image that comes with a failure code is
        // still released.
        api::Image made = api::Image::Attach(read);
        if (!Succeeded(result))
            return ReportMessageId(result, kIdOpen);
        // A read may succeed without an image; the caller then gets S_OK and null.
        if (made) {
            // The same flag by which IsVeryLargeImage recognises a file with levels.
            if (stream.Flags() & hxsfFlagReserved) {
                const auto extended = TryQuery<IHxImageEx>(made.Raw());
                Require(extended, E_POINTER);
                api::ImageEx(extended.Get()).SetFlags(Variant(kWholeImage), kHasLevels, kHasLevels);
            }
            AdoptStream(made, stream);
        }
        *image = made.Detach();
        return S_OK;
    });
}

// Ties the opened stream to the image in three steps: the stream's own item is emptied and
// removed, the image's file object takes the stream as its subclass, and that file object is
// stored back as the image's file. It throws when either object has no host link or the image has
// no file.
void CHxVLIFiles::AdoptStream(const api::Image& image, const api::Stream& stream) const
{
    // The engine made the stream with an item of its own, which the image's file replaces.
    const auto streamLink = stream.TryAs<api::HasObject>();
    Require(streamLink, E_POINTER);
    if (const api::ObjMgrItem item = streamLink.Object()) {
        // The typed null makes this an empty object value. The item is emptied before it is
        // removed; the caller's `stream` keeps its own reference meanwhile.
        item.SetValue(Variant(static_cast<IDispatch*>(nullptr)));
        item.Remove();
    }
    const auto imageLink = image.TryAs<api::HasObject>();
    Require(imageLink, E_POINTER);
    const Variant file = imageLink.LookupValue(DISPID_IMAGE_FILE);
    const VARIANT found = Dereferenced(file);
    // Borrowed from `file`, which has to outlive the query for the stream interface.
    IUnknown* object = found.vt == VT_DISPATCH  ? found.pdispVal
                       : found.vt == VT_UNKNOWN ? found.punkVal
                                                : nullptr;
    const auto fileStream = object ? TryQuery<IHxStream>(object) : nullptr;
    Require(fileStream, E_POINTER, "The image has no file.");
    // From here on the image's file object has the format's stream behind it; the file object
    // itself is not replaced.
    api::Stream(fileStream.Get()).SetSubClass(stream.Raw());
    imageLink.StoreValue(DISPID_IMAGE_FILE, u"", u"", Variant::Missing(),
                         Variant(static_cast<IDispatch*>(fileStream.Get())));
}

HRESULT CHxVLIFiles::Save(IHxImage* image, BSTR fileName, BSTR, LONG)
{
    return Guarded(kIdSave, [&]() -> HRESULT {
        // The record found is not used further; it only proves that the extension is allowed. An
        // image outside a set fails here, because its save table is empty.
        Require(FindFormatForFile(hxsvliSave, View(fileName), image), OwnCode(kDestinationInvalid),
                "No save format takes this image under this extension.");
        const api::ImageSet set = ImageSetOf(image);
        if (!set)
            return E_NOTIMPL;
        const api::Unknown service = HostEngine().CreateObject(kSetFilesClass);
        const auto setFiles = service ? service.TryAs<api::ImageSetFiles>() : nullptr;
        // Covers both a service that could not be made and an object without the expected
        // interface.
        Require(setFiles, OwnCode(kNotEnoughMemory), "The host has no image-set file service.");
        // The set's own frames go to TIFF files, whatever format the caller named.
        return Check(setFiles.Raw()->Save(Variant(set.Raw()), fileName, Bstr(kFrameFormat).Get(),
                                          kSetSaveFlags));
    });
}

/// The library's application, which its first class registers.
std::string ApplicationScript()
{
    // In this script language NoRemove keeps the shared AppID key when the library is
    // unregistered, while ForceRemove clears an entry before writing it. The identifier stands
    // twice, as a key and as the value under the library's file name, and both must stay equal.
    return R"(
HKCR {
    NoRemove AppID {
        ForceRemove '{16451430-0947-478C-AA09-57ADA86087BD}' = s 'HxVLIFilesLib'
        ForceRemove 'HxVLIFilesLib.DLL' { val AppID = s '{16451430-0947-478C-AA09-57ADA86087BD}' }
    }
})";
}

// What the library's registration needs for this class: its identifier, its ProgID, the function
// that makes an object, and the script above.
HXU::ClassEntry VLIFilesClass()
{
    return {CLSID_HxVLIFiles, u"HxVLIFilesLib.HxVLIFiles", Allocate<CHxVLIFiles>,
            ApplicationScript};
}

} // namespace hx::vli
