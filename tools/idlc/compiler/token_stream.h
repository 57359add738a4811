#pragma once

#include "tools/idlc/compiler/lexer.h"

namespace hx::idl {

/// The parser's position in a file. It never moves past the End token.
class TokenStream {
public:
    explicit TokenStream(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    const Token& Peek(std::size_t ahead = 0) const;
    const Token& Next();
    bool AtEnd() const { return Peek().kind == TokenKind::End; }

    /// Whether a given keyword or symbol comes next.
    bool At(std::string_view spelling, std::size_t ahead = 0) const;
    bool Accept(std::string_view spelling);
    void Expect(std::string_view spelling);
    const Token& ExpectName();

    [[noreturn]] void FailExpecting(std::string_view what) const;

private:
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
};

} // namespace hx::idl
