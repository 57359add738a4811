#pragma once

#include "platform/base/error.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace hx::cli {

/// An error and the file that it concerns, as one line.
class Failure : public std::runtime_error {
public:
    Failure(const std::filesystem::path& file, const Error& error);
};

/// A failure whose message is already on standard error.
class AlreadyReported : public std::exception {};

/// A failure to write the output, which concerns no file that is read: Concerning passes it on.
class OutputFault : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

Error WriteFault(std::error_code reason);

/// Runs `work`, and blames `file` for its errors.
template <class Work>
auto Concerning(const std::filesystem::path& file, Work&& work)
{
    try {
        return work();
    } catch (const Error& error) {
        throw Failure(file, error);
    } catch (const std::system_error& error) {
        throw Failure(file, WriteFault(error.code()));
    } catch (const std::bad_alloc&) {
        throw Failure(file, Error(E_OUTOFMEMORY));
    }
}

/// Throws the error that the last system call left in errno unless the call succeeded.
void RequireSystem(bool succeeded);

/// Tells on standard error of the `count` entries that the engine's full log let go, in the words
/// for one of them or for several: "hx: 2 earlier files could not be converted, whose names and
/// reasons the log no longer holds." Nothing for none.
void TellForgotten(std::size_t count, std::string_view one, std::string_view several);

} // namespace hx::cli
