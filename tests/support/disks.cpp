/*
 * Makes saving fail on purpose, by a limit on file size or by a folder without write permission,
 * and checks what is left on disk. Both conditions belong to the process or thread and not to the
 * callback, so scope guards undo them on the way out, even by an exception.
 */
#include "tests/support/disks.h"

#include "platform/base/error.h"
#include "platform/base/scope.h"
#include "platform/files/folders.h"
#include "platform/files/replacement.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace hx::test {

HRESULT OnFullDisk(std::uint64_t room, const std::function<void()>& write)
{
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // By default this signal ends the process when a write passes the limit. While it is ignored,
    // the write fails with an error instead.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const ScopeExit restore([&] {
        setrlimit(RLIMIT_FSIZE, &usual);
        std::signal(SIGXFSZ, handler);
    });
    // Only the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again.
    const rlimit small{room, usual.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    return ToHResult(write);
}

HRESULT InReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& write)
{
    using std::filesystem::perms;
    __user_cap_header_struct thisThread{.version = _LINUX_CAPABILITY_VERSION_3};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> usual{};
    syscall(SYS_capget, &thisThread, usual.data());
    const ScopeExit restore([&] {
        syscall(SYS_capset, &thisThread, usual.data());
        permissions(folder, perms::owner_all);
    });

    auto reduced = usual;
    // This capability lets root write regardless of permission bits. It is removed from the
    // effective set alone and stays permitted, so it can be taken back. Capabilities belong to a
    // thread, so write must do its work on this one.
    reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    syscall(SYS_capset, &thisThread, reduced.data());
    permissions(folder, perms::owner_read | perms::owner_exec);
    return ToHResult(write);
}

void ExpectFailedSavesKeepTheFile(const std::filesystem::path& file,
                                  const std::function<void()>& save)
{
    SCOPED_TRACE(file.filename().string());
    const std::filesystem::path folder = file.parent_path();
    ASSERT_NO_THROW(save());
    const std::uint64_t size = file_size(file);

    const Bytes earlier = {1, 2, 3};
    const auto expectKept = [&](HRESULT outcome) {
        EXPECT_TRUE(FAILED(outcome));
        EXPECT_TRUE(TryReadWholeFile(file) == earlier);
        EXPECT_EQ(ListEntries(folder).size(), 1u);
        // Puts the earlier content back, so each attempt starts from the same state even if the
        // one before changed it.
        WriteWholeFile(file, earlier);
    };
    WriteWholeFile(file, earlier);
    expectKept(InReadOnlyFolder(folder, save));
    // From no room at all to one byte too few. The saved file must be longer than 20 bytes, or the
    // second attempt would succeed.
    for (const std::uint64_t room : {0UL, 20UL, size / 2, size - 1}) {
        SCOPED_TRACE(testing::Message() << "with room for " << room << " bytes of " << size);
        expectKept(OnFullDisk(room, save));
    }

    remove(file);
    EXPECT_TRUE(FAILED(InReadOnlyFolder(folder, save)));
    EXPECT_TRUE(FAILED(OnFullDisk(size / 2, save)));
    EXPECT_TRUE(is_empty(folder));
}

} // namespace hx::test
