#include "HxStreamLib/formats/tiff/layout_description.h"

#include "platform/text/encoding.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>
#include <vector>

namespace hx::stream {
namespace {

std::u16string_view TrimmedFront(std::u16string_view text)
{
    const std::size_t start = text.find_first_not_of(u" \t\r\n");
    return start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
}

bool IsNumpyShape(std::u16string_view text)
{
    return text.starts_with(u"{") && text.find(u"\"shape\"") != std::u16string_view::npos;
}

/// The numbers of the first JSON array after "shape"; empty where it holds anything else.
std::vector<long long> ShapeOf(std::u16string_view text)
{
    const std::size_t open = text.find(u'[', text.find(u"\"shape\""));
    const std::size_t close = text.find(u']', open);
    if (open == std::u16string_view::npos || close == std::u16string_view::npos)
        return {};
    std::vector<long long> shape;
    long long number = -1;
    for (const char16_t c : text.substr(open + 1, close - open - 1)) {
        if (c >= u'0' && c <= u'9') {
            number = std::max(number, 0LL) * 10 + (c - u'0');
            if (number > INT_MAX)
                return {};
        } else if (c == u',' && number >= 0) {
            shape.push_back(std::exchange(number, -1));
        } else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
            return {};
        }
    }
    if (number >= 0)
        shape.push_back(number);
    return shape;
}

bool IsOmeXml(std::u16string_view text)
{
    return text.starts_with(u"<") && (text.find(u"<OME") != std::u16string_view::npos ||
                                      text.find(u":OME") != std::u16string_view::npos);
}

/// A name as an attribute value holds it, with the characters that XML escapes there escaped.
std::u16string AsAttributeValue(std::u16string_view name)
{
    std::u16string value;
    for (const char16_t c : name) {
        switch (c) {
        case u'&':
            value += u"&amp;";
            break;
        case u'<':
            value += u"&lt;";
            break;
        case u'"':
            value += u"&quot;";
            break;
        default:
            value += c;
        }
    }
    return value;
}

/// An element's name without the prefix of its namespace.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

/// The Pixels of each Image of an OME document, in order; an image without them gives an empty
/// node, and a document that does not parse none at all.
class OmeImages {
public:
    explicit OmeImages(std::u16string_view text)
    {
        const std::string xml = ToUtf8(text);
        if (!document_.load_buffer(xml.data(), xml.size()))
            return;
        for (const pugi::xml_node& child : document_.document_element().children()) {
            if (LocalName(child) == "Image")
                pixels_.push_back(child.find_child(
                    [](const pugi::xml_node& node) { return LocalName(node) == "Pixels"; }));
        }
    }

    const std::vector<pugi::xml_node>& Pixels() const { return pixels_; }

private:
    pugi::xml_document document_;
    std::vector<pugi::xml_node> pixels_;
};

/// No image of the document is given another width or height than the pages': an image of
/// another size, as a mosaic or a part of its source, would have readers take it for what the
/// document says.
bool OmeSizesFit(std::u16string_view text, int height, int width)
{
    const auto fits = [](const pugi::xml_attribute& size, int pages) {
        return !size || size.as_llong(-1) == pages;
    };
    return std::ranges::all_of(OmeImages(text).Pixels(), [&](const pugi::xml_node& pixels) {
        return fits(pixels.attribute("SizeX"), width) && fits(pixels.attribute("SizeY"), height);
    });
}

} // namespace

bool DescribesLayout(std::u16string_view description)
{
    const std::u16string_view text = TrimmedFront(description);
    if (text.starts_with(u"ImageJ="))
        return true;
    // The root element may carry a namespace prefix.
    if (text.starts_with(u"<"))
        return IsOmeXml(text);
    return IsNumpyShape(text);
}

bool ShapeFitsPages(std::u16string_view description, int height, int width, int channels)
{
    const std::u16string_view text = TrimmedFront(description);
    if (IsOmeXml(text))
        return OmeSizesFit(text, height, width);
    if (!IsNumpyShape(text))
        return true;
    std::vector<long long> shape = ShapeOf(text);
    // A page of one sample may be described with or without its axis of samples.
    if (channels == 1 && shape.size() > 2 && shape.back() == 1)
        shape.pop_back();
    const std::vector<long long> page = channels == 1
                                            ? std::vector<long long>{height, width}
                                            : std::vector<long long>{height, width, channels};
    return shape.size() >= page.size() && std::equal(page.rbegin(), page.rend(), shape.rbegin());
}

std::u16string OmeDescriptionOfCopy(std::u16string_view description, std::u16string_view source,
                                    std::u16string_view copy)
{
    if (source.empty() || source == copy || !IsOmeXml(TrimmedFront(description)))
        return std::u16string(description);
    const std::u16string from = u" FileName=\"" + AsAttributeValue(source) + u"\"";
    const std::u16string to = u" FileName=\"" + AsAttributeValue(copy) + u"\"";
    // A document of thousands of planes names the file in each of their blocks.
    std::u16string text;
    std::size_t start = 0;
    for (std::size_t at = description.find(from); at != std::u16string_view::npos;
         at = description.find(from, start)) {
        text.append(description.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    return text.append(description.substr(start));
}

bool DescribesOnePlane(std::u16string_view description)
{
    const std::u16string_view text = TrimmedFront(description);
    if (!IsOmeXml(text))
        return false;
    const OmeImages images(text);
    if (images.Pixels().size() != 1 || !images.Pixels().front())
        return false;
    return std::ranges::all_of(std::array{"SizeZ", "SizeC", "SizeT"}, [&](const char* size) {
        return std::string_view(images.Pixels().front().attribute(size).value()) == "1";
    });
}

} // namespace hx::stream
