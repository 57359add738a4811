#pragma once

// The boundary to OpenSlide. That lives in a module of its own, loaded only for a file that may be
// a slide: the dozens of libraries beneath it take longer to load than the other plug-ins take to
// probe a file and read a plane of it.

#include <cstdint>

namespace hx::slides {

/// A slide that OpenSlide has opened, with its functions of the same names. The destructor closes
/// it.
class SlideHandle {
public:
    virtual ~SlideHandle() = default;

    /// Null while the slide is healthy.
    virtual const char* Error() = 0;
    virtual void Level0Dimensions(std::int64_t& width, std::int64_t& height) = 0;
    virtual std::int32_t LevelCount() = 0;
    virtual void LevelDimensions(std::int32_t level, std::int64_t& width, std::int64_t& height) = 0;
    virtual double LevelDownsample(std::int32_t level) = 0;
    /// Null when the slide has no such property.
    virtual const char* PropertyValue(const char* name) = 0;
    /// Premultiplied ARGB pixels, transparent outside the slide.
    virtual void ReadRegion(std::uint32_t* target, std::int64_t x, std::int64_t y,
                            std::int32_t level, std::int64_t width, std::int64_t height) = 0;
};

} // namespace hx::slides

// What the module exports.

/// The vendor that OpenSlide names for the file, or null.
extern "C" const char* HxDetectSlideVendor(const char* path);

/// Null when OpenSlide cannot open the file. The caller owns the result.
extern "C" hx::slides::SlideHandle* HxOpenSlide(const char* path);
