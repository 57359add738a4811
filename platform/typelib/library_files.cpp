// Loading and saving type libraries, and the cache of those that were loaded.

#include "platform/files/file_version.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/typelib/file_format.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace hx::typelib {
namespace {

namespace fs = std::filesystem;

/// Keeps every version that was ever loaded. Files change only when a server is registered, so
/// that costs little, and it spares every user of a view from owning it.
class LibraryCache {
public:
    /// Never destroyed: objects that are released at exit may still refer to a view.
    static LibraryCache& Instance()
    {
        static auto& cache = *new LibraryCache;
        return cache;
    }

    /// Null when there is no such file.
    const LibraryView* Open(const fs::path& file)
    {
        const std::optional<FileVersion> version = VersionOf(file);
        if (!version)
            return nullptr;

        const std::lock_guard lock(mutex_);
        Entry& entry = current_[file.native()];
        if (entry.version != version) {
            views_.push_back(
                std::make_shared<const LibraryView>(ReadWholeFile(file), FullPath(file)));
            entry = {version, views_.back().get()};
        }
        return entry.view;
    }

    /// File times are too coarse to tell apart versions that are written in quick succession.
    void Forget(const fs::path& file)
    {
        const std::lock_guard lock(mutex_);
        current_.erase(file.native());
    }

private:
    struct Entry {
        std::optional<FileVersion> version;
        const LibraryView* view = nullptr;
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> current_;
    std::vector<std::shared_ptr<const LibraryView>> views_;
};

const LibraryView* OpenIfPresent(const fs::path& file)
{
    if (file.native().ends_with(".tlb"))
        return LibraryCache::Instance().Open(file);
    return LibraryCache::Instance().Open(fs::path(file).replace_extension(".tlb"));
}

bool IsOleLibraryName(std::u16string_view file)
{
    return EqualsNoCase(file, u"stdole2.tlb") || EqualsNoCase(file, u"stdole32.tlb");
}

} // namespace

const LibraryView& OpenLibrary(const fs::path& file)
{
    const LibraryView* view = OpenIfPresent(file);
    if (!view)
        Throw(TYPE_E_CANTLOADLIBRARY, "There is no type library for " + file.string() + ".");
    return *view;
}

const LibraryView* TryOpenLibrary(const fs::path& file)
{
    try {
        return OpenIfPresent(file);
    } catch (const Error&) {
        return nullptr;
    }
}

void SaveLibrary(const Library& library, const fs::path& file)
{
    WriteWholeFile(file, Serialize(library));
    LibraryCache::Instance().Forget(file);
}

} // namespace hx::typelib

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library) noexcept
{
    using namespace hx::typelib;
    return hx::ToHResult([&] {
        hx::Out(library) = nullptr;
        hx::Require(file, E_INVALIDARG);
        TypeLibOf(IsOleLibraryName(file) ? OleLibrary() : OpenLibrary(hx::ToPath(file)))
            .CopyTo(library);
    });
}
