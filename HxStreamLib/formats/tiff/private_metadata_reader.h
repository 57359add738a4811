#pragma once

#include "common/tiff/directory_tags.h"
#include "common/tiff/pseudo_color_record.h"
#include "interfaces/host/image.h"
#include "interfaces/host/pseudo_color.h"

namespace hx::stream {

/// Restores what the private tags of one of our own files say, directory by directory.
class PrivateMetadataReader {
public:
    /// Gives a frame its stage position, capture settings and pseudo-colours. With `imageLevel`,
    /// the image gets its optics and capture settings as well.
    void Read(const tiff::DirectoryTags& tags, const api::Image& image, LONG frame,
              bool imageLevel);

    /// After the last frame of a read: the pseudo-colours are complete, and may be shown.
    void Finish() { DropColors(true); }

private:
    /// Returns the tint, if that is all that the directory has.
    std::optional<LONG> ReadColors(const tiff::DirectoryTags& tags, const api::Image& image,
                                   bool hasTint);
    void UseColors(tiff::PseudoColorRecord definition, bool activatePrevious);
    void DropColors(bool activate);

    /// Frames share one object until a directory has another definition.
    api::PseudoColor colors_;
    tiff::PseudoColorRecord definition_;
};

} // namespace hx::stream
