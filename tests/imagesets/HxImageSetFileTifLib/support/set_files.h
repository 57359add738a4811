#pragma once

// Multi-page TIFF files that describe an image set: the acquisition description in the first
// directory's ImageDescription, and the dimension header in its tag 34361.

#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"

#include <array>

#include <string>

namespace hx::test {

struct SetAxis {
    std::string name;
    std::int32_t size = 1;
    double resolution = 0;
    std::string unit;
};

/// Ten axes of 100 bytes from byte 284 of a record of `size` bytes; those not given are empty.
PrivateTag DimensionHeaderTag(const std::vector<SetAxis>& axes, std::size_t size = 1456);

struct SetChannel {
    std::string dye;
    int lowest = 0;
    int highest = 65535;
    /// The end of a look-up table from black; none without.
    std::optional<std::array<int, 3>> lutEnd;
};

/// The newer layout, with "[Version Info]" and "Map Ch" keys.
std::string AcquisitionText(const std::vector<SetChannel>& channels);

/// `pages` copies of `page`, the first with the description and the header.
std::vector<PlaneFile> DescribedPages(const PlaneFile& page, int pages, const std::string& text,
                                      const PrivateTag& header);

/// 3 channels of 5 Z positions at 2 time points, 16-bit pages of 16 x 12, directory after
/// directory: channel 1 has a green look-up table, and the pixels measure 0.5 by 0.25 um.
struct ThreeChannelSet {
    PlaneFile page{.width = 16, .height = 12, .bits = 16};
    std::string text = AcquisitionText({{.dye = "DAPI  ", .lowest = 100, .highest = 4000},
                                        {.dye = "FITC", .lutEnd = std::array{0, 255, 0}},
                                        {.dye = "TRITC"}});
    PrivateTag header = DimensionHeaderTag(
        {{"X", 16, 0.5, "um"}, {"Y", 12, 0.25, "um"}, {"Z", 5, 2.0, "um"}, {"Time", 2, 30.0, "s"}});

    std::vector<PlaneFile> Pages() const { return DescribedPages(page, 30, text, header); }
    /// The pages with a thumbnail of 8 x 6 and a page 20 wide after the tenth, which are no
    /// planes of the set.
    std::vector<PlaneFile> PagesWithAThumbnailAndAnOddPage() const;
};

/// An OME-TIFF order of Z 3 x C 2 x T 2 planes, and the plane that each page holds as tifffile's
/// imread gives them, named 100 c + 10 z + t.
struct OmeOrder {
    const char* order;
    std::array<int, 12> planes;
};
extern const OmeOrder kOmeOrders[6];

/// The twelve 8-bit pages of 4 x 2 of an order, as tifffile writes them: one `TiffData` for all.
std::vector<PlaneFile> OmeOrderPages(const OmeOrder& order);

} // namespace hx::test
