#pragma once

#include "platform/base/guid.h"
#include "platform/storage/scratch_content.h"

#include <map>
#include <mutex>
#include <string>

namespace hx {

struct CompoundEntry;

/// The order of a compound file's directory: by length, then by the upper-case names.
struct ElementNameOrder {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

/// A stream if it has content, else a storage.
struct CompoundElement {
    std::shared_ptr<StreamContent> content;
    CLSID clsid{};
    std::map<std::u16string, std::shared_ptr<CompoundElement>, ElementNameOrder> children;
};

/// A compound file as a tree that can be changed in any order. libgsf writes a file only once and
/// from start to end, so the tree is written whole. Hold the lock to use the tree or its streams.
class CompoundDocument {
public:
    /// An empty document that Commit writes to `path`. Without a path it lives in memory.
    explicit CompoundDocument(std::filesystem::path path);

    [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

    const std::shared_ptr<CompoundElement>& Root() const { return root_; }
    std::shared_ptr<CompoundElement> NewStream();

    /// Call before every change. After Close it is STG_E_REVERTED, as the change would be lost.
    void MarkChanged();

    /// Takes the tree of a file, whose streams are then read on demand.
    void Load(const File& file);
    void WriteTo(File& file) const;

    /// Replaces the file, if the tree has changed.
    void Commit();

    /// The file will not be written again.
    void Close() { closed_ = !path_.empty(); }

private:
    std::shared_ptr<CompoundElement> ToElement(const CompoundEntry& entry);

    std::mutex mutex_;
    std::filesystem::path path_;
    ScratchSpace scratch_;
    std::shared_ptr<CompoundElement> root_ = std::make_shared<CompoundElement>();
    bool changed_ = true;
    bool closed_ = false;
};

/// Inside a catch block: throws the failure again, as the storage code that stands for it.
[[noreturn]] void RethrowAsStorageError();

/// Runs an action whose failures, of files or of the codec, leave as STG_E_ codes.
template <class Action>
auto WithStorageErrors(Action action)
{
    try {
        return action();
    } catch (...) {
        RethrowAsStorageError();
    }
}

/// For the edge of a method whose caller would lose why it failed: inside its catch block, leaves
/// the reason with the thread and gives the code.
HRESULT CodeKeepingReason() noexcept;
/// Throws the code of a call that failed with the reason that its method left with the thread.
void CheckKeptReason(HRESULT code);

} // namespace hx
