// Type libraries in the registry: TypeLib\{id}\<major>.<minor>\<locale>\win64 names the file.

#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

#include <fmt/format.h>

#include <charconv>

namespace hx::typelib {
namespace {

std::u16string LibraryKey(const GUID& id)
{
    return FromUtf8("TypeLib\\" + ToString(id));
}

// Both numbers are hexadecimal, so version 1.10 is kept under 1.a.
std::u16string VersionKey(const GUID& id, unsigned majorVersion, unsigned minorVersion)
{
    return LibraryKey(id) + FromUtf8(fmt::format("\\{:x}.{:x}", majorVersion, minorVersion));
}

// The locale is hexadecimal without a prefix: 0x409 gives 409\win64.
std::u16string FileKey(LCID locale)
{
    return FromUtf8(fmt::format("{:x}\\win64", locale));
}

/// The minor version in the name of a version key, if its major version is the one given.
std::optional<unsigned> MinorVersionOf(const RegistryKey& key, unsigned majorVersion)
{
    const std::string name = ToUtf8(key.Name());
    // The dot belongs to the prefix, so that major version 1 does not match a key named 10.0.
    const std::string prefix = fmt::format("{:x}.", majorVersion);
    if (!StartsWithNoCase(name, prefix))
        return std::nullopt;
    // Stays 0 when no hexadecimal digit follows the dot.
    unsigned minorVersion = 0;
    std::from_chars(name.data() + prefix.size(), name.data() + name.size(), minorVersion, 16);
    return minorVersion;
}

// An exact match wins at once; otherwise the highest minor version above the wanted one does. With
// 0, 2 and 5 present and 1 wanted, the answer is 5. Lower ones are not considered, so the result
// can be null. It points into `library` and lives no longer than that.
const RegistryKey* BestVersion(const RegistryKey& library, unsigned majorVersion, unsigned wanted)
{
    const RegistryKey* best = nullptr;
    for (unsigned highest = wanted; const RegistryKey& key : library.Subkeys()) {
        const std::optional<unsigned> minorVersion = MinorVersionOf(key, majorVersion);
        // A key of another major version has no value here. An empty optional equals no number and
        // is less than any, so it fails both tests.
        if (minorVersion == wanted)
            return &key;
        if (minorVersion > highest) {
            highest = *minorVersion;
            best = &key;
        }
    }
    return best;
}

/// Texts are not translated, so the file of any locale will do.
std::optional<std::u16string> RecordedFile(const RegistryKey& version)
{
    for (const RegistryKey& locale : version.Subkeys()) {
        // FLAGS and HELPDIR lie beside the locales, so a subkey without this value is passed over.
        if (auto file = locale.ValueAt(u"win64"))
            return file;
    }
    return std::nullopt;
}

void Register(ITypeLib& library, LPCOLESTR file, LPCOLESTR helpFolder)
{
    Bstr description;
    Check(library.GetDocumentation(-1, nullptr, description.Put(), nullptr, nullptr));
    TLIBATTR* borrowed = nullptr;
    Check(library.GetLibAttr(&borrowed));
    // The structure belongs to the library and must be given back, so the attributes are copied
    // before it is released.
    const TLIBATTR attributes = *borrowed;
    library.ReleaseTLibAttr(borrowed);

    Registry& registry = Registry::System();
    registry.Update([&](RegistryKey& root) {
        RegistryKey& key = root.Create(
            VersionKey(attributes.guid, attributes.wMajorVerNum, attributes.wMinorVerNum));
        key.SetValue({}, description);
        // The path is stored in the registry's own form, which OpenRegisteredLibrary turns back
        // with ResolvePath.
        key.Create(FileKey(attributes.lcid)).SetValue({}, registry.RecordedPath(ToPath(file)));
        key.Create(u"FLAGS").SetValue({}, FromUtf8(std::to_string(attributes.wLibFlags)));
        if (helpFolder)
            key.Create(u"HELPDIR").SetValue({}, registry.RecordedPath(ToPath(helpFolder)));
    });
}

void Unregister(const GUID& id, unsigned majorVersion, unsigned minorVersion)
{
    Registry::System().Update([&](RegistryKey& root) {
        root.Remove(VersionKey(id, majorVersion, minorVersion));
        // Looked up after the version is gone: the key of the library goes too once no other
        // version is left in it.
        const RegistryKey* library = root.Find(LibraryKey(id));
        if (library && library->Subkeys().empty())
            root.Remove(LibraryKey(id));
    });
}

} // namespace

const LibraryView& OpenRegisteredLibrary(const GUID& id, unsigned majorVersion,
                                         unsigned minorVersion)
{
    // The OLE library is found without being registered.
    if (id == kOleLibraryId)
        return OleLibrary();

    // The keys below are pointers into this tree, so it is held until the file name has been
    // copied out.
    const auto root = Registry::System().Root();
    const RegistryKey* library = root->Find(LibraryKey(id));
    const RegistryKey* version =
        library ? BestVersion(*library, majorVersion, minorVersion) : nullptr;
    const std::optional<std::u16string> file = version ? RecordedFile(*version) : std::nullopt;
    // A missing library, a missing version and a version without a file all end here, with the
    // same error.
    if (!file)
        Throw(TYPE_E_LIBNOTREGISTERED, "The type library " + ToString(id) + " is not registered.");
    return OpenLibrary(Registry::System().ResolvePath(*file));
}

} // namespace hx::typelib

// The locale is ignored, as the file of any locale serves.
HRESULT LoadRegTypeLib(REFGUID id, WORD majorVersion, WORD minorVersion, LCID,
                       ITypeLib** library) noexcept
{
    using namespace hx::typelib;
    return hx::ToHResult([&] {
        hx::Out(library) = nullptr;
        TypeLibOf(OpenRegisteredLibrary(id, majorVersion, minorVersion)).CopyTo(library);
    });
}

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR file, LPCOLESTR helpFolder) noexcept
{
    // helpFolder may be null; then no HELPDIR key is written.
    if (!library || !file)
        return E_INVALIDARG;
    return hx::ToHResult([&] { hx::typelib::Register(*library, file, helpFolder); });
}

// Locale and system are ignored: the whole version is removed, with every locale under it.
HRESULT UnRegisterTypeLib(REFGUID id, WORD majorVersion, WORD minorVersion, LCID, SYSKIND) noexcept
{
    return hx::ToHResult([&] { hx::typelib::Unregister(id, majorVersion, minorVersion); });
}
