#include "platform/base/library_folder.h"

#include "platform/base/error.h"

#include <dlfcn.h>

namespace hx {

std::filesystem::path ModulePathOf(const void* address)
{
    Dl_info info{};
    Require(dladdr(address, &info) != 0, E_UNEXPECTED, "The address lies in no loaded library.");
    // Lexically, as paths are made whole throughout: resolving links would ask the system about
    // every folder on the way, for each library that is loaded.
    return std::filesystem::absolute(info.dli_fname).lexically_normal();
}

const std::filesystem::path& LibraryFolder()
{
    static const char marker = 0;
    static const std::filesystem::path folder = ModulePathOf(&marker).parent_path();
    return folder;
}

} // namespace hx
