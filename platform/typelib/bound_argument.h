#pragma once

#include "platform/typelib/dispatch_table.h"

namespace hx::thunk {

/// The description of a parameter that is a record.
ComPtr<IRecordInfo> RecordInfoOf(const Parameter& parameter);

/// Where a VARIANT that holds `type` keeps the value.
void* ValueAddress(VARIANT& holder, VARTYPE type);

/// The size of the value in a VARIANT that holds the parameter's type.
std::size_t HeldSize(const VARIANT& holder, const Parameter& parameter);

/// A copy of a dereferenced value in the parameter's type. Throws the code of a failed coercion.
Variant Convert(const VARIANT& value, const Parameter& parameter);

/// One argument of a late-bound call in the form that its parameter wants. It uses the caller's own
/// value where that has the right type, and a converted copy otherwise.
class BoundArgument {
public:
    /// Gives the address to hand to the thunk; `given` is null for an argument that was left out.
    /// Throws the code that Invoke is to return.
    void* Bind(const Parameter& parameter, VARIANT* given);

    /// After the call: stores what an out parameter received in the caller's variable.
    void WriteBack();

    /// After the call: what a retval parameter received.
    Variant TakeValue() { return std::move(copy_); }

private:
    void* BindVariant(VARIANT& given);
    void* BindTyped(VARIANT& given);
    void* Hold(Variant value);

    const Parameter* parameter_ = nullptr;
    Variant copy_;
    /// The caller's reference that the copy stands in for.
    VARIANT* reference_ = nullptr;
};

} // namespace hx::thunk
