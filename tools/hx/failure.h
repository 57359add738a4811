#pragma once

#include "platform/base/error.h"

#include <filesystem>
#include <stdexcept>

namespace hx::cli {

/// An error and the file that it concerns, as one line.
class Failure : public std::runtime_error {
public:
    Failure(const std::filesystem::path& file, const Error& error);
};

class UsageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

/// Runs `work`, and blames `file` for its errors.
template <class Work>
auto Concerning(const std::filesystem::path& file, Work&& work)
{
    try {
        return work();
    } catch (const Error& error) {
        throw Failure(file, error);
    }
}

/// Throws the error that the last system call left in errno unless the call succeeded.
void RequireSystem(bool succeeded);

} // namespace hx::cli
