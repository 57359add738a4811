#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"

#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "platform/text/strings.h"

namespace hx::imagesets {

SetElement::SetElement(XmlNode node) : node_(node), attributes_(node.Attributes()) {}

const std::u16string* SetElement::Find(std::u16string_view name) const
{
    for (const XmlAttribute& attribute : attributes_)
        if (EqualsNoCase(attribute.name, name))
            return &attribute.value;
    return nullptr;
}

std::optional<std::u16string> SetElement::Text(std::u16string_view name) const
{
    const std::u16string* value = Find(name);
    return value ? std::optional(*value) : std::nullopt;
}

std::u16string SetElement::TextOr(std::u16string_view name, std::u16string_view otherwise) const
{
    const std::u16string* value = Find(name);
    return value ? *value : std::u16string(otherwise);
}

std::optional<std::int32_t> SetElement::Int(std::u16string_view name) const
{
    const std::u16string* value = Find(name);
    return value ? std::optional(ReadInt(*value)) : std::nullopt;
}

std::optional<double> SetElement::Real(std::u16string_view name) const
{
    const std::u16string* value = Find(name);
    return value ? std::optional(ReadReal(*value)) : std::nullopt;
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
    return node.IsElement() && EqualsNoCase(node.Name(), name);
}

} // namespace hx::imagesets
