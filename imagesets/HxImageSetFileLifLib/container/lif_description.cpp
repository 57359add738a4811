#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"

#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "platform/xml/xml.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace hx::imagesets {
namespace {

/// Only the children of the upper levels move the progress meter, and only the nodes this deep
/// count towards its total.
constexpr int kProgressDepth = 7;
constexpr int kCountedDepth = 6;
constexpr std::int32_t kRealVariantType = 5;

/// The names of a set and of each of its channel images repeat the name of its element, so a
/// sweep of many channels would cost as many copies of a long name.
constexpr std::size_t kLongestElementName = 255;

/// The name kept to its first characters, a pair of surrogates whole.
std::u16string ElementName(std::string_view stored)
{
    std::u16string name = FromUtf8(stored);
    if (name.size() <= kLongestElementName)
        return name;
    const char16_t last = name[kLongestElementName - 1];
    const bool cutsPair = last >= 0xD800 && last <= 0xDBFF;
    name.resize(kLongestElementName - (cutsPair ? 1 : 0));
    return name;
}

std::int64_t ToInteger(std::string_view text)
{
    return ScanInteger(text).value;
}

/// Stored as the file's single precision, whatever digits the text has. A value that single
/// precision cannot hold, or no number, is none: 0.
float ToFloat(std::string_view text)
{
    const double value = LeadingDouble(text);
    return std::abs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0;
}

/// The first attribute of the name, as the document holds it; empty when there is none.
std::string_view FirstAttribute(const XmlNode& node, std::string_view name)
{
    for (const XmlAttributeView& attribute : node.AttributeViews())
        if (attribute.name == name)
            return attribute.value;
    return {};
}

LifChannel ReadChannel(const XmlNode& node)
{
    LifChannel channel;
    for (const XmlAttributeView& attribute : node.AttributeViews()) {
        if (attribute.name == "ChannelTag")
            channel.channelTag = LeadingInt(attribute.value);
        else if (attribute.name == "Resolution")
            channel.resolution = LeadingInt(attribute.value);
        else if (attribute.name == "LUTName")
            channel.lutName = FromUtf8(attribute.value);
        else if (attribute.name == "BytesInc")
            channel.bytesInc = ToInteger(attribute.value);
    }
    return channel;
}

LifDimension ReadDimension(const XmlNode& node)
{
    LifDimension dimension;
    for (const XmlAttributeView& attribute : node.AttributeViews()) {
        if (attribute.name == "DimID")
            dimension.dimId = LeadingInt(attribute.value);
        else if (attribute.name == "NumberOfElements")
            dimension.numberOfElements = LeadingInt(attribute.value);
        else if (attribute.name == "Origin")
            dimension.origin = ToFloat(attribute.value);
        else if (attribute.name == "Length")
            dimension.length = ToFloat(attribute.value);
        else if (attribute.name == "Unit")
            dimension.unit = FromUtf8(attribute.value);
        else if (attribute.name == "BytesInc")
            dimension.bytesInc = ToInteger(attribute.value);
    }
    return dimension;
}

/// A filter setting gives one band edge when it is a wavelength stored as a real number.
void ReadFilterSetting(const XmlNode& node, LifElement& element)
{
    std::string_view attribute, description, variant, variantType;
    for (const XmlAttributeView& entry : node.AttributeViews()) {
        if (entry.name == "Attribute")
            attribute = entry.value;
        else if (entry.name == "Description")
            description = entry.value;
        else if (entry.name == "Variant")
            variant = entry.value;
        else if (entry.name == "VariantType")
            variantType = entry.value;
    }
    if (attribute != "Wavelength" || variant.empty() || variantType.empty() ||
        LeadingInt(variantType) != kRealVariantType)
        return;
    const double edge = ToFloat(variant);
    if (description.find("left") != std::string_view::npos)
        element.emissionLeft.push_back(edge);
    else if (description.find("right") != std::string_view::npos)
        element.emissionRight.push_back(edge);
}

LifTile ReadTile(const XmlNode& node)
{
    return {.x = LeadingDouble(FirstAttribute(node, "PosX")),
            .y = LeadingDouble(FirstAttribute(node, "PosY"))};
}

void ReadLeaf(std::string_view name, const XmlNode& node, LifElement& element)
{
    if (name == "ChannelDescription")
        element.channels.push_back(ReadChannel(node));
    else if (name == "DimensionDescription")
        element.dimensions.push_back(ReadDimension(node));
    else if (name == "Memory")
        element.memoryBlockId = FromUtf8(FirstAttribute(node, "MemoryBlockID"));
    else if (name == "FilterSettingRecord")
        ReadFilterSetting(node, element);
    else if (name == "Tile")
        element.tiles.push_back(ReadTile(node));
}

std::int64_t ChildCount(const XmlNode& node)
{
    std::int64_t count = 0;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        ++count;
    return count;
}

std::int64_t CountChildren(const XmlNode& root)
{
    std::int64_t total = 0;
    std::vector<std::pair<XmlNode, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
            if (!child.IsElement())
                continue;
            total += ChildCount(child);
            if (depth + 1 < kCountedDepth)
                pending.emplace_back(child, depth + 1);
        }
    }
    return total;
}

/// Walks with a stack of its own, so that no nesting of the file can exhaust the thread's. Names
/// and attributes are looked at where the document holds them, in UTF-8, and only the texts that
/// an element keeps are converted: a file of many elements has many nodes.
class DescriptionWalk {
public:
    explicit DescriptionWalk(LifParseProgress* progress) : progress_(progress) {}

    std::vector<LifElement> Run(const XmlNode& root);

private:
    struct Level {
        /// Null once every child has been walked.
        XmlNode next;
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
        if (!level.next) {
            levels_.pop_back();
            if (!levels_.empty())
                FinishChild(levels_.back().depth);
            continue;
        }
        const XmlNode child = level.next;
        level.next = child.NextSibling();
        const std::ptrdiff_t element = level.element;
        const int depth = level.depth;
        if (child.IsElement() && !Enter(child, element, depth + 1))
            FinishChild(depth);
    }
    return std::move(elements_);
}

bool DescriptionWalk::Enter(const XmlNode& node, std::ptrdiff_t element, int depth)
{
    const std::string_view name = node.NameView();
    const bool isElement = name == "Element";
    if (isElement) {
        elements_.emplace_back();
        element = std::ptrdiff_t(elements_.size()) - 1;
    }
    const XmlNode first = node.FirstChild();
    if (!first) {
        // Nothing in the format places these outside an element.
        if (element >= 0)
            ReadLeaf(name, node, elements_[element]);
        return false;
    }
    if (isElement)
        elements_[element].name = ElementName(FirstAttribute(node, "Name"));
    levels_.push_back({.next = first, .element = element, .depth = depth});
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
