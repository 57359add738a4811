/*
 * Turns text pictures into mask objects and back, makes repeatable random pictures, and labels a
 * stack by a plain flood fill that shares no code with the masks. A mask is given no picture size,
 * so the way back has to be told the width and height.
 */
#include "tests/HxRegionLib/segmentation/masks.h"

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask_ops.h"
#include "tests/support/host.h"

#include <random>

namespace hx::test {

api::BitMask MaskOf(const Picture& picture, bool connect8)
{
    std::vector<LONG> counts;
    std::vector<LONG> ends;
    for (const std::string& row : picture) {
        // A row without pixels still adds a count of 0, which keeps the rows below it in place.
        // Each pixel is a segment that starts and ends at itself: "#.#" gives the count 2 and the
        // ends 0, 0, 2, 2.
        counts.push_back(LONG(std::ranges::count(row, '#')));
        for (LONG x = 0; x < std::ssize(row); ++x) {
            if (row[x] == '#')
                ends.insert(ends.end(), {x, x});
        }
    }
    const auto mask = HostEngine().CreateObject(u"HxBitMask").As<api::BitMask>();
    mask.SetFromSegments(HXU::MakeArray(counts), HXU::MakeArray(ends), 0, connect8);
    return mask;
}

Picture PictureOf(const api::BitMask& mask, int width, int height)
{
    const auto ops = mask.As<api::BitMaskOps>();
    Picture picture(height, std::string(width, '.'));
    for (int y = 0; y < height; ++y) {
        // A hit gives the index of a region, from 0; a negative result is background.
        for (int x = 0; x < width; ++x)
            picture[y][x] = ops.HitTestPoint(x, y) >= 0 ? '#' : '.';
    }
    return picture;
}

Picture RandomPicture(int width, int height, double density, unsigned seed)
{
    std::mt19937 random(seed);
    Picture picture(height, std::string(width, '.'));
    // The raw generator output is fixed by the standard, unlike that of the library's
    // distributions, so a seed gives the same picture everywhere.
    for (std::string& row : picture)
        std::ranges::generate(row, [&] { return random() < density * random.max() ? '#' : '.'; });
    return picture;
}

std::vector<double> FloodLabels(const std::vector<Picture>& stack, bool corners)
{
    // The stack must not be empty, and its pictures must all have the size of the first.
    const int depth = int(stack.size());
    const int height = int(stack[0].size());
    const int width = int(stack[0][0].size());
    std::vector<double> labels(depth * height * width);
    int count = 0;

    std::vector<std::array<int, 3>> pending;
    const auto visit = [&](int x, int y, int z, int label) {
        if (x < 0 || x >= width || y < 0 || y >= height || z < 0 || z >= depth)
            return;
        double& slot = labels[(z * height + y) * width + x];
        if (stack[z][y][x] == '#' && slot == 0) {
            // Labelled when pushed, not when popped, so no pixel is pending twice.
            slot = label;
            pending.push_back({x, y, z});
        }
    };

    for (int i = 0; i < std::ssize(labels); ++i) {
        visit(i % width, i / width % height, i / width / height, count + 1);
        // Something is pending only if the visit found an object pixel without a label, and that
        // starts a new one.
        count += !pending.empty();
        while (!pending.empty()) {
            const auto [x, y, z] = pending.back();
            pending.pop_back();
            for (int n = 0; n < 27; ++n) {
                // The 27 values of n cover the steps -1, 0 and 1 on each axis: 14 is (1, 0, 0),
                // and 13 is the pixel itself, which visit ignores as already labelled.
                const int dx = n % 3 - 1, dy = n / 3 % 3 - 1, dz = n / 9 - 1;
                if (corners || std::abs(dx) + std::abs(dy) + std::abs(dz) == 1)
                    visit(x + dx, y + dy, z + dz, count);
            }
        }
    }
    return labels;
}

std::vector<LONG> Longs(const VARIANT& array)
{
    return HXU::ToVector<LONG>(array);
}

} // namespace hx::test
