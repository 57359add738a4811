#pragma once

// Writing where it cannot succeed.

#include "platform/base/hresult.h"

#include <filesystem>
#include <functional>

namespace hx::test {

/// The outcome of `write` while no file can grow beyond `room` bytes.
HRESULT OnFullDisk(std::uint64_t room, const std::function<void()>& write);

/// The outcome of `write` while the folder is read-only, also to root.
HRESULT InReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& write);

/// Expects `save` to write the file, which is alone in its folder. Then expects it to fail, and to
/// leave an earlier file and nothing else, in a read-only folder and wherever the disk fills up.
void ExpectFailedSavesKeepTheFile(const std::filesystem::path& file,
                                  const std::function<void()>& save);

} // namespace hx::test
