#pragma once

// The coded errors of the DM foundation: every failure below the DM file reader is one of these
// exceptions, and the reader turns them into its statuses.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace hx::dm {

enum FoundationCode : std::int32_t {
    kSeekPastEnd = 38,
    kPathTooLong = 20001,
    kNotProvided = 28801,
    kMessageText = 28802,
    kFailureText = 28803,
    kSystemError = 28810,
    kGroupError = 31200,
};

/// The system's code for memory that ran out.
inline constexpr std::uint32_t kOutOfMemory = 14;

/// A coded error: every foundation error derives from it.
class CodedException : public std::exception {
public:
    /// For the codes that carry a text, the parameter is the address of that text.
    virtual void GetError(std::int32_t& code, std::uint64_t& parameter) const = 0;
};

/// A code and its parameter, a number or (codes 28802 and 28803) a text.
class FoundationError : public CodedException {
public:
    FoundationError(std::int32_t code, std::uint64_t parameter);
    FoundationError(std::int32_t code, std::string_view text);

    std::int32_t Code() const { return code_; }
    std::uint64_t Parameter() const { return parameter_; }
    bool HasText() const { return hasText_; }
    const std::string& Text() const { return text_; }

    void GetError(std::int32_t& code, std::uint64_t& parameter) const override;
    /// At most 511 characters.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::int32_t code_;
    std::uint64_t parameter_ = 0;
    bool hasText_ = false;
    std::string text_;
    std::string what_;
};

/// A text between begin and cursor, in a buffer that ends at end.
struct TextCursor {
    char* begin;
    char* cursor;
    char* end;
};

/// Formats printf-style at the cursor. A text that does not fit with its NUL is cut to the space
/// less one byte, and the cursor then stands at end - 1. Gives what the formatter gives.
int AppendFormatted(TextCursor& cursor, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// The policy through which every foundation error is raised, reported and described. Its own
/// form throws on a raise and ignores a report.
class ErrorManager {
public:
    virtual ~ErrorManager() = default;
    [[noreturn]] virtual void Raise(std::int32_t code, std::uint64_t parameter, std::int32_t mode);
    [[noreturn]] virtual void RaiseText(std::int32_t code, std::string_view text);
    virtual void Report(const CodedException& error);
    /// The message of an error, cut to the capacity of the cursor's buffer.
    virtual bool Describe(std::int32_t code, std::string_view text, std::uint64_t parameter,
                          TextCursor& sink);
};

ErrorManager& TheErrorManager();

[[noreturn]] void RaiseError(std::int32_t code, std::uint64_t parameter);
/// Mode below 0: nothing; 0 or 1: throws; 2: reported, not thrown; others: nothing.
void ReportError(std::int32_t code, std::uint64_t parameter, std::int32_t mode);
/// A system error code (errno here); 0 is no error.
void ReportOsError(std::uint32_t osError, std::int32_t mode);
[[noreturn]] void RaiseOutOfMemory();
/// 28802 with at most 511 bytes of the text.
[[noreturn]] void RaiseMessageText(std::string_view text);
/// 28803 with at most 511 bytes of the text.
[[noreturn]] void RaiseFailureText(std::string_view text);
void ReportException(const CodedException& error);

/// Formats `File "unit", Line n: Assertion "expression" Failed!` (at most 255 characters) and
/// raises it as 28803 in modes 0 and 1, reports it in mode 2. Gives false.
bool AssertionFailed(const char* unit, long line, const char* expression, std::int32_t mode);

/// The text of an error as `what` gives it.
std::string DescribeError(std::int32_t code, std::uint64_t parameter);

} // namespace hx::dm

/// Checks a condition of the unit's data, and throws its text as error 28803 when it fails.
#define HX_DM_ASSERT(unit, condition, text) HX_DM_ASSERT_AT(unit, __LINE__, condition, text)

/// The same for a check whose message names a fixed line, which callers may rely on.
#define HX_DM_ASSERT_AT(unit, line, condition, text)                                               \
    do {                                                                                           \
        if (!(condition)) [[unlikely]]                                                             \
            ::hx::dm::AssertionFailed(unit, line, text, 1);                                        \
    } while (false)
