#pragma once

#include "HxRegionLib/profiles/lines/sampling.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"

namespace hx::region {

/// Reads the values of samples from one frame of an image.
class ProfileReader {
public:
    /// It touches no pixels yet. Throws kIllegalInterpretation or kFrameIndexTooBig.
    ProfileReader(api::Image image, hxColorClass interpretation, LONG frame);

    LONG Channels() const { return channels_; }

    /// Opens as much of the frame as points within these bounds need.
    void Open(const CHxRectF& bounds);

    /// The samples of one channel after those of the other.
    std::vector<double> Read(const SamplePositions& positions, bool calibrated) const;

private:
    void Interpret(hxColorClass wanted);

    api::Image image_;
    api::PixelType type_;
    LONG frame_;
    LONG channels_;
    bool readsLuminance_ = false;
    api::ImageData view_;
};

} // namespace hx::region
