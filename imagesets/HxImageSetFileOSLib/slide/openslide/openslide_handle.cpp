/*
 * Wraps an OpenSlide slide in the SlideHandle interface and exports the two functions that
 * OpenedSlide loads by name. Detection works on a path alone; opening returns a handle that the
 * caller owns. Errors are not thrown here: callers have to ask Error() after opening and after
 * reading.
 */
#include "imagesets/HxImageSetFileOSLib/slide/slide_handle.h"

#include <openslide.h>

#include <new>

namespace hx::slides {
namespace {

// Owns the slide and closes it exactly once, which is why copying is disabled. The pointer must
// not be null.
class OpenSlideHandle final : public SlideHandle {
public:
    explicit OpenSlideHandle(openslide_t* slide) : slide_(slide) {}
    OpenSlideHandle(const OpenSlideHandle&) = delete;
    OpenSlideHandle& operator=(const OpenSlideHandle&) = delete;
    ~OpenSlideHandle() override { openslide_close(slide_); }

    // Null while the slide is in order. The text belongs to the slide and ends with it.
    const char* Error() override { return openslide_get_error(slide_); }

    void Level0Dimensions(std::int64_t& width, std::int64_t& height) override
    {
        openslide_get_level0_dimensions(slide_, &width, &height);
    }

    std::int32_t LevelCount() override { return openslide_get_level_count(slide_); }

    void LevelDimensions(std::int32_t level, std::int64_t& width, std::int64_t& height) override
    {
        openslide_get_level_dimensions(slide_, level, &width, &height);
    }

    double LevelDownsample(std::int32_t level) override
    {
        return openslide_get_level_downsample(slide_, level);
    }

    const char* PropertyValue(const char* name) override
    {
        return openslide_get_property_value(slide_, name);
    }

    // The target must hold width times height pixels, which arrive as premultiplied ARGB. A
    // failure shows only through Error().
    void ReadRegion(std::uint32_t* target, std::int64_t x, std::int64_t y, std::int32_t level,
                    std::int64_t width, std::int64_t height) override
    {
        openslide_read_region(slide_, target, x, y, level, width, height);
    }

private:
    openslide_t* slide_;
};

} // namespace
} // namespace hx::slides

const char* HxDetectSlideVendor(const char* path)
{
    return openslide_detect_vendor(path);
}

hx::slides::SlideHandle* HxOpenSlide(const char* path)
{
    // A non-null slide may already be in an error state, so success here does not mean that it can
    // be read.
    openslide_t* slide = openslide_open(path);
    if (!slide)
        return nullptr;
    // Without memory this gives null instead of an exception that would leave through the exported
    // function. No wrapper exists then to close the slide, so it is closed here.
    auto* handle = new (std::nothrow) hx::slides::OpenSlideHandle(slide);
    if (!handle)
        openslide_close(slide);
    return handle;
}
