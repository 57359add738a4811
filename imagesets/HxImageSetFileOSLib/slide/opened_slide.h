#pragma once

#include "imagesets/HxImageSetFileOSLib/slide/slide_description.h"
#include "imagesets/HxImageSetFileOSLib/slide/slide_handle.h"
#include "platform/base/byte_order.h"

#include <memory>

namespace hx::slides {

/// A slide of one of the vendors that the plug-in serves, described as one image set, with the
/// OpenSlide handle that its regions are read through. The handle may be closed and is opened
/// again by the next read. Storages share the object with the plug-in, so a probe of another file
/// leaves their slide alone.
class OpenedSlide {
public:
    /// Nothing for a file that is no slide of those vendors, or that OpenSlide reads with an error.
    static std::shared_ptr<OpenedSlide> Open(std::string path);

    ~OpenedSlide();
    OpenedSlide(const OpenedSlide&) = delete;
    OpenedSlide& operator=(const OpenedSlide&) = delete;

    const std::string& Path() const { return path_; }
    SlideSetRecord& Set() { return set_; }
    const SlideSetRecord& Set() const { return set_; }

    bool IsOpen() const { return handle_ != nullptr; }
    void Close();

    /// Reads an inclusive area of a level, in its pixels of the bounds area, as packed RGB rows.
    /// Pixels that are transparent or partly so are laid over the background colour.
    /// Throws E_INVALIDARG when the slide cannot be opened again, and E_FAIL with OpenSlide's
    /// reason when the read fails, which also closes the slide.
    void ReadRegion(std::size_t level, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom, std::uint8_t* target);

    /// The bytes that the last and largest reads have needed; they are kept for the next.
    std::size_t ConversionCapacity() const { return conversion_.size() * sizeof(std::uint32_t); }

private:
    explicit OpenedSlide(std::string path) : path_(std::move(path)) {}

    bool OpenHandle();
    std::uint32_t Background();

    std::string path_;
    std::unique_ptr<SlideHandle> handle_;
    SlideSetRecord set_;
    std::vector<std::uint32_t> conversion_;
};

/// Whether OpenSlide names one of the vendors that the plug-in serves.
bool IsServedVendor(std::string_view vendor);

} // namespace hx::slides
