// IDispatch over the table that the interface compiler generates for each interface.
#pragma once

#include "platform/typelib/dispatch_table.h"

#include <initializer_list>

namespace hx {

/// Looks up a member's name and, after it, those of its parameters, in any case. An unknown name
/// gives DISPID_UNKNOWN and the result DISP_E_UNKNOWNNAME.
HRESULT GetIDsOfNames(const DispatchTable& table, const LPOLESTR* names, UINT count,
                      DISPID* ids) noexcept;

/// Binds and coerces the arguments and calls the member on `object`, which must be the very
/// interface that `table` describes.
///
/// An identifier or a kind of access that the interface lacks is DISP_E_MEMBERNOTFOUND. Too many or
/// too few arguments are DISP_E_BADPARAMCOUNT; one that cannot be used is DISP_E_TYPEMISMATCH,
/// DISP_E_OVERFLOW, DISP_E_PARAMNOTOPTIONAL or DISP_E_PARAMNOTFOUND, with its index in
/// `badArgument`. A failure of the member itself is DISP_E_EXCEPTION.
HRESULT Invoke(const DispatchTable& table, IDispatch* object, DISPID id, WORD flags,
               DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
               UINT* badArgument) noexcept;

/// The interface's description in its registered type library.
HRESULT GetTypeInfo(const DispatchTable& table, ITypeInfo** typeInfo) noexcept;

namespace thunk {

/// The reverse of a thunk: packs typed arguments, given as to a thunk::Call, for `target`'s Invoke.
HRESULT Send(IDispatch* target, const Member& member,
             std::initializer_list<const void*> arguments) noexcept;

} // namespace thunk
} // namespace hx
