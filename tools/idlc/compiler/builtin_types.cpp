/*
 * Resolves the name of a built-in IDL type to its C++ spelling, its VARIANT type code and its
 * category, by a linear search of a constant table. The match is exact and case-sensitive, so
 * "long" and "LONG" need a row each, and "unsigned int" is found only with its single space. The
 * result points into the table, so it stays valid for the whole run and is not the caller's to
 * free.
 */
#include "tools/idlc/compiler/builtin_types.h"

#include <algorithm>

namespace hx::idl {
namespace {

// A row that stops early takes the struct's defaults: "bool" is a Scalar with VT_EMPTY. Records
// and void have VT_EMPTY too, so only the category tells these apart. BOOL is a plain VT_I4
// number, whereas VARIANT_BOOL has the Boolean category.
constexpr BuiltinType kBuiltinTypes[] = {
    {"long", "LONG", VT_I4},
    {"HRESULT", "HRESULT", VT_ERROR},
    {"double", "double", VT_R8},
    {"float", "float", VT_R4},
    {"BSTR", "BSTR", VT_BSTR, Category::Text},
    {"VARIANT", "VARIANT", VT_VARIANT, Category::Variant},
    {"VARIANT_BOOL", "VARIANT_BOOL", VT_BOOL, Category::Boolean},
    {"SAFEARRAY", "SAFEARRAY*", VT_ARRAY, Category::Array},
    {"IUnknown", "IUnknown", VT_UNKNOWN, Category::Interface},
    {"IDispatch", "IDispatch", VT_DISPATCH, Category::Interface},
    {"void", "void", VT_EMPTY, Category::Void},
    {"short", "SHORT", VT_I2},
    {"int", "INT", VT_I4},
    {"hyper", "LONGLONG", VT_I8},
    {"byte", "BYTE", VT_UI1},
    {"unsigned char", "BYTE", VT_UI1},
    {"unsigned short", "USHORT", VT_UI2},
    {"unsigned int", "UINT", VT_UI4},
    {"unsigned long", "ULONG", VT_UI4},
    {"unsigned hyper", "ULONGLONG", VT_UI8},
    {"BYTE", "BYTE", VT_UI1},
    {"SHORT", "SHORT", VT_I2},
    {"USHORT", "USHORT", VT_UI2},
    {"WORD", "WORD", VT_UI2},
    {"INT", "INT", VT_I4},
    {"UINT", "UINT", VT_UI4},
    {"LONG", "LONG", VT_I4},
    {"ULONG", "ULONG", VT_UI4},
    {"DWORD", "DWORD", VT_UI4},
    {"LONGLONG", "LONGLONG", VT_I8},
    {"ULONGLONG", "ULONGLONG", VT_UI8},
    {"BOOL", "BOOL", VT_I4},
    {"DISPID", "DISPID", VT_I4},
    {"LCID", "LCID", VT_UI4},
    {"VARTYPE", "VARTYPE", VT_UI2},
    {"COLORREF", "COLORREF", VT_UI4},
    {"OLE_COLOR", "OLE_COLOR", VT_UI4},
    {"SCODE", "SCODE", VT_ERROR},
    {"DATE", "DATE", VT_DATE},
    {"CY", "CY", VT_CY},
    {"CURRENCY", "CY", VT_CY},
    {"bool", "bool"},
    {"char", "char"},
    {"size_t", "std::size_t"},
    {"ptrdiff_t", "std::ptrdiff_t"},
    {"OLECHAR", "OLECHAR"},
    {"LPCOLESTR", "LPCOLESTR"},
    {"REFGUID", "REFGUID"},
    {"REFIID", "REFIID"},
    {"REFCLSID", "REFCLSID"},
    {"GUID", "GUID", VT_EMPTY, Category::Record},
    {"IID", "IID", VT_EMPTY, Category::Record},
    {"CLSID", "CLSID", VT_EMPTY, Category::Record},
    {"POINT", "POINT", VT_EMPTY, Category::Record},
    {"SIZE", "SIZE", VT_EMPTY, Category::Record},
    {"RECT", "RECT", VT_EMPTY, Category::Record},
    {"FILETIME", "FILETIME", VT_EMPTY, Category::Record},
};

} // namespace

const BuiltinType* FindBuiltinType(std::string_view name)
{
    const auto found = std::ranges::find(kBuiltinTypes, name, &BuiltinType::name);
    // The iterator of an array is a plain pointer, returned as it is; the end has to become null,
    // or a miss would look like a row.
    return found == std::end(kBuiltinTypes) ? nullptr : found;
}

} // namespace hx::idl
