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
