#pragma once

// Finding registered classes and creating their objects.

#include "platform/com/com_ptr.h"

#include <filesystem>
#include <optional>
#include <string>

/// All servers run in the caller's process, so a context only has to include the first of these.
enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_ALL = 0x17,
};

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) noexcept;
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid,
                         void** object) noexcept;
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) noexcept;

/// An object that has to be put into its running state before it is used.
struct IRunnableObject : IUnknown {
    static constexpr IID kIid = hx::Guid("00000126-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
    /// No bind context is ever passed.
    virtual HRESULT Run(IUnknown* bindContext) = 0;
    virtual BOOL IsRunning() = 0;
    virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
    virtual HRESULT SetContainedObject(BOOL contained) = 0;
};

/// Runs an object that can be run; any other counts as running. E_INVALIDARG without an object.
HRESULT OleRun(IUnknown* object) noexcept;

/// Unloads each server whose DllCanUnloadNow agrees. No other thread may be releasing objects.
void CoFreeUnusedLibraries() noexcept;

namespace hx {

/// The class that a programmatic identifier (in any case) stands for.
std::optional<CLSID> FindClass(std::u16string_view progId);

/// The versioned programmatic identifier of a class; empty when it has none.
std::u16string ProgIdOf(REFCLSID clsid);

/// Creates an object, or throws. With an outer object, the result is the inner IUnknown.
ComPtr<IUnknown> CreateObject(REFCLSID clsid, IUnknown* outer = nullptr);
ComPtr<IUnknown> CreateObject(std::u16string_view progId, IUnknown* outer = nullptr);

/// Load a server and call its DllRegisterServer or DllUnregisterServer; they throw its failure.
void RegisterServer(const std::filesystem::path& library);
void UnregisterServer(const std::filesystem::path& library);

} // namespace hx
