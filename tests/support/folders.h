#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace hx::test {

/// The root of the checkout that this test program was built from.
std::filesystem::path SourceFolder();

/// A path in the folder of third-party sample files, which lies outside the checkout.
std::filesystem::path Sample(const std::filesystem::path& relative = {});

/// An empty folder that is removed with all that it holds.
class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

/// Removes every scratch folder that this process has made and not yet removed, for a process
/// that is about to leave without the destructors that would remove them. Those of the process
/// that it was forked from stay: they are that process's to remove.
void RemoveOwnScratchFolders();

} // namespace hx::test

#define SKIP_WITHOUT_SAMPLES()                                                                     \
    if (!std::filesystem::exists(::hx::test::Sample()))                                            \
    GTEST_SKIP() << "The sample files are not at " << ::hx::test::Sample()
