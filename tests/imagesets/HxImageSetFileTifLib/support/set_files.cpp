/*
 * Builds in memory the metadata and page lists from which tests make multi-page image sets. A
 * set's axes become a fixed binary record and its channels a text with CRLF line ends;
 * DescribedPages then hangs both on the first of a run of equal pages. The OME variant takes
 * another way: a table gives the plane order, and the pages carry it in an XML description
 * instead.
 */
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"

#include <fmt/format.h>

#include <cstring>

namespace hx::test {

PrivateTag DimensionHeaderTag(const std::vector<SetAxis>& axes, std::size_t size)
{
    constexpr std::size_t kFirstAxis = 284;
    constexpr std::size_t kAxisSize = 100;
    std::vector<std::uint8_t> record(size);
    // The record starts zeroed, so axes not given stay empty. Axis 1 starts at 284 + 100 = 384;
    // `size` has to cover 100 bytes for each axis given.
    for (std::size_t i = 0; i < axes.size(); ++i) {
        std::uint8_t* axis = &record[kFirstAxis + i * kAxisSize];
        // Copying at most 15 of the 16 name bytes leaves a closing zero. The unit keeps one
        // likewise: 36 + 63 = 99, the last byte of the axis.
        std::memcpy(axis, axes[i].name.data(), std::min<std::size_t>(axes[i].name.size(), 15));
        std::memcpy(axis + 16, &axes[i].size, 4);
        std::memcpy(axis + 28, &axes[i].resolution, 8);
        std::memcpy(axis + 36, axes[i].unit.data(), std::min<std::size_t>(axes[i].unit.size(), 63));
    }
    return {34361, TIFF_BYTE, record};
}

std::string AcquisitionText(const std::vector<SetChannel>& channels)
{
    std::string text = "[Version Info]\r\nVersion=2.0\r\n[Intensity Mapping]\r\n";
    for (std::size_t c = 0; c < channels.size(); ++c)
        text += fmt::format("Map Ch{}: Range={:5} to {:5}\r\n", c, channels[c].lowest,
                            channels[c].highest);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (!channels[c].lutEnd)
            continue;
        text += fmt::format("[LUT Ch{}]\r\n", c);
        const auto [red, green, blue] = *channels[c].lutEnd;
        // Entry 0 is black and entry 255 the end colour itself; between them integer division
        // rounds down, so an end of 255 gives i and an end of 100 gives 50 at i = 128.
        for (int i = 0; i < 256; ++i)
            text += fmt::format("RGB {}={:3} {:3} {:3}\r\n", i, red * i / 255, green * i / 255,
                                blue * i / 255);
    }
    text += "[Acquisition Parameters]\r\n";
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // Dyes count channels from 1, the Map and LUT keys above from 0: channel index 1 is "Map
        // Ch1" but "Channel 2 Dye".
        if (!channels[c].dye.empty())
            text += fmt::format("Channel {} Dye={}\r\n", c + 1, channels[c].dye);
    }
    return text;
}

std::vector<PlaneFile> DescribedPages(const PlaneFile& page, int pages, const std::string& text,
                                      const PrivateTag& header)
{
    // `pages` has to be at least 1, as the first copy is changed below.
    std::vector<PlaneFile> files(pages, page);
    files[0].description = text;
    files[0].tags.push_back(header);
    return files;
}

std::vector<PlaneFile> ThreeChannelSet::PagesWithAThumbnailAndAnOddPage() const
{
    std::vector<PlaneFile> pages = Pages();
    PlaneFile thumbnail = page;
    thumbnail.width = 8;
    thumbnail.height = 6;
    thumbnail.subfileType = FILETYPE_REDUCEDIMAGE;
    PlaneFile odd = page;
    odd.width = 20;
    // The thumbnail becomes directory 10 and the odd page 11, so the plane that was 10 moves to 12
    // and the 30 pages become 32.
    pages.insert(pages.begin() + 10, {thumbnail, odd});
    return pages;
}

// The letter after XY varies fastest. Page 3 of XYCZT is 110, channel 1 at Z 1 and time 0, while
// page 3 of XYZCT is 100.
const OmeOrder kOmeOrders[6] = {
    {"XYZCT", {0, 10, 20, 100, 110, 120, 1, 11, 21, 101, 111, 121}},
    {"XYZTC", {0, 10, 20, 1, 11, 21, 100, 110, 120, 101, 111, 121}},
    {"XYCZT", {0, 100, 10, 110, 20, 120, 1, 101, 11, 111, 21, 121}},
    {"XYCTZ", {0, 100, 1, 101, 10, 110, 11, 111, 20, 120, 21, 121}},
    {"XYTZC", {0, 1, 10, 11, 20, 21, 100, 101, 110, 111, 120, 121}},
    {"XYTCZ", {0, 1, 100, 101, 10, 11, 110, 111, 20, 21, 120, 121}},
};

std::vector<PlaneFile> OmeOrderPages(const OmeOrder& order)
{
    std::vector<PlaneFile> pages(12, PlaneFile{.width = 4, .height = 2});
    pages[0].description = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy."
        "org/Schemas/OME/2016-06\" UUID=\"urn:uuid:830b9f22-0395-11f2-b4bd-02fc00000001\" "
        "Creator=\"tifffile.py 2023.2.3\"><Image ID=\"Image:0\" Name=\"Image0\"><Pixels "
        "ID=\"Pixels:0\" DimensionOrder=\"{}\" Type=\"uint8\" SizeX=\"4\" SizeY=\"2\" "
        "SizeC=\"2\" SizeT=\"2\" SizeZ=\"3\"><Channel ID=\"Channel:0:0\" "
        "SamplesPerPixel=\"1\"><LightPath/></Channel><Channel ID=\"Channel:0:1\" "
        "SamplesPerPixel=\"1\"><LightPath/></Channel><TiffData IFD=\"0\" "
        "PlaneCount=\"12\"/></Pixels></Image></OME>",
        order.order);
    return pages;
}

} // namespace hx::test
