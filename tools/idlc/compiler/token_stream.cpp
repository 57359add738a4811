#include "tools/idlc/compiler/token_stream.h"

#include <algorithm>

namespace hx::idl {
namespace {

bool IsCloser(std::string_view expected)
{
    return expected == "';'" || expected == "')'" || expected == "']'" || expected == "'}'";
}

} // namespace

const Token& TokenStream::Peek(std::size_t ahead) const
{
    return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
}

const Token& TokenStream::Next()
{
    const Token& token = Peek();
    ++position_;
    return token;
}

bool TokenStream::At(std::string_view spelling, std::size_t ahead) const
{
    const Token& token = Peek(ahead);
    return token.kind != TokenKind::Text && token.text == spelling;
}

bool TokenStream::Accept(std::string_view spelling)
{
    if (!At(spelling))
        return false;
    ++position_;
    return true;
}

void TokenStream::Expect(std::string_view spelling)
{
    if (!Accept(spelling))
        FailExpecting(fmt::format("'{}'", spelling));
}

const Token& TokenStream::ExpectName()
{
    if (Peek().kind != TokenKind::Name)
        FailExpecting("a name");
    return Next();
}

void TokenStream::FailExpecting(std::string_view what) const
{
    const Token& found = Peek();
    if (AtEnd())
        Fail(found.where, "expected {} before the end of the file", what);
    // A forgotten ';' or ')' belongs at the end of the line that lacks it, as C compilers say.
    const Token* before = position_ > 0 ? &tokens_[position_ - 1] : nullptr;
    if (before && before->where.line < found.where.line && IsCloser(what))
        Fail(before->where, "expected {} after '{}'", what, before->text);
    Fail(found.where, "expected {} but found '{}'", what, found.text);
}

} // namespace hx::idl
