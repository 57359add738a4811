/*
 * Wraps the pixels of a view in a Plane and copies one channel at a time between a Plane and a
 * grid of floats or doubles. WithSampleType() settles the stored type once, outside the loops.
 * Reading merely converts, while storing goes through StoredSample().
 */
#include "host/operators/sample_grid.h"

#include "host/images/image_data.h"

namespace hx::host {

Plane PlaneOf(const api::ImageData& view, hxDataAccess access)
{
    const LONG height = view.Height();
    auto* const first = static_cast<std::byte*>(view.RowPointer(0, access));
    if (access == hxdaWrite)
        PrepareRowsToWrite(view);
    const api::PixelType type = view.PixelType();
    const PixelFormat format = {type.SampleClass(), type.ColorClass(), type.BitsPerChannel(),
                                type.Channels()};
    return {PixelMemory(PixelMemory(), first), view.Width(), height, std::size_t(view.RowStride()),
            format};
}

template <class T>
void ReadChannel(const Plane& pixels, int channel, const Grid<T>& values)
{
    // Channels lie side by side within a pixel: of three channels, channel 1 of pixel 2 is sample
    // 2 * 3 + 1 = 7 of the row.
    const int step = pixels.format.channels;
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        for (int y = 0; y < pixels.height; ++y) {
            const Sample* row = pixels.Row<Sample>(y) + channel;
            T* out = values.Row(y);
            for (int x = 0; x < pixels.width; ++x)
                out[x] = T(row[x * step]);
        }
    });
}

template <class T>
void StoreChannel(const Grid<const T>& values, const Plane& pixels, int channel)
{
    const int step = pixels.format.channels;
    // With a limit of 255, an integer channel keeps 300 as 255, -3 as 0 and 2.5 as 2; float
    // samples ignore the limit.
    const double greatest = pixels.format.Limits().high;
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        for (int y = 0; y < pixels.height; ++y) {
            Sample* row = pixels.Row<Sample>(y) + channel;
            const T* in = values.Row(y);
            for (int x = 0; x < pixels.width; ++x)
                row[x * step] = StoredSample<Sample>(in[x], greatest);
        }
    });
}

// The templates are defined in this source alone, so another T needs its own lines here to link.
template void ReadChannel(const Plane&, int, const Grid<float>&);
template void ReadChannel(const Plane&, int, const Grid<double>&);
template void StoreChannel(const Grid<const float>&, const Plane&, int);
template void StoreChannel(const Grid<const double>&, const Plane&, int);

} // namespace hx::host
