#pragma once

#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"
#include "tests/support/host.h"

namespace hx::test {

/// A host with a TIFF plug-in whose parent is its engine.
class TifSetTest : public HostTest {
protected:
    TifSetTest();

    /// Opens the file as a new collection of image sets.
    api::ImageSets Open(const std::filesystem::path& path) const;
    /// Opens a file without the acquisition description, which has one channel, and loads it.
    api::Image LoadOnlyImage(const std::filesystem::path& path) const;

    api::ImageSetFile plugin;
    ScratchFolder folder;
};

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
};

} // namespace hx::test
