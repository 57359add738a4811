#pragma once

// Multi-page TIFF files that describe an image set: the acquisition description in the first
// directory's ImageDescription, and the dimension header in its tag 34361.

#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"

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

} // namespace hx::test
