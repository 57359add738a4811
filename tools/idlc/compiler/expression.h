#pragma once

#include "tools/idlc/compiler/syntax.h"
#include "tools/idlc/compiler/token_stream.h"

#include <functional>

namespace hx::idl {

/// Reads a constant expression with C's operators and their precedence.
Expression ParseExpression(TokenStream& tokens);

/// Gives the value of an expression that is a name.
using ConstantLookup = std::function<Value(const Expression& name)>;

/// Fills in the value of the expression.
void Evaluate(Expression& expression, const ConstantLookup& lookup);

} // namespace hx::idl
