/*
 * Builds the exception text once, at construction, and turns a caught exception back into a result
 * code.
 */
#include "platform/base/error.h"

#include <fmt/format.h>

#include <stdexcept>

namespace hx {

Error::Error(HRESULT code, std::string detail) : code_(code), detail_(std::move(detail))
{
    // With no detail, E_FAIL reads "Unspecified error (0x80004005)".
    const std::string_view text = detail_.empty() ? SystemMessage(code) : detail_;
    what_ = fmt::format("{} (0x{:08X})", text.empty() ? "Error" : text, static_cast<ULONG>(code));
}

Error::~Error() = default;

void Throw(HRESULT code, std::string_view detail)
{
    throw Error(code, std::string(detail));
}

HRESULT CurrentExceptionCode() noexcept
{
    try {
        // Rethrows the current exception to sort it by type; with none active the program would
        // terminate.
        throw;
    } catch (const Error& error) {
        return error.Code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace hx
