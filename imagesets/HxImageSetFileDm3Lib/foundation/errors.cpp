/*
 * Turns failures into coded exceptions and their messages. The free functions pass each failure to
 * the one shared manager, which throws a FoundationError or takes a report. Building that
 * exception calls back into the manager's Describe to fill the message, so a Describe that itself
 * raised a FoundationError would recurse. Texts are copied into the exception, because the buffers
 * they come from may be gone once the stack unwinds.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace hx::dm {
namespace {

constexpr std::size_t kTextCapacity = 511;
constexpr std::size_t kAssertionCapacity = 256;

bool CarriesText(std::int32_t code)
{
    return code == kMessageText || code == kFailureText;
}

std::string Describe(std::int32_t code, std::string_view text, std::uint64_t parameter)
{
    // The extra byte stays zero and lies beyond the sink's end, so the full 511 bytes can hold
    // text.
    std::array<char, kTextCapacity + 1> buffer{};
    TextCursor sink{buffer.data(), buffer.data(), buffer.data() + kTextCapacity};
    TheErrorManager().Describe(code, text, parameter, sink);
    return {sink.begin, sink.cursor};
}

} // namespace

FoundationError::FoundationError(std::int32_t code, std::uint64_t parameter)
    : code_(code), parameter_(parameter), what_(Describe(code, {}, parameter))
{
    // A text error without its text is described as unspecified.
    if (CarriesText(code))
        what_ = Describe(code, {}, 0);
}

// The text is stored before the message is built from it, which relies on the order in which the
// members are declared. The 1 passed to Describe only marks the text as present, so even an empty
// text is not replaced by the unspecified message.
FoundationError::FoundationError(std::int32_t code, std::string_view text)
    : code_(code),
      hasText_(true),
      text_(text.substr(0, kTextCapacity)),
      what_(Describe(code, text_, 1))
{
    parameter_ = reinterpret_cast<std::uintptr_t>(text_.c_str());
}

void FoundationError::GetError(std::int32_t& code, std::uint64_t& parameter) const
{
    code = code_;
    // The address is taken afresh from this object's own text, since a copied exception holds its
    // text elsewhere. It is valid only as long as this exception lives.
    parameter = hasText_ ? reinterpret_cast<std::uintptr_t>(text_.c_str()) : parameter_;
}

int AppendFormatted(TextCursor& cursor, const char* format, ...)
{
    const std::size_t space = static_cast<std::size_t>(cursor.end - cursor.cursor);
    if (space == 0)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vsnprintf(cursor.cursor, space, format, arguments);
    va_end(arguments);
    if (result < 0)
        return result;
    // vsnprintf gives the full length wanted, without the NUL. With 10 bytes of space, a length of
    // 9 fits and moves the cursor by 9; a length of 10 or more is cut to 9 characters.
    if (static_cast<std::size_t>(result) < space)
        cursor.cursor += result;
    else
        cursor.cursor = cursor.end - 1;
    return result;
}

void ErrorManager::Raise(std::int32_t code, std::uint64_t parameter, std::int32_t /*mode*/)
{
    throw FoundationError(code, parameter);
}

void ErrorManager::RaiseText(std::int32_t code, std::string_view text)
{
    throw FoundationError(code, text);
}

// Errors reported in mode 2 end here without effect unless a manager overrides this.
void ErrorManager::Report(const CodedException& /*error*/) {}

bool ErrorManager::Describe(std::int32_t code, std::string_view text, std::uint64_t parameter,
                            TextCursor& sink)
{
    if (CarriesText(code)) {
        if (parameter == 0)
            text = "An unspecified error has occurred.";
        // The copy starts at the beginning of the buffer, not at the cursor, and adds no NUL; the
        // cursor marks where the text ends.
        const std::size_t count =
            std::min(text.size(), static_cast<std::size_t>(sink.end - sink.begin));
        std::copy_n(text.data(), count, sink.begin);
        sink.cursor = sink.begin + count;
        return true;
    }
    // Only the low 32 bits of the parameter are shown, as a signed number. Running out of memory
    // reads "An error (28810,14) has occurred."
    AppendFormatted(sink, "An error (%d,%d) has occurred.", code,
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(parameter)));
    return true;
}

ErrorManager& TheErrorManager()
{
    static ErrorManager manager;
    return manager;
}

void RaiseError(std::int32_t code, std::uint64_t parameter)
{
    TheErrorManager().Raise(code, parameter, 1);
    // A raise never returns, whatever a manager does.
    throw FoundationError(code, parameter);
}

void ReportError(std::int32_t code, std::uint64_t parameter, std::int32_t mode)
{
    if (mode == 0 || mode == 1)
        TheErrorManager().Raise(code, parameter, mode);
    if (mode == 2)
        TheErrorManager().Report(FoundationError(code, parameter));
}

void ReportOsError(std::uint32_t osError, std::int32_t mode)
{
    if (osError != 0)
        ReportError(kSystemError, osError, mode);
}

void RaiseOutOfMemory()
{
    RaiseError(kSystemError, kOutOfMemory);
}

void RaiseMessageText(std::string_view text)
{
    TheErrorManager().RaiseText(kMessageText, text);
    throw FoundationError(kMessageText, text);
}

void RaiseFailureText(std::string_view text)
{
    TheErrorManager().RaiseText(kFailureText, text);
    throw FoundationError(kFailureText, text);
}

void ReportException(const CodedException& error)
{
    TheErrorManager().Report(error);
}

bool AssertionFailed(const char* unit, long line, const char* expression, std::int32_t mode)
{
    std::array<char, kAssertionCapacity> buffer{};
    TextCursor cursor{buffer.data(), buffer.data(), buffer.data() + buffer.size()};
    AppendFormatted(cursor, "File \"%s\", Line %ld: Assertion \"%s\" Failed!", unit, line,
                    expression);
    // This view points into the local buffer, so whoever receives it must copy what it keeps;
    // FoundationError does.
    const std::string_view text(cursor.begin, cursor.cursor);
    if (mode == 0 || mode == 1)
        TheErrorManager().RaiseText(kFailureText, text);
    if (mode == 2)
        ReportException(FoundationError(kFailureText, text));
    return false;
}

// A nonzero parameter with a text code is read as the address of a NUL-terminated string, so it
// must still point to live text. Zero gives the unspecified message.
std::string DescribeError(std::int32_t code, std::uint64_t parameter)
{
    // The parameter of a text error is the address of its text.
    if (CarriesText(code) && parameter != 0)
        return Describe(code, reinterpret_cast<const char*>(parameter), parameter);
    return Describe(code, {}, parameter);
}

} // namespace hx::dm
