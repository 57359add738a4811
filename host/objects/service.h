#pragma once

#include "common/errors/support_error_info.h"
#include "interfaces/host/application.h"
#include "platform/com/object.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::host {

/// The help context of members that have no DISPID.
inline constexpr DISPID kNoMember = 0;

template <class Interface>
using WithDispatch =
    std::conditional_t<std::is_base_of_v<IDispatch, Interface>, DispatchImpl<Interface>, Interface>;

/// The base of a host object that has no item: one interface, with error reporting.
template <class Interface, class... Others>
class Service
    : public Implements<WithDispatch<Interface>, HXU::CHxSupportErrorInfoImpl, Others...> {
protected:
    Service() : Service::Implements(Interface::kIid, CLSID_HxApplication) {}
};

} // namespace hx::host
