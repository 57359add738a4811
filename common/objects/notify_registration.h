#pragma once

#include "interfaces/host/item.h"

namespace hx {

/// A sink's subscription to the notifications of at most one item. It ends on destruction.
class NotifyRegistration {
public:
    explicit NotifyRegistration(IHxObjStandardNotify& sink) : sink_(sink) {}
    NotifyRegistration(const NotifyRegistration&) = delete;
    NotifyRegistration& operator=(const NotifyRegistration&) = delete;
    ~NotifyRegistration() { Detach(); }

    /// Follows this item from now on, in place of any other. Null follows none.
    void AttachNotifySource(const api::ObjMgrItem& item);
    void Detach() noexcept;

    const api::ObjMgrItem& Source() const { return source_; }

private:
    IHxObjStandardNotify& sink_;
    api::ObjMgrItem source_;
    LONGLONG cookie_ = 0;
};

} // namespace hx
