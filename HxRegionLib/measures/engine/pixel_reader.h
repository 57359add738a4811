#pragma once

// The values of an image along runs, whatever the type of its pixels.

#include "HxRegionLib/geometry/runs.h"

namespace hx::region {

enum class SampleType { UInt8, UInt16, UInt32, Float, Double };

/// A rectangle of an image in memory, with the channels of a pixel adjacent.
struct ImageArea {
    /// In the image's coordinates.
    CHxRect bounds;
    const std::byte* topLeft = nullptr;
    std::ptrdiff_t stride = 0;
    SampleType type = SampleType::UInt8;
    int32_t channels = 1;

    /// The samples of a run that lies within the bounds.
    template <class Sample>
    std::span<const Sample> Samples(Run run, int32_t y) const
    {
        const auto* row = reinterpret_cast<const Sample*>(topLeft + (y - bounds.top) * stride);
        return {row + size_t(run.x0 - bounds.left) * channels, size_t(run.Length()) * channels};
    }

    /// Calls `visit(run, y)` for the parts of the region's runs that lie within the bounds.
    template <class Visitor>
    void ForEachRunOf(const RunRows& region, Visitor visit) const
    {
        region.ForEachRun(bounds, [&](Run run, int32_t y) {
            visit(run.ClippedTo({bounds.left, bounds.right}), y);
        });
    }
};

/// The numbers of an intensity calibration. By default there is none.
class IntensityTable {
public:
    IntensityTable() = default;
    /// Values at even steps of the raw range. Fewer than two, or an empty range, are E_INVALIDARG.
    IntensityTable(std::vector<double> values, double rawMin, double rawMax);

    bool operator==(const IntensityTable&) const = default;
    bool IsIdentity() const { return values_.empty(); }

    /// Interpolates linearly; beyond the raw range, the value at its end.
    double Convert(double raw) const;
    void Convert(std::span<double> samples) const;

private:
    std::vector<double> values_;
    double rawMin_ = 0;
    double rawMax_ = 0;
    double stepsPerLevel_ = 0;
};

/// Replaces the samples of each pixel by their mean, which is the pixel's value.
std::span<double> AverageChannels(std::span<double> samples, int32_t channels);

/// What it gives is valid until its next call.
class PixelReader {
public:
    /// The table must outlive the reader.
    PixelReader(const ImageArea& area, const IntensityTable& table) : area_(area), table_(table) {}

    const ImageArea& Area() const { return area_; }
    const IntensityTable& Table() const { return table_; }

    /// The run lies within the area.
    std::span<double> RawSamples(Run run, int32_t y);
    std::span<const double> RawChannel(Run run, int32_t y, int32_t channel);
    /// One calibrated value for each pixel.
    std::span<const double> Values(Run run, int32_t y);

private:
    ImageArea area_;
    const IntensityTable& table_;
    std::vector<double> buffer_;
};

} // namespace hx::region
