// Stitches six overlapping tiles into one image and says where each lies. The tiles are cut here
// from one picture, 48 pixels apart across and 50 down, so the mosaic is that picture again.

#include "interfaces/HxAlignLib/tiling.h"
#include "interfaces/HxRecordLib/records.types.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstdint>
#include <iostream>

using namespace hx;

/// A pattern of the place alone, so that overlapping tiles agree where they overlap.
BYTE PatternAt(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return BYTE(h >> 24);
}

int main()
try {
    constexpr int kSide = 64, kStepX = 48, kStepY = 50, kColumns = 3, kRows = 2;
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // One frame a tile, row by row from the top left.
    const api::Image tiles =
        engine.Images().Add(u"tiles", kSide, kSide, kColumns * kRows, hxptGray8);
    for (int tile = 0; tile < kColumns * kRows; ++tile) {
        const int left = kStepX * (tile % kColumns), top = kStepY * (tile / kColumns);
        const api::ImageData pixels = tiles.CreateDataAccess(Variant::Missing(), -1, tile);
        for (int y = 0; y < kSide; ++y) {
            auto* row = static_cast<BYTE*>(pixels.RowPointer(y, hxdaWrite));
            for (int x = 0; x < kSide; ++x)
                row[x] = PatternAt(left + x, top + y);
        }
        pixels.Commit();
    }

    const auto tiling = engine.MemberObject(tiles, u"Tiling").As<api::Tiling>();
    tiling.SetSourceForTiling(); // the image's own frames
    tiling.SetTilingLayout(kColumns, kRows);
    tiling.TilingMethodFFT().SetOverlapX(16); // the overlaps expected, in pixels
    tiling.TilingMethodFFT().SetOverlapY(14);
    tiling.CalculateTiling();
    const api::Image mosaic = tiling.CreateTiledImage();

    // A point record for each tile: its top-left corner in the mosaic.
    const Variant records = tiling.GetTilingOffsets();
    const auto* corners = static_cast<const LONGPOINT*>(records.parray->pvData);
    std::cout << mosaic.Width() << " x " << mosaic.Height() << " pixels; tile 5 at " << corners[5].x
              << ", " << corners[5].y << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
