#pragma once

#include "tools/idlc/compiler/diagnostic.h"

#include <string>
#include <vector>

namespace hx::idl {

enum class TokenKind { Name, Number, Text, Guid, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    /// The spelling; of a text literal, its value.
    std::string text;
    Location where;
    /// The `///` comment before the token, or the `///<` comment on the line that it starts.
    std::string doc;
};

/// Splits a file into tokens, the last of which is End. They refer to `file`.
std::vector<Token> Tokenize(std::string_view file, std::string_view source);

} // namespace hx::idl
