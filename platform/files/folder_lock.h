#pragma once

#include "platform/files/file.h"

namespace hx {

/// Waits until no other thread or process holds a lock on the folder, and holds one while it lives.
/// It guards reading, changing and replacing a shared file, which cannot carry the lock itself
/// because it is replaced. It is not recursive.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);

private:
    File folder_;
};

} // namespace hx
