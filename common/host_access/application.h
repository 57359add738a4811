#pragma once

// Finding the host. Its services belong to its main thread: on any other, and where no host is
// registered, the functions that may answer null do.

#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/progress.h"

namespace HXU {

/// The host's application object on any thread; null when there is no host.
hx::api::HostApplication FindHostApplication() noexcept;

/// The application that the host's object registry belongs to. Throws E_POINTER without a host.
hx::api::HostApplication CreateApplicationObject();

bool IsHostMainThread(const hx::api::HostApplication& application);

/// The application as the calling thread may use it, or null. The answer is kept for the thread.
hx::api::Engine GetHostApplication();

enum class ThreadCheck { Apply, Skip };

/// The engine of the host that an application, an item or an object with an item belongs to; with
/// no object, the engine of the registered host. Throws E_INVALIDARG for any other object.
hx::api::Engine GetHostEngine(IUnknown* object = nullptr, ThreadCheck check = ThreadCheck::Apply);

/// The progress object of GetHostEngine, or null.
hx::api::Progress GetHostProgress(IUnknown* object = nullptr);

/// One of the application's settings; the default when it is not set or there is no application.
hx::Variant GetHostSetting(std::u16string_view group, std::u16string_view section,
                           std::u16string_view key, const hx::Variant& defaultValue);

/// Does nothing when there is no application.
void SetHostSetting(std::u16string_view group, std::u16string_view section, std::u16string_view key,
                    const hx::Variant& value);

/// A class identifier from its text in braces or from a programmatic identifier.
GUID GuidFromText(std::u16string_view text);

} // namespace HXU
