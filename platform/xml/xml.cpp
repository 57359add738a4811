/*
 * Reads, edits and writes XML through pugixml, handing out light node handles that hold a raw
 * pointer into a document. Bytes or text are parsed first, with failures turned into HRESULT
 * errors, and the checked tree then belongs to the document object. A loaded file is parsed inside
 * its own buffer, so that buffer must live as long as the tree. Node methods pass their pointer
 * through one null check, then convert between the UTF-16 of callers and the UTF-8 that pugixml
 * stores.
 */
#include "platform/xml/xml.h"

#include "platform/base/error.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace hx {
namespace {

constexpr HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// Comments and processing instructions become nodes, so they count in child lists and indexes. The
// XML declaration is not kept, so a parsed document has none until PrependDeclaration adds it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

pugi::xml_node Use(pugi::xml_node_struct* node)
{
    Require(node, E_POINTER, "The XML document lacks a node.");
    return pugi::xml_node(node);
}

// Joins text and CDATA in document order. The walk covers descendants but not the node it starts
// from.
struct TextCollector final : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        // Returning false would end the walk and cut the text short.
        return true;
    }

    std::string text;
};

struct StringWriter final : pugi::xml_writer {
    // pugixml may deliver its output in several pieces, so each one is appended.
    void write(const void* data, std::size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }

    std::string text;
};

/// pugixml does not know this code page, and would take it for UTF-8.
bool DeclaresWindows1252(std::string_view text)
{
    // The search stops at the end of the declaration, so the name in later content does not count.
    // Without a "?>", find gives npos and the whole text is searched.
    return text.starts_with("<?xml") &&
           FindNoCase(text.substr(0, text.find("?>")), "windows-1252") != text.npos;
}

void CheckParse(const pugi::xml_document& document, const pugi::xml_parse_result& result)
{
    // Tested first, or a lack of memory would be reported as malformed input.
    Require(result.status != pugi::status_out_of_memory, E_OUTOFMEMORY);
    if (!result)
        Throw(kMalformed,
              fmt::format("Malformed XML at offset {}: {}.", result.offset, result.description()));

    // pugixml accepts several top-level elements, so they are counted here. A document with none
    // has already failed by its parse status.
    int roots = 0;
    for (const pugi::xml_node node : document.children())
        roots += node.type() == pugi::node_element;
    Require(roots == 1, kMalformed, "Malformed XML: More than one document element.");
}

// load_buffer copies the bytes, so the caller may pass a temporary.
void Parse(pugi::xml_document& document, ByteSpan bytes, pugi::xml_encoding encoding)
{
    CheckParse(document, document.load_buffer(bytes.data(), bytes.size(), kParseOptions, encoding));
}

/// Without a copy of the bytes, which must outlive the document.
void ParseInPlace(pugi::xml_document& document, MutableByteSpan bytes)
{
    CheckParse(document, document.load_buffer_inplace(bytes.data(), bytes.size(), kParseOptions,
                                                      pugi::encoding_auto));
}

} // namespace

bool XmlNode::IsElement() const
{
    return Use(node_).type() == pugi::node_element;
}

std::u16string XmlNode::Name() const
{
    return FromUtf8(Use(node_).name());
}

std::string_view XmlNode::NameView() const
{
    return Use(node_).name();
}

std::u16string XmlNode::Text() const
{
    return FromUtf8(TextUtf8());
}

std::string XmlNode::TextUtf8() const
{
    pugi::xml_node node = Use(node_);
    TextCollector collector;
    // The walk skips the starting node, so its own value goes in first. This is what gives a text
    // or comment node its text; an element has an empty value.
    collector.text = node.value();
    node.traverse(collector);
    const std::string_view trimmed = Trim(collector.text);
    // Nothing was trimmed, so the string can be moved out instead of copied.
    if (trimmed.size() == collector.text.size())
        return std::move(collector.text);
    return std::string(trimmed);
}

std::vector<XmlNode> XmlNode::Children() const
{
    std::vector<XmlNode> children;
    for (const pugi::xml_node child : Use(node_).children())
        children.push_back(XmlNode(child.internal_object()));
    return children;
}

XmlNode XmlNode::FirstChild() const
{
    return XmlNode(Use(node_).first_child().internal_object());
}

XmlNode XmlNode::NextSibling() const
{
    return XmlNode(Use(node_).next_sibling().internal_object());
}

XmlNode XmlNode::Child(std::size_t index) const
{
    pugi::xml_node child = Use(node_).first_child();
    // Counts from 0 and stops at the first null child, so an index past the end gives a null node.
    for (; child && index > 0; --index)
        child = child.next_sibling();
    return XmlNode(child.internal_object());
}

XmlNode XmlNode::FindChild(std::u16string_view name) const
{
    for (const pugi::xml_node child : Use(node_).children()) {
        if (child.type() == pugi::node_element && FromUtf8(child.name()) == name)
            return XmlNode(child.internal_object());
    }
    return {};
}

std::vector<XmlAttribute> XmlNode::Attributes() const
{
    std::vector<XmlAttribute> attributes;
    for (const pugi::xml_attribute attribute : Use(node_).attributes())
        attributes.push_back({FromUtf8(attribute.name()), FromUtf8(attribute.value())});
    return attributes;
}

std::vector<XmlAttributeView> XmlNode::AttributeViews() const
{
    std::vector<XmlAttributeView> attributes;
    for (const pugi::xml_attribute attribute : Use(node_).attributes())
        attributes.push_back({attribute.name(), attribute.value()});
    return attributes;
}

std::optional<std::u16string> XmlNode::Attribute(std::u16string_view name) const
{
    const pugi::xml_attribute attribute = Use(node_).attribute(ToUtf8(name).c_str());
    // A missing attribute gives nullopt, while one with an empty value gives an empty string.
    if (!attribute)
        return std::nullopt;
    return FromUtf8(attribute.value());
}

XmlNode XmlNode::AppendElement(std::u16string_view name, std::u16string_view text)
{
    XmlNode element(Use(node_).append_child(ToUtf8(name).c_str()).internal_object());
    Require(element, E_FAIL);
    // Empty text adds no child, so the element stays empty.
    if (!text.empty())
        element.AppendText(text);
    return element;
}

void XmlNode::AppendText(std::u16string_view text)
{
    // A node that cannot hold text yields a null child, whose set_value returns false, so one
    // check covers both steps.
    Require(Use(node_).append_child(pugi::node_pcdata).set_value(ToUtf8(text).c_str()), E_FAIL);
}

void XmlNode::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    const std::string key = ToUtf8(name);
    pugi::xml_attribute attribute = Use(node_).attribute(key.c_str());
    // An existing attribute keeps its place and gets the new value, so no name is doubled.
    if (!attribute)
        attribute = Use(node_).append_attribute(key.c_str());
    Require(attribute.set_value(ToUtf8(value).c_str()), E_FAIL);
}

void XmlNode::AppendAttribute(const char* name, std::string_view value)
{
    Require(Use(node_).append_attribute(name).set_value(value.data(), value.size()), E_FAIL);
}

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}

XmlDocument::XmlDocument(std::u16string_view rootName) : XmlDocument()
{
    // The document is itself a pugixml node, so the root element is appended like any other child.
    XmlNode(document_->internal_object()).AppendElement(rootName);
}

// Defaulted here because the header only declares pugi::xml_document, and deleting it needs the
// full type. A move hands over pointers, so nodes of the moved document stay valid.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlDocument XmlDocument::FromBytes(ByteSpan bytes)
{
    if (DeclaresWindows1252(AsText(bytes)))
        return FromText(FromWindows1252(AsText(bytes)));
    XmlDocument result;
    Parse(*result.document_, bytes, pugi::encoding_auto);
    return result;
}

XmlDocument XmlDocument::FromText(std::u16string_view text)
{
    XmlDocument result;
    // The encoding is forced because the text may still carry a declaration that names another
    // one, such as windows-1252.
    Parse(*result.document_, AsBytes(ToUtf8(text)), pugi::encoding_utf8);
    return result;
}

XmlDocument XmlDocument::Load(const std::filesystem::path& path)
{
    // Held on the heap so that the bytes keep their address when ownership passes to the result.
    auto bytes = std::make_unique<Bytes>(ReadWholeFile(path));
    if (DeclaresWindows1252(AsText(*bytes)))
        return FromText(FromWindows1252(AsText(*bytes)));
    XmlDocument result;
    ParseInPlace(*result.document_, *bytes);
    result.source_ = std::move(bytes);
    return result;
}

XmlNode XmlDocument::Root() const
{
    return XmlNode(document_->document_element().internal_object());
}

void XmlDocument::PrependDeclaration()
{
    pugi::xml_node declaration = document_->prepend_child(pugi::node_declaration);
    Require(declaration, E_OUTOFMEMORY);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

std::string XmlDocument::Serialize() const
{
    StringWriter writer;
    // format_no_declaration stops pugixml from adding a declaration of its own; a prepended one is
    // a node and is still written.
    document_->save(writer, "", pugi::format_raw | pugi::format_no_declaration,
                    pugi::encoding_utf8);
    return std::move(writer.text);
}

void XmlDocument::Save(const std::filesystem::path& path) const
{
    WriteWholeFile(path, AsBytes(Serialize()));
}

} // namespace hx
