#include "tools/idlc/compiler/expression.h"

#include <charconv>

namespace hx::idl {
namespace {

struct BinaryOperator {
    std::string_view symbol;
    int precedence;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {"|", 1}, {"^", 2}, {"&", 3}, {"<<", 4}, {">>", 4},
    {"+", 5}, {"-", 5}, {"*", 6}, {"/", 6},  {"%", 6},
};

/// Zero when no binary operator comes next.
int NextPrecedence(const TokenStream& tokens)
{
    for (const auto& [symbol, precedence] : kBinaryOperators) {
        if (tokens.At(symbol))
            return precedence;
    }
    return 0;
}

template <class Number, class... Base>
Number ReadNumber(const Token& token, std::string_view digits, std::string_view suffixes,
                  Base... base)
{
    digits = digits.substr(0, digits.find_last_not_of(suffixes) + 1);
    Number number{};
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number, base...);
    if (error != std::errc() || end != digits.end())
        Fail(token.where, "'{}' is neither a number nor a GUID", token.text);
    return number;
}

Value NumberValue(const Token& token)
{
    const std::string_view text = token.text;
    if (text.starts_with("0x") || text.starts_with("0X"))
        return ReadNumber<std::int64_t>(token, text.substr(2), "uUlL", 16);
    if (text.find_first_of(".eE") != std::string_view::npos)
        return ReadNumber<double>(token, text, "fF");
    return ReadNumber<std::int64_t>(token, text, "uUlL", 10);
}

Expression ParseOperand(TokenStream& tokens)
{
    using enum Expression::Kind;
    if (tokens.Accept("(")) {
        Expression inner = ParseExpression(tokens);
        tokens.Expect(")");
        return inner;
    }
    const bool isUnary = tokens.At("-") || tokens.At("~");
    if (tokens.AtEnd() || (tokens.Peek().kind == TokenKind::Symbol && !isUnary))
        tokens.FailExpecting("a value");

    const Token& token = tokens.Next();
    switch (token.kind) {
    case TokenKind::Number:
        return {Literal, token.where, token.text, NumberValue(token)};
    case TokenKind::Text:
        return {Literal, token.where, token.text, token.text};
    case TokenKind::Guid:
        return {Literal, token.where, token.text, *ParseGuid(token.text)};
    case TokenKind::Name:
        return {Name, token.where, token.text};
    default:
        return {Operation, token.where, token.text, {}, {ParseOperand(tokens)}};
    }
}

Expression ParseAbove(TokenStream& tokens, int precedence)
{
    Expression left = ParseOperand(tokens);
    for (int next; (next = NextPrecedence(tokens)) > precedence;) {
        const Token& symbol = tokens.Next();
        Expression operation{Expression::Kind::Operation, symbol.where, symbol.text};
        operation.operands.push_back(std::move(left));
        operation.operands.push_back(ParseAbove(tokens, next));
        left = std::move(operation);
    }
    return left;
}

Value ApplyUnary(std::string_view symbol, const Expression& operand)
{
    if (symbol == "~")
        return ~operand.Integer();
    if (const auto* real = std::get_if<double>(&operand.value))
        return -*real;
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(operand.Integer()));
}

std::int64_t ApplyBinary(const Expression& operation, std::int64_t left, std::int64_t right)
{
    const char symbol = operation.text.front();
    const bool isDivision = symbol == '/' || symbol == '%';
    const bool isShift = symbol == '<' || symbol == '>';
    if ((isDivision && right <= 0) || (isShift && (right < 0 || right > 63)))
        Fail(operation.where, "the right operand of '{}' is out of range", operation.text);

    // Unsigned, so that an overflow wraps.
    const auto a = static_cast<std::uint64_t>(left);
    const auto b = static_cast<std::uint64_t>(right);
    switch (symbol) {
    case '|':
        return left | right;
    case '^':
        return left ^ right;
    case '&':
        return left & right;
    case '<':
        return left << right;
    case '>':
        return left >> right;
    case '+':
        return static_cast<std::int64_t>(a + b);
    case '-':
        return static_cast<std::int64_t>(a - b);
    case '*':
        return static_cast<std::int64_t>(a * b);
    case '/':
        return left / right;
    default:
        return left % right;
    }
}

} // namespace

Expression ParseExpression(TokenStream& tokens)
{
    return ParseAbove(tokens, 0);
}

void Evaluate(Expression& expression, const ConstantLookup& lookup)
{
    std::vector<Expression>& operands = expression.operands;
    for (Expression& operand : operands)
        Evaluate(operand, lookup);

    if (expression.kind == Expression::Kind::Name)
        expression.value = lookup(expression);
    else if (operands.size() == 1)
        expression.value = ApplyUnary(expression.text, operands[0]);
    else if (operands.size() == 2)
        expression.value = ApplyBinary(expression, operands[0].Integer(), operands[1].Integer());
}

} // namespace hx::idl
