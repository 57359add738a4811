#pragma once

// The words, numbers and counted bytes that the text of a saved list is made of. It is text only in
// part, so it is handled as bytes throughout, and no locale has a say in it.

#include "platform/base/byte_order.h"

#include <string>

namespace hx::region {

/// Puts one space between the tokens of a line.
class ListTextWriter {
public:
    ListTextWriter& Word(std::string_view word);
    ListTextWriter& Decimal(int64_t value);
    ListTextWriter& Hex(uint32_t value);
    /// With eight significant digits.
    ListTextWriter& Float(float value);
    /// Starts a line with a space.
    ListTextWriter& Indent();

    // These end the line.

    void EndLine();
    /// The number of bytes, and then, unless there are none, the bytes on a line of their own.
    void Block(ByteSpan bytes);
    /// The number of bytes, and then UTF-16 with a terminator; only 0 for an empty text.
    void WideText(std::u16string_view text);

    std::string Release() { return std::move(text_); }

private:
    std::string text_;
    bool lineStarted_ = false;
};

/// Whatever is not as a member expects it throws kDamagedList.
class ListTextReader {
public:
    /// The text must outlive the reader and all that it gives.
    explicit ListTextReader(std::string_view text) : text_(text), rest_(text) {}

    /// Skips white space with at most one comment line in it. Tells whether there is more.
    bool SkipCommentAndSpace();
    bool NextIs(char c) const { return rest_.starts_with(c); }
    size_t RemainingBytes() const { return rest_.size(); }

    /// May follow a comment.
    ListTextReader& Keyword(std::string_view keyword);
    /// Tells whether the next word is this one, and takes it if so.
    bool TakeWord(std::string_view word);

    int32_t Decimal();
    uint32_t Hex();
    float Float();
    /// A number of things to come, for each of which the rest of the text must have a byte.
    int32_t Count();

    void SkipSpace();
    void EndLine();
    /// The rest of the line, without its line feed.
    std::string_view Line(size_t maxLength);
    ByteSpan Block();
    std::u16string WideText();

    /// Throws unless the condition holds, and names the place in the text.
    void Expect(bool condition, std::string_view expected) const;

private:
    bool Take(char c);
    std::string_view TakeBytes(size_t count);
    int64_t Integer(int base, int64_t lowest, int64_t highest);

    std::string_view text_;
    std::string_view rest_;
};

} // namespace hx::region
