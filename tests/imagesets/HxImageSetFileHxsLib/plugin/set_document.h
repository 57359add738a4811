#pragma once

// Set documents written by hand from the format's tables, over frame files written with libtiff.

#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"

#include <filesystem>
#include <string>

namespace hx::test {

inline constexpr int kFrameWidth = 37;
inline constexpr int kFrameHeight = 29;

/// A set of 2 channels x 3 Z positions x 2 time points; channel c's frames lie in "c<c>.tif",
/// frame (z, t) as directory z + 3 t.
struct HandSet {
    /// What stands between the root's start tag and the first "ImageSet".
    std::string rootAttributes = R"(fileVersion="1" fileID="Tervane Image Sets")";
    std::string rootName = "imagesets";
    std::string setAttributes = R"(dimensionCount="3" imageCount="2" frameCount="12")";
    /// A frame of channel 1 that the document leaves out, as z + 3 t; -1 for none.
    int missingFrame = -1;
    /// Replaces the attributes of every "FrameSource".
    std::string frameSourceAttributes = {};
    /// Replaces the "Location" of each frame's Z.
    std::string zLocation = {};
};

std::string SetDocumentText(const HandSet& set);

/// The page of channel c's frame file in the folder.
PlaneFile FramePage(int channel);
void WriteFrameFiles(const std::filesystem::path& folder);

/// The samples of frame f of channel c.
std::vector<std::uint8_t> FrameSamples(int channel, int frame);

} // namespace hx::test
