#pragma once

#include "HxStreamLib/core/frame_labels.h"
#include "platform/base/byte_order.h"

namespace hx::stream {

/// A dimension of a Leica series.
struct LeiDimension {
    enum Id : std::uint32_t { kX = 'x', kY = 'y', kZ = 'z', kTime = 't', kChannel = 0x0068'0063 };

    std::uint32_t id = 0;
    std::int32_t size = 0;
    /// Of the whole dimension.
    double length = 0;
    double origin = 0;
    /// The length of a spatial dimension counts only if it has one.
    std::optional<std::u16string> unit;

    double Step() const { return size > 0 ? length / size : 0; }
};

/// The first series of a Leica description file.
struct LeiSeries {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t samplesPerPixel = 0;
    /// A TIFF file for each plane.
    std::vector<std::u16string> fileNames;

    /// The first two lie in the plane. Of the others, the first varies fastest.
    std::vector<LeiDimension> dimensions;
    std::u16string description;

    std::vector<std::u16string> channelNames;
    std::vector<double> emissionWavelengths;
    std::vector<double> excitationWavelengths;
    /// Nothing for a stamp that is no date.
    std::vector<std::optional<DATE>> timeStamps;

    /// One of size 0 if the series has none.
    LeiDimension Along(LeiDimension::Id id) const;

    /// `zFactor` turns the lengths of the file into the unit of the Z positions.
    FrameLabels LabelsOf(std::int32_t plane, float zFactor) const;
};

LeiSeries ParseLeiSeries(ByteSpan file);

} // namespace hx::stream
