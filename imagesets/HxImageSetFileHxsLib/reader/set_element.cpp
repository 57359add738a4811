/*
 * Attribute lookups on one element all go through a single linear search over views gathered at
 * construction. An absent attribute comes back as an empty optional, while one that is present but
 * holds no number reads as 0.
 */
#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"

#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <cmath>

namespace hx::imagesets {
namespace {

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

} // namespace

// The lengths compare bytes with UTF-16 units, which agree only because `name` is ASCII.
bool IsNamed(std::string_view text, std::u16string_view name)
{
    if (text.size() != name.size())
        return false;
    // The cast to unsigned char keeps a byte such as 0xC3 from being sign-extended to 0xFFC3 where
    // char is signed.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (FoldAscii(char16_t(static_cast<unsigned char>(text[i]))) != FoldAscii(name[i]))
            return false;
    return true;
}

// The views own no text, so what they refer to must outlive this object.
SetElement::SetElement(XmlNode node) : node_(node), attributes_(node.AttributeViews()) {}

// The first match wins; the pointer leads into `attributes_` and is good only while this element
// lives.
const std::string_view* SetElement::Find(std::u16string_view name) const
{
    for (const XmlAttributeView& attribute : attributes_)
        if (IsNamed(attribute.name, name))
            return &attribute.value;
    return nullptr;
}

std::optional<std::u16string> SetElement::Text(std::u16string_view name) const
{
    const std::string_view* value = Find(name);
    return value ? std::optional(FromUtf8(*value)) : std::nullopt;
}

std::optional<std::string_view> SetElement::View(std::u16string_view name) const
{
    const std::string_view* value = Find(name);
    return value ? std::optional(*value) : std::nullopt;
}

// `otherwise` stands in for a missing attribute only: name="" gives an empty text.
std::u16string SetElement::TextOr(std::u16string_view name, std::u16string_view otherwise) const
{
    const std::string_view* value = Find(name);
    return value ? FromUtf8(*value) : std::u16string(otherwise);
}

std::optional<std::int32_t> SetElement::Int(std::u16string_view name) const
{
    const std::string_view* value = Find(name);
    return value ? std::optional(LeadingInt(*value)) : std::nullopt;
}

std::optional<double> SetElement::Real(std::u16string_view name) const
{
    const std::string_view* value = Find(name);
    if (!value)
        return std::nullopt;
    // As a text that is no number reads: beyond a double is none too.
    const double real = LeadingDouble(*value);
    // So "1e999" gives 0, not an empty optional, and a caller's value_or does not apply.
    return std::isfinite(real) ? real : 0;
}

std::vector<XmlNode> SetElement::Children() const
{
    std::vector<XmlNode> elements;
    for (const XmlNode& child : node_.Children())
        if (child.IsElement())
            elements.push_back(child);
    return elements;
}

bool IsElementNamed(const XmlNode& node, std::u16string_view name)
{
    return node.IsElement() && IsNamed(node.NameView(), name);
}

} // namespace hx::imagesets
