#pragma once

// Where the display of each image of a DM document lies, found in one walk of the document's list
// of displayed objects.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <cstdint>
#include <unordered_map>

namespace hx::dm {

struct ImageDisplay {
    /// The object's "ImageDisplayInfo", or null where it has none.
    TagGroupRef info;
    /// Whether the object is the document's view display.
    bool isViewDisplay = false;
};

/// The display of each image of the file's list, by the image's position in it.
class DisplayIndex {
public:
    /// An object names its image by "ImageSource" through the file's "ImageSourceList", by
    /// "ImageXRef", or, holding "ImageData" itself, by its order among such objects; the first
    /// object that names an image is its display.
    explicit DisplayIndex(const TagGroupRef& root);

    /// Null where no object names the image.
    const ImageDisplay* Find(std::uint32_t imageListIndex) const;

private:
    std::unordered_map<std::uint32_t, ImageDisplay> displays_;
};

} // namespace hx::dm
