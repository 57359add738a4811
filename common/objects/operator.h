#pragma once

#include "common/module/module.h"
#include "common/objects/dispatch_base.h"

namespace HXU {

/// Gives a plain base, CHxDispatchBase or a class derived from it, the dual interface `Interface`.
/// The base's constructor takes a DispatchIdentity first.
template <class Interface, class Base = CHxDispatchBase>
class CHxDispatchImpl : public hx::Implements<Interface, Base> {
public:
    template <class... Arguments>
    explicit CHxDispatchImpl(REFCLSID errorClass, Arguments&&... arguments)
        : hx::Implements<Interface, Base>(DispatchIdentity{Interface::kDispatchTable, errorClass},
                                          std::forward<Arguments>(arguments)...)
    {
    }
    /// The class is kept by where it is, so it is a constant, never a temporary.
    template <class... Arguments>
    explicit CHxDispatchImpl(CLSID&&, Arguments&&...) = delete;

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        return hx::ToHResult([&] { Out(count) = 1; });
    }

    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override
    {
        return this->DescribeType(index, typeInfo);
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return names && ids ? this->ResolveNames({names, count}, ids) : E_POINTER;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) override
    {
        return this->InvokeMember(static_cast<Interface&>(*this),
                                  {id, flags, arguments, result, exception, badArgument});
    }
};

/// The base of a creatable class: its dual interface, error reporting, a place in the host's tree,
/// extended properties and notifications.
///
///     class CHxFiles final : public HXU::CHxOperator<IHxFiles> {
///     public:
///         CHxFiles() : CHxDispatchImpl(CLSID_HxFiles) {}
template <class Interface, class Base = CHxOperatorBase>
using CHxOperator = CHxDispatchImpl<Interface, Base>;

} // namespace HXU
