/*
 * Picks a few properties out of an XMP packet and turns its timestamps into UTC dates. ParseXmp
 * cuts off the filler, keeps the remaining text in the result, and hands the children of each
 * rdf:Description to ReadXmpNode. Element names are compared as written, prefix included but case
 * ignored. ParseXmpDate consumes its text from left to right, so fields, fraction and zone have to
 * be read in that order.
 */
#include "HxStreamLib/core/xmp.h"

#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <pugixml.hpp>

namespace hx::stream {
namespace {

constexpr std::size_t kShortestPacket = 10;
constexpr double kMinutesPerDay = 24 * 60;

struct TextProperty {
    std::string_view element;
    std::u16string XmpMetadata::*value;
};

constexpr TextProperty kTextProperties[] = {
    {"dc:title", &XmpMetadata::title},
    {"dc:description", &XmpMetadata::description},
    {"dc:creator", &XmpMetadata::creator},
    {"dc:rights", &XmpMetadata::rights},
};

std::string_view WithoutFiller(std::string_view packet)
{
    // Without a trailer the inner find gives npos, the outer one does too, and the packet stays
    // whole.
    const std::size_t end = packet.find('>', packet.find("<?xpacket end"));
    return end == packet.npos ? packet : packet.substr(0, end + 1);
}

bool IsNamed(pugi::xml_node node, std::string_view name)
{
    return node.type() == pugi::node_element && EqualsNoCase(node.name(), name);
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view name)
{
    return parent.find_child([name](pugi::xml_node child) { return IsNamed(child, name); });
}

std::u16string FirstListItem(pugi::xml_node node)
{
    // Only first children are followed; plain text without an rdf:li ends at a null node, whose
    // text is empty.
    while (node && !IsNamed(node, "rdf:li"))
        node = node.first_child();
    return FromUtf8(Trim(node.text().get()));
}

void ReadXmpNode(pugi::xml_node node, XmpMetadata& metadata)
{
    if (IsNamed(node, "xap:ModifyDate")) {
        // Of several dates the last that parses counts, whereas the texts below keep the first
        // that is not empty.
        if (const auto date = ParseXmpDate(Trim(node.text().get())))
            metadata.modifyDate = date;
    }
    for (const auto& [element, value] : kTextProperties) {
        if (IsNamed(node, element) && (metadata.*value).empty())
            metadata.*value = FirstListItem(node);
    }
}

/// Removes ".5" from the start of the text and gives 500.
int TakeMilliseconds(std::string_view& text)
{
    if (!text.starts_with('.'))
        return 0;
    text.remove_prefix(1);
    int milliseconds = 0;
    // The weight reaches 0 after three digits, but further ones are still removed so that the zone
    // comes next: ".1234" gives 123.
    for (int weight = 100; !text.empty() && IsDigit(text.front()); weight /= 10) {
        milliseconds += (text.front() - '0') * weight;
        text.remove_prefix(1);
    }
    return milliseconds;
}

/// How many minutes the zone "+02:00" or "+0200" is ahead of UTC; 0 for "Z" and any other text.
std::optional<int> ZoneMinutes(std::string_view text)
{
    if (!text.starts_with('+') && !text.starts_with('-'))
        return 0;
    if (text.size() < 3)
        return std::nullopt;
    // "-0330" gives 60 * 3 + 30 = 210, returned as -210.
    const int minutes =
        60 * LeadingInt(text.substr(1, 2)) + LeadingInt(TrimLeft(text.substr(3), ":").substr(0, 2));
    return text.front() == '-' ? -minutes : minutes;
}

} // namespace

std::optional<XmpMetadata> ParseXmp(std::string_view packet)
{
    if (packet.size() < kShortestPacket)
        return std::nullopt;
    packet = WithoutFiller(packet);
    XmpMetadata metadata{.packet = FromUtf8(packet)};

    pugi::xml_document document;
    if (!document.load_buffer(packet.data(), packet.size(), pugi::parse_default,
                              pugi::encoding_utf8))
        return metadata;
    for (const pugi::xml_node description : Child(Child(document, "x:xmpmeta"), "rdf:RDF")) {
        if (!IsNamed(description, "rdf:Description"))
            continue;
        for (const pugi::xml_node property : description)
            ReadXmpNode(property, metadata);
    }
    return metadata;
}

std::optional<DATE> ParseXmpDate(std::string_view text)
{
    const bool extended = text.size() >= 19 && text[10] == 'T';
    if (!extended && !(text.size() >= 15 && text[8] == 'T'))
        return std::nullopt;

    const auto field = [&](std::size_t skipped, std::size_t digits) {
        const int value = LeadingInt(text.substr(skipped, digits));
        text.remove_prefix(skipped + digits);
        return value;
    };
    const std::size_t separator = extended ? 1 : 0;
    // Braced initialisers run in the order written, and each call cuts its field off the text, so
    // they must not be reordered.
    const auto local = DateFromCalendar({
        .year = field(0, 4),
        .month = field(separator, 2),
        .day = field(separator, 2),
        .hour = field(1, 2),
        .minute = field(separator, 2),
        .second = field(separator, 2),
        .millisecond = TakeMilliseconds(text),
    });
    const std::optional<int> zone = ZoneMinutes(text);
    // Below zero, the time fraction of a DATE runs the other way, so the subtraction needs a
    // positive date. For +02:00 it takes off 120 / 1440 of a day.
    if (!local || *local <= 0 || !zone)
        return std::nullopt;
    return *local - *zone / kMinutesPerDay;
}

} // namespace hx::stream
