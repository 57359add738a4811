#pragma once

#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"

#include <string_view>

namespace hx::stream {

struct StreamState;

/// The calibrations that a format finds in its file, and that Read hands to the image.
class StreamCalibrations {
public:
    explicit StreamCalibrations(const StreamState& stream) : stream_(stream) {}

    /// The calibration, which is made on first use and named after the file. Null if the stream's
    /// flags refuse it or there is no host.
    api::SpatialCalib GetSpatialCalibration();
    api::IntensityCalib GetIntensityCalibration();

    /// Null unless one has been made.
    const api::SpatialCalib& Spatial() const { return spatial_; }
    const api::IntensityCalib& Intensity() const { return intensity_; }

    /// All that most formats need. A size that is 0 or not finite gives no calibration.
    void SetPixelSize(double x, double y, hxLengthUnit unit);
    void SetPixelSize(double x, double y, std::u16string_view unit);

    /// Sets the unit of the spatial calibration. A text that is no known unit becomes the name of
    /// a custom one, and gives false.
    bool ParseLengthUnit(std::u16string_view text);

    /// How many of the spatial calibration's units make a metre; 0 if that is unknown.
    double UnitsPerMeter() const;

    /// Gives the calibrations to the image, each exchanged for an equal one if the host has one.
    /// Formats never get that one, since other images use it.
    void ApplyTo(const api::Image& image) const;

    /// Gives the image the intensity calibration of raised signed samples of `bits` bits, unless
    /// the file has given one of its own. The stream keeps none, so no later read changes it.
    void ApplySignedTo(const api::Image& image, int bits) const;

    /// For a calibration that was made but could not be filled in.
    void DropSpatial() { spatial_ = nullptr; }
    void DropIntensity() { intensity_ = nullptr; }

    void Clear();

private:
    api::Calibration Create(std::u16string_view progId) const;
    bool SetScales(double x, double y);

    const StreamState& stream_;
    api::SpatialCalib spatial_;
    api::IntensityCalib intensity_;
};

} // namespace hx::stream
