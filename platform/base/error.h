#pragma once

#include "platform/base/hresult.h"

#include <exception>
#include <string>
#include <type_traits>

namespace hx {

/// The one exception of the system: a result code and, where the code alone would leave the user
/// guessing, a sentence in UTF-8 that says what was wrong.
class Error : public std::exception {
public:
    explicit Error(HRESULT code, std::string detail = {});
    ~Error() override;

    HRESULT Code() const { return code_; }
    const std::string& Detail() const { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    HRESULT code_;
    std::string detail_;
    std::string what_;
};

[[noreturn]] void Throw(HRESULT code, std::string_view detail = {});

/// Throws a failure code and passes a success code on.
inline HRESULT Check(HRESULT code)
{
    if (FAILED(code)) [[unlikely]]
        Throw(code);
    return code;
}

/// Throws `code` unless the condition (a bool, a pointer, an optional) holds.
template <class Condition>
void Require(const Condition& condition, HRESULT code, std::string_view detail = {})
{
    if (!condition) [[unlikely]]
        Throw(code, detail);
}

/// The target of an out-parameter: `Out(width) = 640;`. A null pointer is E_POINTER.
template <class T>
T& Out(T* parameter)
{
    Require(parameter, E_POINTER);
    return *parameter;
}

/// The code for the exception being handled. Call it only inside a catch block.
HRESULT CurrentExceptionCode() noexcept;

/// The edge of an interface method: runs a body that returns nothing or a result code. What it
/// throws goes to `onFailure`, which runs inside the catch block and gives the code to return.
template <class Body, class OnFailure>
HRESULT ToHResult(Body&& body, OnFailure&& onFailure) noexcept
{
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        return onFailure();
    }
}

/// The plainest edge, which turns an exception into its code and leaves no error information.
template <class Body>
HRESULT ToHResult(Body&& body) noexcept
{
    return ToHResult(body, [] { return CurrentExceptionCode(); });
}

} // namespace hx
