#pragma once

#include "platform/base/types.h"
#include "platform/xml/xml.h"

#include <cstdint>
#include <string_view>

namespace hx::tifset {

// OME names are compared in any ASCII case, and numbers read as far as they go, as the files of
// every writer need: none of them is strict about either. Names and values are looked at in the
// document's own UTF-8, so that only the texts that a reader keeps are converted.

bool OmeNameIs(std::string_view name, std::string_view wanted);
bool OmeNameIs(std::u16string_view name, std::u16string_view wanted);

/// An element's name without the prefix of its namespace, which some writers give every element.
std::string_view OmeLocalName(std::string_view name);

/// The leading integer or real of a value, 0 when it has none: a real that is no number, or one
/// beyond the range of a double, is none.
std::int32_t OmeInt(std::string_view value);
std::int32_t OmeInt(std::u16string_view value);
double OmeReal(std::string_view value);

/// A value as the model keeps it.
std::u16string OmeText(std::string_view value);

/// Calls `visit(name, value)` for each attribute in document order; a name written twice in other
/// cases is visited twice, so its later value is the one that stays.
template <typename Visit>
void ForEachOmeAttribute(const XmlNode& node, Visit&& visit)
{
    for (const XmlAttributeView& attribute : node.AttributeViews())
        visit(attribute.name, attribute.value);
}

/// Calls `visit(name, element)` for each child element in document order until it returns a status
/// other than 0, and gives that status back; text and comments between elements are passed over.
template <typename Visit>
HRESULT ForEachOmeChild(const XmlNode& node, Visit&& visit)
{
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        if (const HRESULT status = visit(OmeLocalName(child.NameView()), child); status != 0)
            return status;
    }
    return 0;
}

} // namespace hx::tifset
