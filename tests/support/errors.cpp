#include "tests/support/errors.h"

namespace hx::test {

testing::AssertionResult FailsWith(HRESULT expected, const std::function<void()>& action)
{
    auto failure = testing::AssertionFailure() << "expected " << Error(expected).what() << ", but ";
    try {
        action();
    } catch (const Error& error) {
        if (error.Code() == expected)
            return testing::AssertionSuccess();
        return failure << "got " << error.what();
    }
    return failure << "it succeeded";
}

} // namespace hx::test
