#pragma once

// Electron microscopes and other programs put the pixel size into texts of their own.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    /// The text beside the image that had the last word, if one did.
    std::optional<std::filesystem::path> sidecar;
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

/// A line of an image description that gives the size of a pixel, such as "Resolution (um)=0.5"
/// or "MicronsPerPixel=0.1".
struct ResolutionLine {
    /// What stands before the '=', the unit in brackets included.
    std::string_view label;
    double size = 0;
};

struct ResolutionText {
    /// In the order of the text.
    std::vector<ResolutionLine> lines;
    double offsetX = 0;
    double offsetY = 0;
};

/// Every line of a description of 10 characters or more that gives a pixel size or an offset of
/// the stage. The text is split at '=' and at line ends.
ResolutionText WalkResolutionText(std::string_view text);

/// The last usable "Resolution" line of an image description, and its offsets.
ForeignCalibration ReadResolutionText(std::string_view text);

} // namespace hx::tiff
