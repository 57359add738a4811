#pragma once

#include "platform/base/guid.h"
#include "platform/base/types.h"

#include <atomic>
#include <filesystem>

namespace hx {

/// A shared library that stays loaded as long as this object lives.
class SharedLibrary {
public:
    /// Throws CO_E_DLLNOTFOUND with the loader's reason.
    explicit SharedLibrary(const std::filesystem::path& path);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    /// An exported C function. Throws CO_E_ERRORINDLL when there is none of that name.
    template <class Signature>
    Signature* Function(const char* name) const
    {
        return reinterpret_cast<Signature*>(Address(name));
    }

    using ClassObjectGetter = HRESULT(REFCLSID, REFIID, void**);
    /// DllGetClassObject, looked up once: objects are made by the thousand.
    ClassObjectGetter* ClassObjectEntry() const;

private:
    void* Address(const char* name) const;

    void* handle_;
    mutable std::atomic<ClassObjectGetter*> classObjectEntry_ = nullptr;
};

} // namespace hx
