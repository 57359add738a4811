/*
 * Checks the code, parameter and text that the raising functions put into a FoundationError, the
 * modes in which reports throw, and the refusal of numbers that a cast's target cannot hold. Where
 * a case looks inside an error, it runs the raising call through `Caught`, which hands the error
 * back as a value. The texts have fixed limits, so several cases feed in more than fits and check
 * where the cut falls.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/numeric_cast.h"

#include <gtest/gtest.h>

#include <string>

namespace hx::dm {
namespace {

// Returns a copy, so the error can be examined after its handler has ended. If nothing is thrown,
// the failure is recorded and a placeholder error lets the caller's checks run on.
template <class Raise>
FoundationError Caught(Raise raise)
{
    try {
        raise();
    } catch (const FoundationError& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return FoundationError(0, std::uint64_t{0});
}

TEST(FoundationErrors, CarryTheirCodeParameterAndText)
{
    const FoundationError seek = Caught([] { RaiseError(kSeekPastEnd, 0); });
    std::int32_t code = 0;
    // Starts at 1 because 0 is expected: the call has to overwrite it.
    std::uint64_t parameter = 1;
    seek.GetError(code, parameter);
    EXPECT_EQ(code, 38);
    EXPECT_EQ(parameter, 0u);
    EXPECT_STREQ(seek.what(), "An error (38,0) has occurred.");

    EXPECT_STREQ(Caught([] { RaiseOutOfMemory(); }).what(), "An error (28810,14) has occurred.");
    EXPECT_STREQ(Caught([] { RaiseMessageText(""); }).what(), "");
    EXPECT_STREQ(Caught([] { RaiseMessageText("Not handled"); }).what(), "Not handled");
    EXPECT_STREQ(FoundationError(kFailureText, std::uint64_t{0}).what(),
                 "An unspecified error has occurred.");

    const std::string long_text(600, 'x');
    const FoundationError cut = Caught([&] { RaiseFailureText(long_text); });
    EXPECT_EQ(std::string(cut.what()), long_text.substr(0, 511));
    cut.GetError(code, parameter);
    EXPECT_EQ(code, kFailureText);
    // For a text error the parameter is the address of the text as an integer, and it must still
    // lead to the right text in the copy that `Caught` returned.
    EXPECT_STREQ(reinterpret_cast<const char*>(parameter), cut.what());
}

TEST(FoundationErrors, ModesDecideWhetherTheyThrow)
{
    EXPECT_THROW(ReportError(kGroupError, 15, 0), FoundationError);
    EXPECT_THROW(ReportError(kGroupError, 15, 1), FoundationError);
    for (const int mode : {-1, 2, 3})
        EXPECT_NO_THROW(ReportError(kGroupError, 15, mode));
    // Code 0 means success, so it does not throw even in mode 1, which throws for code 5.
    EXPECT_NO_THROW(ReportOsError(0, 1));
    EXPECT_THROW(ReportOsError(5, 1), FoundationError);
    EXPECT_FALSE(AssertionFailed("Tags", 1, "x", -1));
    EXPECT_FALSE(AssertionFailed("Tags", 1, "x", 3));
}

TEST(FoundationErrors, AssertionsNameTheirUnitLineAndExpression)
{
    const FoundationError first = Caught([] { AssertionFailed("Tags", 12, "a == b", 1); });
    // Both errors are alive at once: raising the second must not change the text of the first.
    const FoundationError second = Caught([] { AssertionFailed("Tags", 34, "c != d", 1); });
    EXPECT_EQ(first.Code(), kFailureText);
    EXPECT_STREQ(first.what(), "File \"Tags\", Line 12: Assertion \"a == b\" Failed!");
    EXPECT_STREQ(second.what(), "File \"Tags\", Line 34: Assertion \"c != d\" Failed!");

    const std::string expression(400, 'e');
    const FoundationError cut = Caught([&] { AssertionFailed("Tags", 1, expression.c_str(), 0); });
    EXPECT_EQ(std::string(cut.what()).size(), 255u);
}

TEST(FoundationErrors, AppendFormattedCutsAtTheEnd)
{
    char buffer[8];
    TextCursor cursor{buffer, buffer, buffer + sizeof buffer};
    EXPECT_EQ(AppendFormatted(cursor, "%d", 123), 3);
    EXPECT_EQ(cursor.cursor, buffer + 3);
    // The result is the full length, 8, although only four characters fit after "123": the cursor
    // stops at 7 and the last byte holds the terminator.
    EXPECT_EQ(AppendFormatted(cursor, "%s", "abcdefgh"), 8);
    EXPECT_EQ(cursor.cursor, buffer + 7);
    EXPECT_STREQ(buffer, "123abcd");
}

TEST(NumericCast, RefusesWhatTheTargetCannotHold)
{
    EXPECT_EQ(NumericCast<std::int32_t>(std::uint64_t{7}), 7);
    // The fraction is dropped before the limit counts, so 255.9 still fits into 8 bits.
    EXPECT_EQ(NumericCast<std::uint8_t>(255.9), 255);
    try {
        NumericCast<std::int32_t>(std::uint64_t{1} << 40);
        FAIL();
    } catch (const std::bad_cast& error) {
        EXPECT_STREQ(error.what(), "bad numeric conversion: positive overflow");
    }
    try {
        NumericCast<std::uint16_t>(-1);
        FAIL();
    } catch (const std::bad_cast& error) {
        EXPECT_STREQ(error.what(), "bad numeric conversion: negative overflow");
    }
    EXPECT_THROW(NumericCast<std::int8_t>(-129.0), NegativeOverflow);
}

} // namespace
} // namespace hx::dm
