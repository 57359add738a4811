#pragma once

#include <cstdint>
#include <string_view>

namespace hx::stream {

struct DescriptorToken {
    enum class Kind { End, Keyword, Number, Character };

    Kind kind = Kind::End;
    std::string_view text;
    /// Of a number. One that does not fit 32 bits is larger than any that does.
    std::int64_t value = 0;
    int line = 1;

    /// Whether this is the keyword or the character.
    bool Is(std::string_view spelling) const { return kind != Kind::Number && text == spelling; }
};

/// Splits the text of a descriptor into tokens. It never fails: what it does not know is a token of
/// one character.
class DescriptorScanner {
public:
    explicit DescriptorScanner(std::string_view text) : rest_(text) {}

    DescriptorToken Next();

private:
    void SkipBlanksAndComments();
    DescriptorToken Take(DescriptorToken::Kind kind, std::size_t length, std::int64_t value = 0);

    std::string_view rest_;
    int line_ = 1;
    bool atLineStart_ = true;
};

} // namespace hx::stream
