/*
 * Keeps a tree of keys in a text file and hands out shared snapshots of it. Root parses the file
 * once and then returns the kept tree. Update changes a copy freshly read from the file, replaces
 * the file if the copy differs, and only then makes it the new root.
 */
#include "platform/registry/registry.h"

#include "platform/base/error.h"
#include "platform/base/library_folder.h"
#include "platform/files/folder_lock.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/registry/registry_format.h"

#include <fmt/format.h>

namespace hx {
namespace {

namespace fs = std::filesystem;

RegistryKey ReadRegistryFile(const fs::path& file)
{
    try {
        return ParseRegistry(AsText(ReadWholeFile(file)));
    } catch (const Error& error) {
        if (error.Code() == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            return RegistryKey();
        Throw(REGDB_E_READREGDB,
              fmt::format("The registry \"{}\" is unusable. {}", file.native(), error.Detail()));
    }
}

} // namespace

Registry& Registry::System()
{
    static Registry registry(LibraryFolder() / "registry.txt");
    return registry;
}

std::shared_ptr<const RegistryKey> Registry::Root()
{
    const std::lock_guard lock(rootMutex_);
    if (!root_)
        root_ = std::make_shared<RegistryKey>(ReadRegistryFile(file_));
    return root_;
}

void Registry::Update(const std::function<void(RegistryKey&)>& change)
{
    // Held from the read to the commit, so that no other writer's change is overwritten.
    // rootMutex_ is still free here, so Root goes on serving the old tree while `change` runs.
    const FolderLock writer(file_.parent_path());
    const RegistryKey before = ReadRegistryFile(file_);
    const auto after = std::make_shared<RegistryKey>(before);
    change(*after);
    if (*after != before) {
        ReplacementFile file(file_, REGDB_E_WRITEREGDB);
        file.Draft().Write(AsBytes(FormatRegistry(*after)));
        file.Commit();
    }

    const std::lock_guard lock(rootMutex_);
    // Done even if nothing was written, as the file may hold changes by other processes that the
    // old root lacks.
    root_ = after;
    revision_.fetch_add(1, std::memory_order_release);
}

std::u16string Registry::RecordedPath(const fs::path& file) const
{
    const fs::path full = FullPath(file);
    const fs::path relative = full.lexically_relative(FullPath(file_).parent_path());
    // With the registry in /a/b, /a/b/c/x.so is recorded as c/x.so, while /a/x.so would need ".."
    // and stays a full path.
    return PathText(relative.empty() || *relative.begin() == ".." ? full : relative);
}

fs::path Registry::ResolvePath(std::u16string_view recorded) const
{
    return FullPath(file_.parent_path() / ToPath(recorded));
}

} // namespace hx
