#pragma once

#include "platform/xml/xml.h"

#include <optional>
#include <string>
#include <vector>

namespace hx::imagesets {

/// An element of a set file, read as its readers do: names without regard to case, numbers as
/// atoi and atof read them.
class SetElement {
public:
    explicit SetElement(XmlNode node);

    std::optional<std::u16string> Text(std::u16string_view name) const;
    /// The value as the document holds it, in UTF-8.
    std::optional<std::string_view> View(std::u16string_view name) const;
    std::u16string TextOr(std::u16string_view name, std::u16string_view otherwise = {}) const;
    std::optional<std::int32_t> Int(std::u16string_view name) const;
    std::optional<double> Real(std::u16string_view name) const;
    bool Has(std::u16string_view name) const { return Find(name) != nullptr; }

    /// As the document holds them, in UTF-8.
    const std::vector<XmlAttributeView>& Attributes() const { return attributes_; }
    /// The child elements, whatever their names.
    std::vector<XmlNode> Children() const;
    XmlNode Node() const { return node_; }

private:
    const std::string_view* Find(std::u16string_view name) const;

    XmlNode node_;
    std::vector<XmlAttributeView> attributes_;
};

/// Whether the node is an element of this name, in any case.
bool IsElementNamed(const XmlNode& node, std::u16string_view name);

/// Whether a name of the document is `name`, an ASCII name, in any case.
bool IsNamed(std::string_view text, std::u16string_view name);

} // namespace hx::imagesets
