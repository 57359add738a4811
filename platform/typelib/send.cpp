/*
 * Makes a late-bound call from the bare addresses of its arguments. PackedArguments wraps the
 * values in the form that IDispatch::Invoke takes, and MoveResult converts what comes back to the
 * declared type and writes it to the caller's memory. The addresses must follow the order of the
 * parameters, with the address for the result, if the member has one, at the very end.
 */
#include "platform/typelib/invoke.h"

#include "platform/automation/record_info.h"
#include "platform/typelib/bound_argument.h"

#include <cstring>
#include <vector>

namespace hx::thunk {
namespace {

/// The arguments of one call. They borrow the caller's values.
class PackedArguments {
public:
    PackedArguments(const Member& member, const void* const* addresses)
    {
        const auto parameters = member.Arguments();
        // DISPPARAMS lists arguments from last to first: for f(a, b, c) the first value is c.
        for (std::size_t i = parameters.size(); i-- > 0;)
            values_.push_back(Borrow(parameters[i], const_cast<void*>(addresses[i])));
        // The new value of a property is the last parameter, so it stands first here, where the
        // named argument DISPID_PROPERTYPUT belongs. Taken after the loop, because a growing
        // vector moves its elements. The pointers lead into this object, so it must not be copied
        // or moved.
        packed_ = {values_.data(), &newValueId_, static_cast<UINT>(values_.size()),
                   member.IsSetter() ? 1u : 0u};
    }

    DISPPARAMS* Get() { return &packed_; }

private:
    // Returns a bare VARIANT that nothing clears, so strings and interfaces remain the caller's.
    VARIANT Borrow(const Parameter& parameter, void* address)
    {
        VARIANT value{};
        value.vt = parameter.type;
        if (parameter.ValueType() == VT_RECORD) {
            value.pvRecord = address;
            // The VARIANT holds a bare pointer; recordInfos_ keeps the description alive until the
            // call is over.
            value.pRecInfo = recordInfos_.emplace_back(RecordInfoOf(parameter)).Get();
        } else if (parameter.IsReference()) {
            value.byref = address;
        } else {
            std::memcpy(ValueAddress(value, parameter.type), address, HeldSize(value, parameter));
        }
        return value;
    }

    std::vector<VARIANT> values_;
    std::vector<ComPtr<IRecordInfo>> recordInfos_;
    DISPID newValueId_ = DISPID_PROPERTYPUT;
    DISPPARAMS packed_{};
};

void MoveResult(const Variant& result, const Parameter& parameter, void* address)
{
    Variant value = Convert(Dereferenced(result), parameter);
    // Copies the bits, so a string or interface now belongs to the caller, and `value` has to let
    // go of it below.
    std::memcpy(address, ValueAddress(value, parameter.ValueType()), HeldSize(value, parameter));
    // A record was copied, not moved: its block still has to be freed.
    if (parameter.ValueType() != VT_RECORD)
        (void)value.Detach();
}

} // namespace

HRESULT Send(IDispatch* target, const Member& member,
             std::initializer_list<const void*> arguments) noexcept
{
    return ToHResult([&] {
        Require(target, E_POINTER);
        Variant result;
        // The temporary PackedArguments lives until the end of this whole statement, and so
        // through the call.
        Check(target->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, member.kind,
                             PackedArguments(member, arguments.begin()).Get(), result.Put(),
                             nullptr, nullptr));
        if (const Parameter* parameter = member.Result()) {
            void* const address = const_cast<void*>(*std::rbegin(arguments));
            Require(address, E_POINTER);
            MoveResult(result, *parameter, address);
        }
    });
}

} // namespace hx::thunk
