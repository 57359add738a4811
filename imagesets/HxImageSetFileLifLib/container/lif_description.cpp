#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"

#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "platform/xml/xml.h"

#include <array>
#include <utility>

namespace hx::imagesets {
namespace {

/// Only the children of the upper levels move the progress meter, and only the nodes this deep
/// count towards its total.
constexpr int kProgressDepth = 7;
constexpr int kCountedDepth = 6;
constexpr std::int32_t kRealVariantType = 5;

std::int64_t ToInteger(std::u16string_view text)
{
    return ScanInteger(text).value;
}

/// Stored as the file's single precision, whatever digits the text has.
float ToFloat(std::u16string_view text)
{
    return static_cast<float>(LeadingDouble(text));
}

LifChannel ReadChannel(const XmlNode& node)
{
    LifChannel channel;
    for (const XmlAttribute& attribute : node.Attributes()) {
        if (attribute.name == u"ChannelTag")
            channel.channelTag = LeadingInt(attribute.value);
        else if (attribute.name == u"Resolution")
            channel.resolution = LeadingInt(attribute.value);
        else if (attribute.name == u"LUTName")
            channel.lutName = attribute.value;
        else if (attribute.name == u"BytesInc")
            channel.bytesInc = ToInteger(attribute.value);
    }
    return channel;
}

LifDimension ReadDimension(const XmlNode& node)
{
    LifDimension dimension;
    for (const XmlAttribute& attribute : node.Attributes()) {
        if (attribute.name == u"DimID")
            dimension.dimId = LeadingInt(attribute.value);
        else if (attribute.name == u"NumberOfElements")
            dimension.numberOfElements = LeadingInt(attribute.value);
        else if (attribute.name == u"Origin")
            dimension.origin = ToFloat(attribute.value);
        else if (attribute.name == u"Length")
            dimension.length = ToFloat(attribute.value);
        else if (attribute.name == u"Unit")
            dimension.unit = attribute.value;
        else if (attribute.name == u"BytesInc")
            dimension.bytesInc = ToInteger(attribute.value);
    }
    return dimension;
}

/// A filter setting gives one band edge when it is a wavelength stored as a real number.
void ReadFilterSetting(const XmlNode& node, LifElement& element)
{
    std::u16string attribute, description, variant, variantType;
    for (XmlAttribute& entry : node.Attributes()) {
        if (entry.name == u"Attribute")
            attribute = std::move(entry.value);
        else if (entry.name == u"Description")
            description = std::move(entry.value);
        else if (entry.name == u"Variant")
            variant = std::move(entry.value);
        else if (entry.name == u"VariantType")
            variantType = std::move(entry.value);
    }
    if (attribute != u"Wavelength" || variant.empty() || variantType.empty() ||
        LeadingInt(variantType) != kRealVariantType)
        return;
    const double edge = ToFloat(variant);
    if (description.find(u"left") != std::u16string::npos)
        element.emissionLeft.push_back(edge);
    else if (description.find(u"right") != std::u16string::npos)
        element.emissionRight.push_back(edge);
}

LifTile ReadTile(const XmlNode& node)
{
    return {.x = LeadingDouble(node.Attribute(u"PosX").value_or(u"")),
            .y = LeadingDouble(node.Attribute(u"PosY").value_or(u""))};
}

void ReadLeaf(const std::u16string& name, const XmlNode& node, LifElement& element)
{
    if (name == u"ChannelDescription")
        element.channels.push_back(ReadChannel(node));
    else if (name == u"DimensionDescription")
        element.dimensions.push_back(ReadDimension(node));
    else if (name == u"Memory")
        element.memoryBlockId = node.Attribute(u"MemoryBlockID").value_or(u"");
    else if (name == u"FilterSettingRecord")
        ReadFilterSetting(node, element);
    else if (name == u"Tile")
        element.tiles.push_back(ReadTile(node));
}

std::int64_t CountChildren(const XmlNode& root)
{
    std::int64_t total = 0;
    std::vector<std::pair<XmlNode, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (const XmlNode& child : node.Children()) {
            if (!child.IsElement())
                continue;
            total += std::int64_t(child.Children().size());
            if (depth + 1 < kCountedDepth)
                pending.emplace_back(child, depth + 1);
        }
    }
    return total;
}

/// Walks with a stack of its own, so that no nesting of the file can exhaust the thread's.
class DescriptionWalk {
public:
    explicit DescriptionWalk(LifParseProgress* progress) : progress_(progress) {}

    std::vector<LifElement> Run(const XmlNode& root);

private:
    struct Level {
        std::vector<XmlNode> children;
        std::size_t next = 0;
        std::ptrdiff_t element = -1;
        int depth = 0;
    };

    /// Whether the node has children to walk.
    bool Enter(const XmlNode& node, std::ptrdiff_t element, int depth);
    void FinishChild(int parentDepth);

    LifParseProgress* progress_;
    std::int64_t position_ = 0;
    std::vector<LifElement> elements_;
    std::vector<Level> levels_;
};

std::vector<LifElement> DescriptionWalk::Run(const XmlNode& root)
{
    if (progress_) {
        std::int64_t total = CountChildren(root);
        total += total / 10;
        progress_->Begin(total);
        position_ = total / 10;
        progress_->Step(position_);
    }
    Enter(root, -1, 0);
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.next == level.children.size()) {
            levels_.pop_back();
            if (!levels_.empty())
                FinishChild(levels_.back().depth);
            continue;
        }
        const XmlNode child = level.children[level.next++];
        const std::ptrdiff_t element = level.element;
        const int depth = level.depth;
        if (child.IsElement() && !Enter(child, element, depth + 1))
            FinishChild(depth);
    }
    return std::move(elements_);
}

bool DescriptionWalk::Enter(const XmlNode& node, std::ptrdiff_t element, int depth)
{
    const std::u16string name = node.Name();
    const bool isElement = name == u"Element";
    if (isElement) {
        elements_.emplace_back();
        element = std::ptrdiff_t(elements_.size()) - 1;
    }
    std::vector<XmlNode> children = node.Children();
    if (children.empty()) {
        // Nothing in the format places these outside an element.
        if (element >= 0)
            ReadLeaf(name, node, elements_[element]);
        return false;
    }
    if (isElement)
        elements_[element].name = node.Attribute(u"Name").value_or(u"");
    levels_.push_back({.children = std::move(children), .element = element, .depth = depth});
    return true;
}

void DescriptionWalk::FinishChild(int parentDepth)
{
    if (progress_ && parentDepth < kProgressDepth)
        progress_->Step(++position_);
}

struct NamedColor {
    std::u16string_view name;
    std::int32_t color;
};

constexpr std::array kLutColors = {
    NamedColor{u"Red", 0x0000FF},    NamedColor{u"Green", 0x00FF00},
    NamedColor{u"Blue", 0xFF0000},   NamedColor{u"Magenta", 0xFF00FF},
    NamedColor{u"Yellow", 0x00FFFF}, NamedColor{u"Cyan", 0xFFFF00},
};

} // namespace

float LifDimension::Step() const
{
    if (numberOfElements <= 1)
        return 0;
    return length / static_cast<float>(numberOfElements - 1);
}

const LifDimension*
LifElement::LastDimension(const std::function<bool(const LifDimension&)>& matches) const
{
    for (auto it = dimensions.rbegin(); it != dimensions.rend(); ++it)
        if (matches(*it))
            return &*it;
    return nullptr;
}

const LifDimension* LifElement::LastDimension(LifDimensionKind kind) const
{
    return LastDimension([kind](const LifDimension& dimension) { return dimension.Is(kind); });
}

std::vector<LifElement> WalkLifDescription(const XmlNode& root, LifParseProgress* progress)
{
    return DescriptionWalk(progress).Run(root);
}

std::int32_t LutNameToColor(std::u16string_view name)
{
    for (const NamedColor& entry : kLutColors)
        if (EqualsNoCase(name, entry.name))
            return entry.color;
    return -1;
}

} // namespace hx::imagesets
