#include "host/operators/neighborhoods.h"

#include <vector>

namespace hx::host {
namespace {

/// How far a knight's move reaches.
constexpr int kMargin = 2;

/// Gives the pixels above the threshold a value, and the others 0.
void MarkForeground(const Plane& source, double threshold, std::uint16_t value, const Plane& target)
{
    WithSampleType(source.format, [&]<class Sample>(Sample) {
        const int channels = source.format.channels;
        for (int y = 0; y < source.height; ++y) {
            const Sample* sample = source.Row<Sample>(y);
            std::uint16_t* const marks = target.Row<std::uint16_t>(y);
            for (int x = 0; x < source.width; ++x) {
                marks[x] = 0;
                for (int channel = 0; channel < channels; ++channel) {
                    if (*sample++ > threshold)
                        marks[x] = value;
                }
            }
        }
    });
}

/// Lowers each distance to what the pixels already visited offer. `kStep` is 1 to start at the top
/// left, and -1 at the bottom right. The plane has a margin around it. Returns whether any distance
/// was lowered.
template <int kStep>
bool Sweep(const Plane& distances, ChamferCosts costs)
{
    bool lowered = false;
    const std::ptrdiff_t rowStep = kStep * std::ptrdiff_t(distances.stride / sizeof(std::uint16_t));
    for (int row = 0; row < distances.height; ++row) {
        std::uint16_t* const pixels =
            distances.Row<std::uint16_t>(kStep > 0 ? row : distances.height - 1 - row);
        for (int column = 0; column < distances.width; ++column) {
            std::uint16_t* const here =
                pixels + (kStep > 0 ? column : distances.width - 1 - column);
            if (*here == 0)
                continue;
            const std::uint16_t* const back = here - rowStep;
            const std::uint16_t* const twoBack = back - rowStep;
            const int nearest = std::min<int>(
                {*here, std::min(here[-kStep], back[0]) + costs.straight,
                 std::min(back[-1], back[1]) + costs.diagonal,
                 std::min({back[-2], back[2], twoBack[-1], twoBack[1]}) + costs.knight});
            lowered |= nearest < *here;
            *here = static_cast<std::uint16_t>(nearest);
        }
    }
    return lowered;
}

/// The lesser of two samples, with NaN above every number, as in the median: a comparison alone
/// would give either by their order.
template <class Sample>
Sample Least(Sample a, Sample b)
{
    return b < a || a != a ? b : a;
}

template <class Sample>
Sample Least(Sample a, Sample b, Sample c)
{
    return Least(Least(a, b), c);
}

template <class Sample>
void ErodeSamples(const Plane& pixels)
{
    const std::size_t count = pixels.SamplesPerRow();
    const std::size_t step = pixels.format.channels;
    const std::vector<Sample> background(count);
    std::vector<Sample> above(count);
    // The least of each column of three, between a pixel of background on either side.
    std::vector<Sample> least(count + 2 * step);
    for (int y = 0; y < pixels.height; ++y) {
        Sample* const row = pixels.Row<Sample>(y);
        const Sample* const below =
            y + 1 < pixels.height ? pixels.Row<Sample>(y + 1) : background.data();
        for (std::size_t i = 0; i < count; ++i)
            least[i + step] = Least(above[i], row[i], below[i]);
        above.assign(row, row + count);
        for (std::size_t i = 0; i < count; ++i)
            row[i] = Least(least[i], least[i + step], least[i + 2 * step]);
    }
}

} // namespace

void MapChamferDistances(const Plane& source, double threshold, ChamferCosts costs,
                         std::uint16_t limit, bool outsideIsBackground, const Plane& distances)
{
    const Plane padded =
        Plane::Allocate(source.width + 2 * kMargin, source.height + 2 * kMargin, distances.format);
    if (!outsideIsBackground) {
        for (int y = 0; y < padded.height; ++y)
            std::fill_n(padded.Row<std::uint16_t>(y), padded.width, limit);
    }
    const Plane work =
        padded.Crop({kMargin, kMargin, source.width + kMargin - 1, source.height + kMargin - 1});
    MarkForeground(source, threshold, limit, work);
    // Two sweeps find the cheapest ways whose steps down and to the right all come first: any way
    // can be put in that order, and one that then leaves the image has reached the background
    // there. Where the outside counts as object a way must stay within, and a cheaper way that
    // turns back (two knight's moves that cost less than four straight steps, along an edge) takes
    // one more sweep for each turn, until one lowers nothing.
    Sweep<1>(work, costs);
    bool lowered = Sweep<-1>(work, costs);
    while (!outsideIsBackground && lowered)
        lowered = Sweep<1>(work, costs) && Sweep<-1>(work, costs);
    CopyPixels(work, distances);
}

void Erode(const Plane& pixels)
{
    WithSampleType(pixels.format, [&]<class Sample>(Sample) { ErodeSamples<Sample>(pixels); });
}

} // namespace hx::host
