#include "tools/hx/process_end.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace hx::cli {
namespace {

/// Never destroyed, since what it holds is not to be released.
std::vector<std::shared_ptr<void>>& Left()
{
    static auto* const left = new std::vector<std::shared_ptr<void>>();
    return *left;
}

} // namespace

bool LeaveToProcessEnd([[maybe_unused]] std::shared_ptr<void> held)
{
#ifdef __SANITIZE_ADDRESS__
    return false;
#else
    Left().push_back(std::move(held));
    return true;
#endif
}

void EndIfLeftAnything(int status)
{
    if (Left().empty())
        return;
    std::fflush(nullptr);
    // Without the destructors of the libraries' own objects, which would release the host.
    _exit(status);
}

} // namespace hx::cli
