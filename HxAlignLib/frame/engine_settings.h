#pragma once

// Settings objects that act on the engine of the object that made them: the methods of an
// alignment or a tiling, handed out to callers who may keep them longer than their maker lives.

#include "common/objects/operator.h"

namespace hx::align {

/// A settings object over an engine that it holds no reference to. Detached, or made on its own,
/// it has no engine, and its accessors answer E_UNEXPECTED.
template <class Interface, class Engine>
class CHxEngineSettings : public HXU::CHxOperator<Interface> {
public:
    using Base = HXU::CHxOperator<Interface>;
    using Base::Base;

    void Attach(Engine* engine) { engine_ = engine; }

protected:
    Engine* engine_ = nullptr;
};

/// A settings object that its maker keeps, attached to the maker's engine for as long as this
/// lives. Declared after the engine, it detaches before the engine goes.
template <class Settings, class Engine>
class AttachedSettings {
public:
    explicit AttachedSettings(Engine& engine) : settings_(Make<Settings>())
    {
        settings_->Attach(&engine);
    }
    AttachedSettings(const AttachedSettings&) = delete;
    AttachedSettings& operator=(const AttachedSettings&) = delete;
    ~AttachedSettings() { settings_->Attach(nullptr); }

    /// Gives a getter's caller one more reference to the settings object, as its interface;
    /// E_INVALIDARG where there is no place for it.
    template <class Interface>
    HRESULT CopyTo(Interface** value) const
    {
        if (!value)
            return E_INVALIDARG;
        ComPtr<Interface>(settings_.Get()).CopyTo(value);
        return S_OK;
    }

private:
    ComPtr<Settings> settings_;
};

} // namespace hx::align
