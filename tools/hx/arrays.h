#pragma once

// The elements of the array that a value holds; none if it holds no array.

#include "platform/automation/variant.h"

#include <string>
#include <vector>

namespace hx::cli {

std::vector<Variant> ElementsOf(const Variant& array);
std::vector<double> NumbersOf(const Variant& array);
std::vector<std::string> TextsOf(const Variant& array);

} // namespace hx::cli
