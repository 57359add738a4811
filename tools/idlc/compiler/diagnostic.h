#pragma once

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

namespace hx::idl {

struct Location {
    std::string_view file;
    int line = 0;
};

/// A fault in an IDL file, worded as compilers word theirs so that editors can jump to it.
class Diagnostic : public std::runtime_error {
public:
    Diagnostic(const Location& where, std::string_view message)
        : std::runtime_error(fmt::format("{}:{}: error: {}", where.file, where.line, message))
    {
    }
};

template <class... Arguments>
[[noreturn]] void Fail(const Location& where, fmt::format_string<Arguments...> format,
                       Arguments&&... arguments)
{
    throw Diagnostic(where, fmt::format(format, std::forward<Arguments>(arguments)...));
}

} // namespace hx::idl
