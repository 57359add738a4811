#pragma once

#include "platform/registry/registry_key.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace hx {

/// The keys below HKEY_CLASSES_ROOT, kept in a text file. Safe for any number of threads and
/// processes.
class Registry {
public:
    /// The one that COM uses: "registry.txt" in the library folder.
    static Registry& System();

    explicit Registry(std::filesystem::path file) : file_(std::move(file)) {}

    /// A snapshot, which later updates leave alone. The file is parsed on first use; a missing one
    /// is an empty registry, and a damaged one is REGDB_E_READREGDB.
    std::shared_ptr<const RegistryKey> Root();

    /// Rises with every update made through this object, each of which gives it another root: a
    /// look that costs neither the lock nor a snapshot.
    std::uint64_t Revision() const { return revision_.load(std::memory_order_acquire); }

    /// Applies `change` to what the file holds now, while other writers wait. Nothing is kept if it
    /// throws, and nothing is written if it changes nothing. It must not call Update itself.
    void Update(const std::function<void(RegistryKey& root)>& change);

    /// How a file is recorded in a value: relative to the registry if it lies in or below the same
    /// folder, so that the tree can be moved.
    std::u16string RecordedPath(const std::filesystem::path& file) const;

    /// The file that such a value names.
    std::filesystem::path ResolvePath(std::u16string_view recorded) const;

private:
    std::filesystem::path file_;
    std::mutex rootMutex_;
    std::shared_ptr<const RegistryKey> root_;
    std::atomic<std::uint64_t> revision_ = 0;
};

} // namespace hx
