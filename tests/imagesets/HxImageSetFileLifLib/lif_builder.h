#pragma once

// LIF files made in memory, with the element tree that the acquisition software writes.

#include "platform/base/byte_writer.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

namespace hx::test {

struct LifTestChannel {
    int tag = 0;
    int bits = 8;
    std::string lut = "Gray";
    std::int64_t bytesInc = 0;
};

struct LifTestDimension {
    int id = 1;
    int count = 1;
    std::string origin = "0";
    std::string length = "0";
    std::string unit = "m";
    std::int64_t bytesInc = 0;
};

struct LifTestElement {
    std::string name;
    std::vector<LifTestChannel> channels;
    std::vector<LifTestDimension> dimensions;
    /// No Memory node when empty.
    std::string blockId;
    Bytes data;
    /// What the block claims, where that is more than `data`: the test writes the rest.
    std::optional<std::uint64_t> blockSize;
    /// Inside the element's Data node, as in an Attachment.
    std::string extraXml;
    std::vector<LifTestElement> children;
};

struct LifTestFile {
    std::string version = "2";
    /// Whether the blocks give their sizes in 64 bits, as version 2 does.
    bool wideSizes = true;
    std::string root = "LMSDataContainerHeader";
    std::vector<LifTestElement> elements;
    /// Empty headers before each memory block.
    int paddingHeaders = 0;
};

/// Gray 8-bit planes of `width` x `height` one after another, each channel after the other within
/// a Z position, as the acquisition software writes them.
inline LifTestElement LifStack(std::string name, std::string blockId, int width, int height,
                               int channels, int zs)
{
    LifTestElement element{.name = std::move(name), .blockId = std::move(blockId)};
    const std::int64_t plane = std::int64_t(width) * height;
    for (int c = 0; c < channels; ++c)
        element.channels.push_back({.lut = c == 0 ? "Green" : "Red", .bytesInc = c * plane});
    element.dimensions = {
        {.id = 1, .count = width, .length = "1e-05", .bytesInc = 1},
        {.id = 2, .count = height, .length = "1e-05", .bytesInc = width},
    };
    if (zs > 1)
        element.dimensions.push_back(
            {.id = 3, .count = zs, .length = "4e-06", .bytesInc = plane * channels});
    element.data.resize(std::size_t(plane * channels * zs));
    for (std::size_t i = 0; i < element.data.size(); ++i)
        element.data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return element;
}

namespace detail {

inline std::uint64_t BlockSize(const LifTestElement& element)
{
    return element.blockSize.value_or(element.data.size());
}

inline void AppendElementXml(const LifTestElement& element, std::string& xml)
{
    xml += fmt::format(R"(<Element Name="{}" Visibility="1"><Data><Image><ImageDescription>)",
                       element.name);
    xml += "<Channels>";
    for (const LifTestChannel& c : element.channels)
        xml += fmt::format(R"(<ChannelDescription DataType="0" ChannelTag="{}" Resolution="{}" )"
                           R"(LUTName="{}" BytesInc="{}" BitInc="0">
                           </ChannelDescription>)",
                           c.tag, c.bits, c.lut, c.bytesInc);
    xml += "</Channels><Dimensions>";
    for (const LifTestDimension& d : element.dimensions)
        xml += fmt::format(R"(<DimensionDescription DimID="{}" NumberOfElements="{}" )"
                           R"(Origin="{}" Length="{}" Unit="{}" BitInc="0" BytesInc="{}"/>)",
                           d.id, d.count, d.origin, d.length, d.unit, d.bytesInc);
    xml += "</Dimensions></ImageDescription></Image>" + element.extraXml + "</Data>";
    if (!element.blockId.empty())
        xml += fmt::format(R"(<Memory Size="{}" MemoryBlockID="{}"/>)", BlockSize(element),
                           element.blockId);
    xml += "<Children>";
    for (const LifTestElement& child : element.children)
        AppendElementXml(child, xml);
    xml += "</Children></Element>";
}

inline void AppendBlocks(const LifTestFile& file, const LifTestElement& element, ByteWriter& out)
{
    if (!element.blockId.empty()) {
        for (int i = 0; i < file.paddingHeaders; ++i)
            out.Zeros(8);
        const Bytes id = ToUtf16Le(FromUtf8(element.blockId));
        const bool wide = file.wideSizes;
        out.U32(0x70).I32(static_cast<std::int32_t>((wide ? 14 : 10) + id.size())).U8('*');
        if (wide)
            out.U64(BlockSize(element));
        else
            out.U32(static_cast<std::uint32_t>(BlockSize(element)));
        out.U8('*').I32(static_cast<std::int32_t>(id.size() / 2)).Append(id).Append(element.data);
    }
    for (const LifTestElement& child : element.children)
        AppendBlocks(file, child, out);
}

} // namespace detail

inline std::string LifXml(const LifTestFile& file)
{
    std::string xml = fmt::format(R"(<{} Version="{}">)", file.root, file.version);
    for (const LifTestElement& element : file.elements)
        detail::AppendElementXml(element, xml);
    return xml + fmt::format("</{}>", file.root);
}

/// A file of the given description text and the elements' blocks.
inline Bytes LifBytes(const LifTestFile& file, const std::string& xml)
{
    const Bytes text = ToUtf16Le(FromUtf8(xml));
    ByteWriter out;
    out.U32(0x70).I32(static_cast<std::int32_t>(5 + text.size())).U8('*');
    out.I32(static_cast<std::int32_t>(text.size() / 2)).Append(text);
    for (const LifTestElement& element : file.elements)
        detail::AppendBlocks(file, element, out);
    return out.Release();
}

inline Bytes LifBytes(const LifTestFile& file)
{
    return LifBytes(file, LifXml(file));
}

} // namespace hx::test
