#pragma once

#include <fmt/format.h>

#include <set>
#include <string>

namespace hx::idl {

/// Collects the lines of a generated file.
class CodeWriter {
public:
    /// Starts the file with a note on where it came from.
    explicit CodeWriter(std::string_view stem);

    template <class... Arguments>
    void Line(fmt::format_string<Arguments...> format, Arguments&&... arguments)
    {
        Append(fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    /// Separates paragraphs; does nothing at the start of a block or after another blank line.
    void Blank();
    void Doc(std::string_view doc);
    void Includes(const std::set<std::string>& headers);

    void Indent() { ++depth_; }
    void Close(std::string_view closer);

    std::string Take() { return std::move(text_); }

private:
    void Append(std::string_view line);

    std::string text_;
    std::size_t depth_ = 0;
};

} // namespace hx::idl
