/*
 * Runs an action that should throw an Error and compares its code with the expected one, either as
 * an assertion result or to obtain the detail for further checks. Exceptions of other types are
 * not caught and reach the caller.
 */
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

std::string DetailOfFailure(HRESULT expected, const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        EXPECT_EQ(error.Code(), expected) << error.what();
        // A wrong code gives an empty detail, so text from an unrelated error is not mistaken for
        // the expected one.
        return error.Code() == expected ? error.Detail() : "";
    }
    ADD_FAILURE() << "expected " << Error(expected).what() << ", but it succeeded";
    return "";
}

} // namespace hx::test
