/*
 * Answers IDispatch for an interface by passing each call on to the functions that work from its
 * kDispatchTable, so that a class has only the interface's own methods left to write.
 */
#pragma once

#include "platform/typelib/invoke.h"

namespace hx {

/// The IDispatch half of a dual interface or a dispinterface:
///
///     class Shape final : public Implements<DispatchImpl<IHxShape>> { ... };
template <class Interface>
class DispatchImpl : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        return ToHResult([&] { Out(count) = 1; });
    }

    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override
    {
        // The count above is 1, so 0 is the only valid index.
        return index == 0 ? hx::GetTypeInfo(Interface::kDispatchTable, typeInfo) : DISP_E_BADINDEX;
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return hx::GetIDsOfNames(Interface::kDispatchTable, names, count, ids);
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) override
    {
        // Passes this as the object, on which the table's thunk then calls the member that the
        // identifier and flags select.
        return hx::Invoke(Interface::kDispatchTable, this, id, flags, arguments, result, exception,
                          badArgument);
    }
};

} // namespace hx
