#pragma once

#include "interfaces/host/object_link.h"

namespace hx::region {

/// Keeps an object from announcing its changes until the scope ends. An object that has no place
/// in the host's tree is left alone.
class [[nodiscard]] CNotifyGuard {
public:
    /// Without `switchOff` the guard only puts back the state that it found.
    explicit CNotifyGuard(IUnknown* object, bool switchOff = true)
        : object_(api::HasObject::TryQuery(object)), wasEnabled_(object_ && object_.NotifyEnabled())
    {
        if (switchOff)
            Enable(false);
    }

    CNotifyGuard(const CNotifyGuard&) = delete;
    CNotifyGuard& operator=(const CNotifyGuard&) = delete;
    ~CNotifyGuard() { Restore(); }

    void Enable(bool on) noexcept
    {
        if (object_)
            object_->put_NotifyEnabled(ToVariantBool(on));
    }

    void Restore() noexcept { Enable(wasEnabled_); }

private:
    const api::HasObject object_;
    const bool wasEnabled_;
};

} // namespace hx::region
