#pragma once

// Values as wide text and back: the readers and writers under the imaging data types. Every one
// works on a cursor into a caller's range, moves it past the text on success, and leaves it
// where it was on failure.

#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace hx::dm {

enum CharClass : std::uint32_t {
    kLetter = 0x0001,
    kDecimalDigit = 0x0002,
    kOctalDigit = 0x0004,
    kHexDigit = 0x0008,
    kNumberChar = 0x0010,
    kBooleanChar = 0x0020,
    kSignChar = 0x0040,
    kUnderscore = 0x0080,
    kBlank = 0x0100,
    kPunctuation = 0x1000,
};

/// The classes of a character; none from 128 upward.
std::uint32_t CharClasses(char16_t c);

using WideCursor = const char16_t*;

bool ReadInt32Text(std::int32_t& value, WideCursor& cursor, WideCursor end);
bool ReadInt64Text(std::int64_t& value, WideCursor& cursor, WideCursor end);
/// A negative text reads as 0, its digits consumed.
bool ReadUInt32Text(std::uint32_t& value, WideCursor& cursor, WideCursor end);
bool ReadUInt64Text(std::uint64_t& value, WideCursor& cursor, WideCursor end);
/// Skips leading blanks.
bool ReadDoubleText(double& value, WideCursor& cursor, WideCursor end);
/// "t", "true", "f", "false" in any case, or a number that is true when it is not 0.
bool ReadBoolText(bool& value, WideCursor& cursor, WideCursor end);

bool WriteInt32Text(std::int32_t value, char16_t*& cursor, char16_t* end);
bool WriteInt64Text(std::int64_t value, char16_t*& cursor, char16_t* end);
bool WriteUInt32Text(std::uint32_t value, char16_t*& cursor, char16_t* end);
bool WriteUInt64Text(std::uint64_t value, char16_t*& cursor, char16_t* end);
/// Six significant digits; "0.0" for zero.
bool WriteDoubleText(double value, char16_t*& cursor, char16_t* end);
bool WriteBoolText(bool value, char16_t*& cursor, char16_t* end);

bool MatchWideChar(char16_t c, WideCursor& cursor, WideCursor end);
bool PutWideChar(char16_t c, char16_t*& cursor, char16_t* end);

/// Mode 0: one of "01tTfF"; modes 1 and 2: a character of "01trueTRUEfalseFALSE". The low byte
/// of the character counts.
bool IsBooleanTextChar(char16_t c, int mode);

/// Without regard to ASCII case; only equal lengths compare equal.
int CompareNoCase(std::string_view a, std::string_view b);

/// A stream buffer over the caller's memory, which never allocates.
class FixedStreamBuf : public std::streambuf {
public:
    FixedStreamBuf(char* getBegin, char* getEnd, char* putBegin, char* putEnd);

    std::size_t GetCount() const { return static_cast<std::size_t>(gptr() - eback()); }
    std::size_t PutCount() const { return static_cast<std::size_t>(pptr() - pbase()); }

protected:
    int_type pbackfail(int_type c) override;
    std::streamsize showmanyc() override { return egptr() - gptr(); }
};

/// Reads fixed memory; failures set the state and throw nothing.
class FixedIStream : public std::istream {
public:
    FixedIStream(const char* begin, const char* end);
    /// The characters read so far.
    std::size_t Consumed() const { return buffer_.GetCount(); }

private:
    FixedStreamBuf buffer_;
};

/// Writes into fixed memory, and fails at its end.
class FixedOStream : public std::ostream {
public:
    FixedOStream(char* begin, char* end);
    std::size_t Written() const { return buffer_.PutCount(); }

private:
    FixedStreamBuf buffer_;
};

} // namespace hx::dm
