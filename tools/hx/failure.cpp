/*
 * Turns errors into messages of one line, and a failed system call into an error made from errno.
 */
#include "tools/hx/failure.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>

namespace hx::cli {
namespace {

std::string OnOneLine(std::string_view text)
{
    // A line break becomes the end of a sentence, without doubling a full stop: "a\nb" and
    // "a.\r\nb" both give "a. b".
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += line.ends_with('.') || line.ends_with(' ') ? " " : ". ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

} // namespace

Failure::Failure(const std::filesystem::path& file, const Error& error)
    : runtime_error(OnOneLine(file.string() + ": " + error.what()))
{
}

Error WriteFault(std::error_code reason)
{
    return Error(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), reason.message());
}

void RequireSystem(bool succeeded)
{
    // Reads errno, so no other call that could change it may come between the failed one and this.
    if (!succeeded)
        throw WriteFault({errno, std::generic_category()});
}

void TellForgotten(std::size_t count, std::string_view one, std::string_view several)
{
    if (count > 0)
        fmt::print(stderr, "hx: {} {} the log no longer holds.\n", count,
                   count == 1 ? one : several);
}

} // namespace hx::cli
