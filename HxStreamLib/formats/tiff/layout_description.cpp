#include "HxStreamLib/formats/tiff/layout_description.h"

#include "platform/text/encoding.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <optional>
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

bool LoadOme(std::u16string_view description, pugi::xml_document& document)
{
    const std::u16string_view text = TrimmedFront(description);
    if (!IsOmeXml(text))
        return false;
    const std::string xml = ToUtf8(text);
    return bool(document.load_buffer(xml.data(), xml.size()));
}

/// The Pixels element of each Image, or a null node for an Image without one.
std::vector<pugi::xml_node> OmePixels(const pugi::xml_document& document)
{
    std::vector<pugi::xml_node> pixels;
    for (const pugi::xml_node& child : document.document_element().children()) {
        if (LocalName(child) == "Image")
            pixels.push_back(child.find_child(
                [](const pugi::xml_node& node) { return LocalName(node) == "Pixels"; }));
    }
    return pixels;
}

/// As readers take it from the first channel, one where the file does not say.
long long SamplesPerPixelOf(const pugi::xml_node& pixels)
{
    const pugi::xml_node channel =
        pixels.find_child([](const pugi::xml_node& node) { return LocalName(node) == "Channel"; });
    return channel.attribute("SamplesPerPixel").as_llong(1);
}

/// Whether an attribute that is given holds `value`.
bool AgreesWith(const pugi::xml_attribute& attribute, long long value)
{
    return !attribute || attribute.as_llong() == value;
}

/// Whether no image of an OME document has planes of other than `height` rows of `width` pixels of
/// `channels` samples. A document that does not parse is taken as it stands.
bool OmeFitsPages(std::u16string_view description, int height, int width, int channels)
{
    pugi::xml_document document;
    if (!LoadOme(description, document))
        return true;
    const auto isChannel = [](const pugi::xml_node& node) { return LocalName(node) == "Channel"; };
    for (const pugi::xml_node& pixels : OmePixels(document)) {
        const pugi::xml_attribute samples =
            pixels.find_child(isChannel).attribute("SamplesPerPixel");
        if (!AgreesWith(pixels.attribute("SizeX"), width) ||
            !AgreesWith(pixels.attribute("SizeY"), height) || !AgreesWith(samples, channels))
            return false;
    }
    return true;
}

/// Whether a block of planes lies in the file that holds the document: one that names no file, or
/// names it by its name or by the document's UUID.
bool LiesInSource(const pugi::xml_node& block, std::string_view uuid, std::string_view source)
{
    const pugi::xml_node named =
        block.find_child([](const pugi::xml_node& node) { return LocalName(node) == "UUID"; });
    if (!named)
        return true;
    const std::string_view fileName = named.attribute("FileName").value();
    const std::string_view identity = named.child_value();
    return fileName.empty() ? identity.empty() || identity == uuid
                            : fileName == source || (!uuid.empty() && identity == uuid);
}

/// Its PlaneCount, else one plane at a given IFD; none where it holds the rest of the file's pages.
long long PlanesOfBlock(const pugi::xml_node& block)
{
    if (const pugi::xml_attribute count = block.attribute("PlaneCount"))
        return count.as_llong();
    return block.attribute("IFD") ? 1 : 0;
}

/// Whether the blocks of planes place one plane in the source file, on its first page, and every
/// other in other files, as a set written a plane to a file is described in each of them.
bool PlacesOnePlaneInSource(const std::vector<pugi::xml_node>& images, std::string_view uuid,
                            std::string_view source)
{
    int planes = 0;
    for (const pugi::xml_node& pixels : images) {
        bool named = false;
        for (const pugi::xml_node& block : pixels.children()) {
            if (LocalName(block) != "TiffData")
                continue;
            named = true;
            if (!LiesInSource(block, uuid, source))
                continue;
            if (block.attribute("IFD").as_llong(0) != 0 || PlanesOfBlock(block) != 1 ||
                ++planes > 1)
                return false;
        }
        // Pages follow the planes of an image that names none.
        if (!named)
            return false;
    }
    return planes == 1;
}

/// The value of the line `key=value` of an ImageJ header, where it has one.
std::u16string_view ImageJValue(std::u16string_view text, std::u16string_view key)
{
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        std::u16string_view line = text.substr(start, end - start);
        if (line.ends_with(u'\r'))
            line.remove_suffix(1);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == u'=')
            return line.substr(key.size() + 1);
        start = end + 1;
    }
    return {};
}

/// The count of images of an ImageJ header: one where it gives none, nothing where it is no number.
std::optional<long long> ImageJImages(std::u16string_view text)
{
    const std::u16string_view images = ImageJValue(text, u"images");
    if (images.empty())
        return 1;
    long long count = 0;
    for (const char16_t c : images) {
        if (c < u'0' || c > u'9' || count > INT_MAX)
            return std::nullopt;
        count = count * 10 + (c - u'0');
    }
    return count;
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

bool ShapeFitsPages(std::u16string_view description, int frames, int height, int width,
                    int channels)
{
    const std::u16string_view text = TrimmedFront(description);
    if (IsOmeXml(text))
        return OmeFitsPages(text, height, width, channels);
    if (text.starts_with(u"ImageJ="))
        return ImageJImages(text).value_or(frames) == frames;
    if (!IsNumpyShape(text))
        return true;
    std::vector<long long> shape = ShapeOf(text);
    // A page of one sample may be described with or without its axis of samples.
    if (channels == 1 && shape.size() > 2 && shape.back() == 1)
        shape.pop_back();
    const std::vector<long long> page = channels == 1
                                            ? std::vector<long long>{height, width}
                                            : std::vector<long long>{height, width, channels};
    if (shape.size() < page.size() || !std::equal(page.rbegin(), page.rend(), shape.rbegin()))
        return false;
    // The axes before the page's count the pages that readers take for the array.
    long long planes = 1;
    for (std::size_t axis = 0; axis + page.size() < shape.size() && planes <= frames; ++axis)
        planes *= shape[axis];
    return planes == frames;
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

bool DescribesOnePlane(std::u16string_view description, std::u16string_view source)
{
    const std::u16string_view text = TrimmedFront(description);
    if (text.starts_with(u"ImageJ="))
        return ImageJImages(text) == 1;
    if (IsNumpyShape(text)) {
        // One page of rows of pixels, with or without an axis of samples.
        const std::vector<long long> shape = ShapeOf(text);
        const auto ones = [&](std::size_t page) {
            return shape.size() >= page && std::all_of(shape.begin(), shape.end() - page,
                                                       [](long long n) { return n == 1; });
        };
        return ones(2) || ones(3);
    }
    pugi::xml_document document;
    if (!LoadOme(description, document))
        return false;
    const std::vector<pugi::xml_node> images = OmePixels(document);
    if (images.size() == 1) {
        const pugi::xml_node pixels = images.front();
        // The interleaved samples of one plane are counted among its channels.
        if (pixels.attribute("SizeZ").as_llong() == 1 &&
            pixels.attribute("SizeT").as_llong() == 1 &&
            pixels.attribute("SizeC").as_llong() == SamplesPerPixelOf(pixels))
            return true;
    }
    return PlacesOnePlaneInSource(images, document.document_element().attribute("UUID").value(),
                                  ToUtf8(source));
}

bool NamesOtherFiles(std::u16string_view description, std::u16string_view source)
{
    pugi::xml_document document;
    if (!LoadOme(description, document))
        return false;
    const std::string own = ToUtf8(source);
    const std::string_view uuid = document.document_element().attribute("UUID").value();
    const auto namesOther = [&](const pugi::xml_node& node) {
        const std::string_view name = LocalName(node);
        if (name == "BinaryOnly") {
            const std::string_view file = node.attribute("MetadataFile").value();
            return !file.empty() && file != own;
        }
        // A file renamed since it was written still knows its planes by its UUID.
        const std::string_view file = node.attribute("FileName").value();
        return name == "UUID" && !file.empty() && file != own &&
               (uuid.empty() || node.child_value() != uuid);
    };
    return bool(document.find_node(namesOther));
}

bool DefersToMetadataFile(std::u16string_view description)
{
    pugi::xml_document document;
    if (!LoadOme(description, document))
        return false;
    return bool(document.document_element().find_child(
        [](const pugi::xml_node& node) { return LocalName(node) == "BinaryOnly"; }));
}

} // namespace hx::stream
