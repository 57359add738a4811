/*
 * Loads a library with dlopen, looks up its exports by name and turns the loader's failures into
 * exceptions.
 */
#include "platform/com/shared_library.h"

#include "platform/base/error.h"

#include <dlfcn.h>
#include <fmt/format.h>

namespace hx {

// For a name without a slash dlopen would search the system's library paths, so the path is made
// absolute.
SharedLibrary::SharedLibrary(const std::filesystem::path& path)
    : handle_(dlopen(std::filesystem::absolute(path).c_str(), RTLD_LAZY | RTLD_LOCAL))
{
    if (!handle_)
        Throw(CO_E_DLLNOTFOUND, dlerror());
}

SharedLibrary::~SharedLibrary()
{
    dlclose(handle_);
}

void* SharedLibrary::Address(const char* name) const
{
    void* address = dlsym(handle_, name);
    if (!address)
        Throw(CO_E_ERRORINDLL, fmt::format("The library does not export {}.", name));
    return address;
}

SharedLibrary::ClassObjectGetter* SharedLibrary::ClassObjectEntry() const
{
    ClassObjectGetter* entry = classObjectEntry_.load(std::memory_order_acquire);
    // Threads that get here together look up the same name and store the same address, so no lock
    // is needed.
    if (!entry) {
        entry = Function<ClassObjectGetter>("DllGetClassObject");
        classObjectEntry_.store(entry, std::memory_order_release);
    }
    return entry;
}

} // namespace hx
