#pragma once

#include "platform/automation/vartype.h"

#include <string_view>

namespace hx::idl {

/// How values of a type are owned and passed.
enum class Category { Void, Scalar, Boolean, Text, Variant, Array, Interface, Record };

struct BuiltinType {
    std::string_view name;
    std::string_view cppName;
    /// VT_EMPTY for a type that a VARIANT cannot carry.
    VARTYPE vt = VT_EMPTY;
    Category category = Category::Scalar;
};

/// Null when the language has no such type.
const BuiltinType* FindBuiltinType(std::string_view name);

} // namespace hx::idl
