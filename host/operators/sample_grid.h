#pragma once

// Moving samples between the pixels of an image and grids of numbers that operators compute on.

#include "host/images/pixels/pixel_memory.h"
#include "host/images/pixels/plane.h"
#include "host/operators/image_kernels.h"
#include "interfaces/host/image_data.h"

#include <cmath>
#include <memory>
#include <span>

namespace hx::host {

/// A grid that owns its samples, which start at 0. It takes memory as frames do, which saves
/// the kernel from mapping fresh pages for every filter.
template <class T>
class OwnedGrid {
public:
    OwnedGrid(int width, int height)
        : memory_(
              AllocatePixels(AffordableSize({std::size_t(width), std::size_t(height), sizeof(T)}))),
          grid_{reinterpret_cast<T*>(memory_.get()), width, height, width}
    {
    }

    const Grid<T>& operator*() const { return grid_; }
    const Grid<T>* operator->() const { return &grid_; }
    std::span<T> Values() const { return {grid_.data, std::size_t(grid_.width) * grid_.height}; }

private:
    PixelMemory memory_;
    Grid<T> grid_;
};

/// How a computed value is kept: floats as the nearest they can hold, integers rounded half to
/// even and held within their limits (NaN 0).
template <class Sample>
Sample StoredSample(double value, double greatest)
{
    if constexpr (std::is_floating_point_v<Sample>) {
        return static_cast<Sample>(value);
    } else {
        // Adding 1.5 * 2^52 leaves no bits for a fraction, so the sum is rounded half to even;
        // unlike nearbyint this is one instruction, and the loops around it can be vectorised.
        constexpr double kRounder = 6755399441055744.0;
        const double held = std::min(value > 0 ? value : 0.0, greatest);
        return static_cast<Sample>((held + kRounder) - kRounder);
    }
}

/// The pixels of a view, straight from its rows. Writing marks every row as changed.
Plane PlaneOf(const api::ImageData& view, hxDataAccess access);

/// One channel of the pixels, as float or double numbers.
template <class T>
void ReadChannel(const Plane& pixels, int channel, const Grid<T>& values);
/// Stores the numbers into one channel, as StoredSample() keeps them.
template <class T>
void StoreChannel(const Grid<const T>& values, const Plane& pixels, int channel);

} // namespace hx::host
