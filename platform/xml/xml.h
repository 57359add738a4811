#pragma once

#include "platform/base/byte_order.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace hx {

struct XmlAttribute {
    std::u16string name;
    std::u16string value;
};

/// An attribute as the document holds it, in UTF-8; valid as long as the document is unchanged.
struct XmlAttributeView {
    std::string_view name;
    std::string_view value;
};

/// A place in a document, valid as long as the document. Looking for something that is not there
/// gives a null node, and using a null node is E_POINTER.
class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return node_ != nullptr; }

    /// False for text, comments and processing instructions, which all count as children.
    bool IsElement() const;

    /// With its prefix, as in "dc:title". Empty for text and comments.
    std::u16string Name() const;

    /// The name in UTF-8, without a copy: for readers that look at many nodes.
    std::string_view NameView() const;

    /// All the text in and below the node, without white space at either end.
    std::u16string Text() const;
    /// The same in UTF-8, as the document holds it.
    std::string TextUtf8() const;

    std::vector<XmlNode> Children() const;
    /// Null where there is none: a walk over many children without a list of them.
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    XmlNode Child(std::size_t index) const;

    /// The first child element with exactly this name.
    XmlNode FindChild(std::u16string_view name) const;

    std::vector<XmlAttribute> Attributes() const;
    std::vector<XmlAttributeView> AttributeViews() const;
    std::optional<std::u16string> Attribute(std::u16string_view name) const;

    XmlNode AppendElement(std::u16string_view name, std::u16string_view text = {});
    void AppendText(std::u16string_view text);
    void SetAttribute(std::u16string_view name, std::u16string_view value);
    /// For writers that build an element afresh: the attribute goes last, from UTF-8, without a
    /// look for one of the same name.
    void AppendAttribute(const char* name, std::string_view value);

private:
    friend class XmlDocument;
    explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}

    pugi::xml_node_struct* node_ = nullptr;
};

/// Reading drops text that is only white space, and expands no entity that a document defines. A
/// document that is not well formed is ERROR_INVALID_DATA, with the reason as the detail.
class XmlDocument {
public:
    /// A document of one empty element.
    explicit XmlDocument(std::u16string_view rootName);

    /// In the encoding that the bytes announce: UTF-8, UTF-16, Latin-1 or Windows-1252.
    static XmlDocument FromBytes(ByteSpan bytes);
    static XmlDocument FromText(std::u16string_view text);
    static XmlDocument Load(const std::filesystem::path& path);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    /// The document element.
    XmlNode Root() const;

    /// Makes `<?xml version="1.0" encoding="UTF-8"?>` the first node, in front of the document
    /// element, so that Serialize and Save write it.
    void PrependDeclaration();

    /// UTF-8, with no declaration but one prepended, and no white space but that which was
    /// appended.
    std::string Serialize() const;

    /// Replaces the file only once the new one is complete.
    void Save(const std::filesystem::path& path) const;

private:
    XmlDocument();

    std::unique_ptr<pugi::xml_document> document_;
    /// The bytes of a loaded file, which the document parses where they lie.
    std::unique_ptr<Bytes> source_;
};

} // namespace hx
