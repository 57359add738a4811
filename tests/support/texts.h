#pragma once

#include "common/values/arrays.h"

namespace hx::test {

/// The elements of an array of texts.
inline std::vector<std::u16string> Texts(const VARIANT& array)
{
    std::vector<std::u16string> texts;
    for (const Bstr& text : HXU::ArrayArgument<Bstr>(array))
        texts.push_back(text.String());
    return texts;
}

} // namespace hx::test
