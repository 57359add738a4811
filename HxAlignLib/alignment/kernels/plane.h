#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hx::align {

/// One frame's samples as a table of row addresses: a window or an AOI of a larger image is not
/// one block, so each row is found on its own.
template <class Sample>
class Plane {
public:
    Plane() = default;
    Plane(std::vector<Sample*> rows, int width, int samplesPerPixel = 1)
        : rows_(std::move(rows)), width_(width), samples_(samplesPerPixel)
    {
    }

    /// A plane over one block whose rows lie `stride` samples apart.
    static Plane Block(Sample* first, int width, int height, std::ptrdiff_t stride,
                       int samplesPerPixel = 1)
    {
        std::vector<Sample*> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[std::size_t(y)] = first + y * stride;
        return Plane(std::move(rows), width, samplesPerPixel);
    }

    int Width() const { return width_; }
    int Height() const { return int(rows_.size()); }
    int SamplesPerPixel() const { return samples_; }
    Sample* Row(int y) const { return rows_[std::size_t(y)]; }
    const std::vector<Sample*>& Rows() const { return rows_; }
    Sample& At(int x, int y) const { return rows_[std::size_t(y)][std::size_t(x) * samples_]; }

private:
    std::vector<Sample*> rows_;
    int width_ = 0;
    int samples_ = 1;
};

using FloatPlane = Plane<float>;
using ConstFloatPlane = Plane<const float>;

/// A plane that owns its samples, for windows and tests.
class FloatImage {
public:
    FloatImage(int width, int height, float value = 0.0f)
        : width_(width), height_(height), samples_(std::size_t(width) * std::size_t(height), value)
    {
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    float& At(int x, int y)
    {
        return samples_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }
    float At(int x, int y) const
    {
        return samples_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }
    std::vector<float>& Samples() { return samples_; }
    const std::vector<float>& Samples() const { return samples_; }
    FloatPlane View() { return FloatPlane::Block(samples_.data(), width_, height_, width_); }
    ConstFloatPlane View() const
    {
        return ConstFloatPlane::Block(samples_.data(), width_, height_, width_);
    }

private:
    int width_;
    int height_;
    std::vector<float> samples_;
};

} // namespace hx::align
