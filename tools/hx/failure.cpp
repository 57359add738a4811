#include "tools/hx/failure.h"

#include <cerrno>

namespace hx::cli {
namespace {

std::string OnOneLine(std::string_view text)
{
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
    if (!succeeded)
        throw WriteFault({errno, std::generic_category()});
}

} // namespace hx::cli
