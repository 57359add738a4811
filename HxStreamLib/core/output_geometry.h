#pragma once

#include <cstdint>

namespace hx::stream {

struct FileLayout;

/// Which pixels of a file's frame go into an image frame. What the file cannot fill is zero.
struct OutputGeometry {
    /// A size that the file is to decide.
    static constexpr std::int32_t kFromFile = -1;

    std::int32_t width = kFromFile;
    std::int32_t height = kFromFile;
    std::int32_t channels = kFromFile;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    /// The size to which a preview samples the whole frame; 0 if this is no preview.
    std::int32_t previewWidth = 0;
    std::int32_t previewHeight = 0;

    bool IsPreview() const { return previewWidth > 0; }
    /// Whether the output has the size of the file's frames.
    bool HasSizeOf(const FileLayout& file) const;
};

/// Settles the sizes that `request` leaves to the file. A preview keeps the file's proportions and
/// takes the requested size of the file's longer side. An origin outside the file, or a size
/// below 1, is E_INVALIDARG.
OutputGeometry ComputeOutputSize(const FileLayout& file, OutputGeometry request,
                                 bool preview = false);

} // namespace hx::stream
