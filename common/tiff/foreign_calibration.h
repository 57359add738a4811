#pragma once

// Electron microscopes and other programs put the pixel size into texts of their own.

#include <filesystem>
#include <optional>
#include <string>

namespace hx::tiff {

class DirectoryTags;

struct PixelSize {
    double x = 0;
    double y = 0;
    /// As the file spells it, in Windows-1252; empty if it names none.
    std::string unit;
};

struct ForeignCalibration {
    std::optional<PixelSize> pixelSize;
    /// The position of the stage; 0 unless the image description gives it.
    double offsetX = 0;
    double offsetY = 0;
};

/// Asks, in this order: a key file in a tag, a key file beside the image, a text block in a tag, a
/// text beside the image, and the image description. The first that exists has the last word, even
/// if it holds no size.
ForeignCalibration ReadForeignCalibration(const DirectoryTags& tags,
                                          const std::filesystem::path& image);

/// The line "Image Pixel Size = 12.34 nm" of a text block.
std::optional<PixelSize> ReadPixelSizeText(std::string_view text);

/// The length of the scale bar in pixels, and what it is labelled with.
std::optional<PixelSize> ReadSemSidecar(std::string_view text);

/// The lines "Resolution (um)=0.5", "X offset=100" and "Y offset=200" of an image description.
ForeignCalibration ReadResolutionText(std::string_view text);

} // namespace hx::tiff
