#pragma once

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hx::test {

testing::AssertionResult FailsWith(HRESULT expected, const std::function<void()>& action);

/// The detail of the hx::Error that `action` throws, which must have the code; else a failure is
/// added and the text is empty.
std::string DetailOfFailure(HRESULT expected, const std::function<void()>& action);

} // namespace hx::test

/// Expects the statement to throw hx::Error with the code.
#define EXPECT_ERROR(code, ...) EXPECT_TRUE(::hx::test::FailsWith(code, [&] { __VA_ARGS__; }))
