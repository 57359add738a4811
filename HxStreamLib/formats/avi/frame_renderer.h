#pragma once

#include "interfaces/host/engine.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/image.h"

namespace hx::stream {

/// Turns the frames of an image into 8-bit pictures of what its viewer shows, as its attributes
/// "DisplayLUT", "AlwaysAutoScale" and "AutoScaleClipping" describe that.
class FrameRenderer {
public:
    /// Whether the samples of the image are not what is shown, or are too deep for a movie.
    static bool IsNeededFor(const api::Image& image);

    /// Throws if there is a list of tables, but not one for each frame.
    FrameRenderer(api::Engine engine, api::Image image);
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;
    ~FrameRenderer();

    /// A new image of one frame.
    api::Image Render(LONG frame);

private:
    void TakeTables(const Variant& attribute);
    void SpanValueRangeOverAllFrames();
    Variant RangeOf(LONG frame) const;
    const Variant& FirstRange();
    api::Image Scaled(LONG frame, hxPixelTypeCode type, const Variant& from,
                      const Variant& to = Variant::Missing()) const;
    api::Image Displayed(const api::Image& image, const Variant& table) const;

    const api::Engine engine_;
    const api::Image image_;
    /// The host's operators look at the current frame, so it is put back at the end.
    const LONG usersFrame_;
    const bool scalesEachFrame_;
    const bool clips_;
    api::Histogram histogram_;

    /// At most one of these two is not empty.
    Variant table_;
    std::vector<Variant> frameTables_;
    Variant firstRange_;
};

} // namespace hx::stream
