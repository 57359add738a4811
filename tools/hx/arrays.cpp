#include "tools/hx/arrays.h"

#include "platform/text/encoding.h"

namespace hx::cli {
namespace {

/// Applies `convert` to a reference to each element, whatever their type.
template <class Convert>
auto ConvertElements(const Variant& array, Convert convert)
{
    std::vector<decltype(convert(VARIANT{}))> results;
    const SAFEARRAY* elements = ArrayOf(array);
    results.reserve(ElementCount(elements));
    VARIANT reference{.vt = static_cast<VARTYPE>((array.Type() & ~VT_ARRAY) | VT_BYREF)};
    for (std::size_t i = 0; i < ElementCount(elements); ++i) {
        reference.byref = static_cast<BYTE*>(elements->pvData) + i * elements->cbElements;
        results.push_back(convert(reference));
    }
    return results;
}

} // namespace

std::vector<Variant> ElementsOf(const Variant& array)
{
    return ConvertElements(array, Variant::ValueOf);
}

std::vector<double> NumbersOf(const Variant& array)
{
    // An array of doubles, as the levels of every image are, needs no conversion.
    const SAFEARRAY* elements = ArrayOf(array);
    if (elements && array.Type() == (VT_ARRAY | VT_R8)) {
        const auto* first = static_cast<const double*>(elements->pvData);
        return {first, first + ElementCount(elements)};
    }
    return ConvertElements(array,
                           [](const VARIANT& value) { return As<double>(Dereferenced(value)); });
}

std::vector<std::string> TextsOf(const Variant& array)
{
    return ConvertElements(array, [](const VARIANT& value) { return ToUtf8(As<Bstr>(value)); });
}

} // namespace hx::cli
