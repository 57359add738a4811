/*
 * Converts a configuration to and from XML by the positions of child elements. A list, be it the
 * root or a collection, begins with its name, description and count and has its items from
 * position 3 on; a property has six children in a fixed order. Both directions must therefore
 * change together, since an element that the writer adds, drops or moves shifts what the reader
 * finds. Block serves only the writer and puts each child on an indented line.
 */
#include "HxStreamLib/file_properties/config_xml.h"

#include "platform/base/error.h"
#include "platform/text/numbers.h"

namespace hx::stream {
namespace {

constexpr HRESULT kBadLayout = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

/// The children of the document element and of a collection.
enum ListChild { kName, kDescription, kCount, kFirstItem };
/// Those of a property, which also begin with its name and description.
enum PropertyChild { kIdentifier = 2, kSupport, kProperty, kIsImageProperty };

template <class Value>
using Names = std::span<const std::pair<Value, std::u16string_view>>;

constexpr std::pair<FilePropertyType, std::u16string_view> kTypeNames[] = {
    {FilePropertyType::Integer, u"Integer"},
    {FilePropertyType::Double, u"Double"},
    {FilePropertyType::String, u"String"},
    {FilePropertyType::Date, u"Date"},
};

constexpr std::pair<FilePropertySupport, std::u16string_view> kSupportNames[] = {
    {FilePropertySupport::Ignore, u"Ignore"},
    {FilePropertySupport::Obscure, u"Obscure"},
    {FilePropertySupport::Normal, u"Normal"},
};

// Case is ignored, so "integer" gives Integer.
template <class Value>
Value ValueNamed(Names<Value> names, std::u16string_view text, Value otherwise)
{
    for (const auto& [value, name] : names) {
        if (EqualsNoCase(name, text))
            return value;
    }
    return otherwise;
}

// The types Any and Unknown are not in kTypeNames, so both are written as "Unknown". That text
// reads back as Unknown, because it matches no name and ReadProperty falls back to that type.
template <class Value>
std::u16string_view NameOf(Names<Value> names, Value wanted)
{
    for (const auto& [value, name] : names) {
        if (value == wanted)
            return name;
    }
    return u"Unknown";
}

FilePropertyInfo ReadProperty(const XmlNode& node, bool hasNumericId)
{
    const std::optional<std::u16string> type = node.Attribute(u"propertyType");
    // A missing attribute is refused, but an unfamiliar value only makes the type Unknown.
    Require(type, kBadLayout);
    const std::u16string identifier = node.Child(kIdentifier).Text();
    // In a numeric collection the identifier "271" gives numericId 271 and an empty textId; in a
    // collection of texts it gives textId "271" and kNoNumber.
    return {
        .numericId = hasNumericId ? LeadingInt(identifier) : FilePropertyInfo::kNoNumber,
        .textId = hasNumericId ? u"" : identifier,
        .name = node.Child(kName).Text(),
        .description = node.Child(kDescription).Text(),
        .type = ValueNamed<FilePropertyType>(kTypeNames, *type, FilePropertyType::Unknown),
        .support = ValueNamed<FilePropertySupport>(kSupportNames, node.Child(kSupport).Text(),
                                                   FilePropertySupport::Ignore),
        .property = node.Child(kProperty).Text(),
        .isImageProperty = LeadingInt(node.Child(kIsImageProperty).Text()) != 0,
        .isStandard = EqualsNoCase(node.Attribute(u"isStandard").value_or(u""), u"true"),
    };
}

FilePropertyCollection ReadCollection(const XmlNode& node)
{
    // The first attribute decides, whatever its name, and a value other than "NumericID" means
    // text identifiers.
    const std::vector<XmlAttribute> attributes = node.Attributes();
    Require(!attributes.empty(), kBadLayout);
    FilePropertyCollection collection(node.Child(kName).Text(), node.Child(kDescription).Text(),
                                      EqualsNoCase(attributes.front().value, u"NumericID"));
    const std::vector<XmlNode> children = node.Children();
    // The collection's own count is not compared with its items, unlike that of the root.
    for (std::size_t i = kFirstItem; i < children.size(); ++i)
        collection.Add(ReadProperty(children[i], collection.HasNumericIds()));
    return collection;
}

/// An element whose children each stand on a line of their own.
class Block {
public:
    Block(XmlNode node, int depth) : node_(node), depth_(depth) {}

    void SetAttribute(std::u16string_view name, std::u16string_view value)
    {
        node_.SetAttribute(name, value);
    }

    Block Add(std::u16string_view name, std::u16string_view text = {})
    {
        // A child of the root, at depth 0, gets a line break and two spaces. The block returned
        // for it has depth 1, so its own children get four.
        BeginLine(depth_ + 1);
        return {node_.AppendElement(name, text), depth_ + 1};
    }

    // Puts the end tag on a line of its own, so it has to follow the last Add.
    void End() { BeginLine(depth_); }

private:
    void BeginLine(int depth) { node_.AppendText(u'\n' + std::u16string(2 * depth, u' ')); }

    XmlNode node_;
    int depth_;
};

void WriteProperty(Block block, const FilePropertyInfo& item, bool hasNumericId)
{
    block.SetAttribute(u"propertyType", NameOf<FilePropertyType>(kTypeNames, item.type));
    if (item.isStandard)
        block.SetAttribute(u"isStandard", u"true");
    // The order is that of PropertyChild, from the name at 0 to IsImageProperty at 5.
    block.Add(u"Name", item.name);
    block.Add(u"Description", item.description);
    block.Add(u"Identifier", hasNumericId ? FormatInteger(item.numericId) : item.textId);
    block.Add(u"FilePropertySupport", NameOf<FilePropertySupport>(kSupportNames, item.support));
    block.Add(u"Property", item.property);
    block.Add(u"IsImageProperty", item.isImageProperty ? u"1" : u"0");
    block.End();
}

void WriteCollection(Block block, const FilePropertyCollection& collection)
{
    // Has to be the first attribute, since ReadCollection looks at no other.
    block.SetAttribute(u"collectionType", collection.HasNumericIds() ? u"NumericID" : u"TextID");
    block.Add(u"Name", collection.Name());
    block.Add(u"Description", collection.Description());
    // ReadCollection does not read this element, but without it the first property would stand at
    // position 2 and be passed over.
    block.Add(u"Count", FormatInteger(std::ssize(collection.Properties())));
    for (const FilePropertyInfo& item : collection.Properties())
        WriteProperty(block.Add(u"FilePropertyInfo"), item, collection.HasNumericIds());
    block.End();
}

} // namespace

FilePropertyConfig ReadConfig(const XmlDocument& document)
{
    const XmlNode root = document.Root();
    const std::vector<XmlNode> children = root.Children();
    // With 5 children the count must be 2. The signed size matters for short documents: 2 children
    // give -1, where an unsigned difference would be huge.
    Require(LeadingInt(root.Child(kCount).Text()) == std::ssize(children) - kFirstItem, kBadLayout);

    FilePropertyConfig config{children[kName].Text(), children[kDescription].Text(), {}};
    for (std::size_t i = kFirstItem; i < children.size(); ++i)
        config.collections.push_back(ReadCollection(children[i]));
    return config;
}

XmlDocument WriteConfig(const FilePropertyConfig& config)
{
    XmlDocument document(u"FilePropertyConfig");
    Block root(document.Root(), 0);
    root.Add(u"Name", config.name);
    root.Add(u"Description", config.description);
    // ReadConfig refuses the document if this differs from the number of collections.
    root.Add(u"Count", FormatInteger(std::ssize(config.collections)));
    for (const FilePropertyCollection& collection : config.collections)
        WriteCollection(root.Add(u"FilePropertyCollection"), collection);
    root.End();
    return document;
}

} // namespace hx::stream
