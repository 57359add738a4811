#pragma once

// DM tag streams laid out byte by byte as the format stores them, for what the library's own
// writer cannot make: labels that repeat, pixels declared as bytes, the type codes of version 2.

#include "platform/base/byte_order.h"
#include "platform/base/byte_writer.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hx::test {

/// The words of a stored type.
enum DmWord : std::uint64_t {
    kDmShort = 2,
    kDmLong = 3,
    kDmUShort = 4,
    kDmULong = 5,
    kDmFloat = 6,
    kDmDouble = 7,
    kDmOctet = 10,
    kDmArray = 20,
};

/// One entry of a tag tree: a group, a list or a value.
struct DmTag {
    enum class Kind { Group, List, Value };

    std::string label;
    Kind kind = Kind::Value;
    std::vector<DmTag> entries;
    /// The type's words; version 2 stores the four-character code of the (element) type instead.
    std::vector<std::uint64_t> type;
    /// As stored, in the file's byte order.
    Bytes value;
};

namespace dm_layout {

inline constexpr std::uint8_t kGroupEntry = 20;
inline constexpr std::uint8_t kDataEntry = 21;
inline constexpr std::uint32_t kWordList = 0x25252525; // "%%%%"

template <class Number>
inline Bytes StoredAs(Number value, ByteOrder order)
{
    Bytes bytes(sizeof value);
    Store(bytes.data(), value, order);
    return bytes;
}

/// Version 2 names each type by a four-character code; types without one are bytes.
inline std::uint32_t Version2Code(const std::vector<std::uint64_t>& type)
{
    const std::uint64_t element = type.at(0) == kDmArray ? type.at(1) : type.at(0);
    switch (element) {
    case kDmShort:
        return 0x73686F72; // "shor"
    case kDmLong:
        return 0x6C6F6E67; // "long"
    case kDmFloat:
        return 0x73696E67; // "sing"
    case kDmDouble:
        return 0x646F7562; // "doub"
    default:
        return 0x2D296F63; // bytes
    }
}

class Layout {
public:
    explicit Layout(std::uint32_t version) : version_(version) {}

    Bytes Group(const DmTag& group) const
    {
        ByteWriter out(ByteOrder::Big);
        out.U8(group.kind == DmTag::Kind::Group ? 1 : 0).U8(0);
        Count(out, group.entries.size());
        for (const DmTag& entry : group.entries)
            out.Append(Entry(entry));
        return out.Release();
    }

private:
    void Count(ByteWriter& out, std::uint64_t count) const
    {
        if (version_ >= 4)
            out.U64(count);
        else
            out.U32(static_cast<std::uint32_t>(count));
    }

    Bytes Entry(const DmTag& entry) const
    {
        ByteWriter out(ByteOrder::Big);
        const bool isGroup = entry.kind != DmTag::Kind::Value;
        out.U8(isGroup ? kGroupEntry : kDataEntry);
        out.U16(static_cast<std::uint16_t>(entry.label.size())).Text(entry.label);
        const Bytes body = isGroup ? Group(entry) : Value(entry);
        if (version_ >= 4)
            out.U64(body.size());
        out.Append(body);
        return out.Release();
    }

    Bytes Value(const DmTag& entry) const
    {
        ByteWriter out(ByteOrder::Big);
        if (version_ == 2) {
            out.U32(Version2Code(entry.type)).U32(static_cast<std::uint32_t>(entry.value.size()));
        } else {
            out.U32(kWordList);
            Count(out, entry.type.size());
            for (const std::uint64_t word : entry.type)
                Count(out, word);
        }
        out.Append(entry.value);
        return out.Release();
    }

    std::uint32_t version_;
};

} // namespace dm_layout

inline DmTag DmGroup(std::string label, std::vector<DmTag> entries)
{
    return {.label = std::move(label), .kind = DmTag::Kind::Group, .entries = std::move(entries)};
}

inline DmTag DmList(std::string label, std::vector<DmTag> entries)
{
    return {.label = std::move(label), .kind = DmTag::Kind::List, .entries = std::move(entries)};
}

/// Groups `depth` deep, all labelled `label`: each holds the next, and the last is empty.
inline DmTag DmNestedGroups(const std::string& label, int depth)
{
    DmTag nested = DmGroup(label, {});
    for (int level = 1; level < depth; ++level)
        nested = DmGroup(label, {std::move(nested)});
    return nested;
}

inline DmTag DmLong(std::string label, std::int32_t value, ByteOrder order)
{
    return {
        .label = std::move(label), .type = {kDmLong}, .value = dm_layout::StoredAs(value, order)};
}

inline DmTag DmFloat(std::string label, float value, ByteOrder order)
{
    return {
        .label = std::move(label), .type = {kDmFloat}, .value = dm_layout::StoredAs(value, order)};
}

/// An array of `element` words holding `stored`.
inline DmTag DmArray(std::string label, std::uint64_t element, std::size_t elementBytes,
                     Bytes stored)
{
    const std::uint64_t count = stored.size() / elementBytes;
    return {
        .label = std::move(label), .type = {kDmArray, element, count}, .value = std::move(stored)};
}

/// Characters of 16 bits, as texts are stored.
inline DmTag DmText(std::string label, std::u16string_view text, ByteOrder order)
{
    Bytes stored;
    for (const char16_t c : text) {
        const Bytes unit = dm_layout::StoredAs(static_cast<std::uint16_t>(c), order);
        stored.insert(stored.end(), unit.begin(), unit.end());
    }
    return DmArray(std::move(label), kDmUShort, 2, std::move(stored));
}

/// The calibration of one dimension.
inline DmTag DmAxis(float origin, float scale, std::u16string_view units, ByteOrder order)
{
    return DmGroup("", {DmFloat("Origin", origin, order), DmFloat("Scale", scale, order),
                        DmText("Units", units, order)});
}

/// The "Calibrations" of an image's "ImageData": counts, and the dimensions' `axes`.
inline DmTag DmCalibrations(std::vector<DmTag> axes, ByteOrder order)
{
    DmTag brightness = DmAxis(0, 1, u"counts", order);
    brightness.label = "Brightness";
    return DmGroup("Calibrations", {brightness, DmList("Dimension", std::move(axes))});
}

/// An entry of "ImageList": an image of this type and these sizes, whose pixels are `data`.
inline DmTag DmImageEntry(std::int32_t dataType, const std::vector<std::uint32_t>& dimensions,
                          DmTag data, ByteOrder order, std::vector<DmTag> more = {})
{
    std::vector<DmTag> sizes;
    for (const std::uint32_t size : dimensions)
        sizes.push_back(DmLong("", static_cast<std::int32_t>(size), order));
    data.label = "Data";
    std::vector<DmTag> entries = {
        DmGroup("ImageData", {std::move(data), DmLong("DataType", dataType, order),
                              DmList("Dimensions", std::move(sizes))})};
    for (DmTag& tag : more)
        entries.push_back(std::move(tag));
    return {.kind = DmTag::Kind::Group, .entries = std::move(entries)};
}

/// The whole file: its envelope, the root group and the closing 8 bytes. Values are stored in
/// `order`, which versions 3 and 4 name in the envelope; version 2 is big-endian.
inline Bytes DmTagFile(const DmTag& root, std::uint32_t version, ByteOrder order)
{
    if (version < 2 || version > 4)
        throw std::invalid_argument("a tag stream of version 2, 3 or 4");
    const Bytes body = dm_layout::Layout(version).Group(root);
    ByteWriter out(ByteOrder::Big);
    out.U32(version);
    if (version >= 4)
        out.U64(body.size());
    else
        out.U32(static_cast<std::uint32_t>(body.size()));
    if (version > 2)
        out.U32(order == ByteOrder::Little ? 1 : 0);
    out.Append(body);
    out.U64(0);
    return out.Release();
}

} // namespace hx::test
