#include "tools/hx/failure.h"

#include <cstring>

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

void RequireSystem(bool succeeded)
{
    if (!succeeded)
        Throw(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), std::strerror(errno));
}

} // namespace hx::cli
