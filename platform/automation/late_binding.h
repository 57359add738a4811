#pragma once

#include "platform/automation/dispatch.h"

#include <initializer_list>
#include <optional>
#include <span>

// Calls through IDispatch. Arguments stand in their natural order. A failure throws hx::Error; for
// DISP_E_EXCEPTION it has the member's own code and description, and the thread's error
// information is set as an early-bound call would have left it.

namespace hx {

/// The identifier of a name, or nothing when the object does not know it.
std::optional<DISPID> FindMember(IDispatch* object, std::u16string_view name);

/// A member given by identifier or by name.
class DispatchMember {
public:
    DispatchMember(DISPID id) : id_(id) {}
    template <std::convertible_to<std::u16string_view> Text>
    DispatchMember(const Text& name) : name_(name)
    {
    }

    /// Throws DISP_E_UNKNOWNNAME.
    DISPID IdOn(IDispatch* object) const;

private:
    std::optional<DISPID> id_;
    std::u16string_view name_;
};

/// The general call. For a put, the new value is the last argument.
Variant InvokeMember(IDispatch* object, DispatchMember member, WORD flags,
                     std::span<const Variant> arguments);

Variant CallMethod(IDispatch* object, DispatchMember member,
                   std::initializer_list<Variant> arguments = {});
Variant GetProperty(IDispatch* object, DispatchMember member,
                    std::initializer_list<Variant> indices = {});
void PutProperty(IDispatch* object, DispatchMember member, const Variant& value);
void PutProperty(IDispatch* object, DispatchMember member, std::initializer_list<Variant> indices,
                 const Variant& value);

} // namespace hx
