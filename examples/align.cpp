// Finds how far the second frame of an image is shifted from the first, and makes the image in
// which both frames lie on top of each other. The frames are made here: the second shows the
// first moved 7 pixels left and 3 down.

#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/HxRecordLib/records.types.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "platform/text/encoding.h"

#include <cstdint>
#include <iostream>

using namespace hx;

/// A pattern of the place alone, so that a moved frame is the same pattern at moved places.
BYTE PatternAt(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return BYTE(h >> 24);
}

int main()
try {
    constexpr int kSide = 128;
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const api::Image image = engine.Images().Add(u"drift.tif", kSide, kSide, 2, hxptGray8);
    for (int frame = 0; frame < 2; ++frame) {
        const api::ImageData pixels = image.CreateDataAccess(Variant::Missing(), -1, frame);
        for (int y = 0; y < kSide; ++y) {
            auto* row = static_cast<BYTE*>(pixels.RowPointer(y, hxdaWrite));
            for (int x = 0; x < kSide; ++x)
                row[x] = frame == 0 ? PatternAt(x, y) : PatternAt(x + 7, y - 3);
        }
        pixels.Commit();
    }

    const auto alignment = engine.MemberObject(image, u"Alignment").As<api::Alignment>();
    alignment.SetSourceForAlignment(); // the image's own frames
    alignment.AlignMethodFFT().SetDoRotation(false);
    alignment.AlignMethodFFT().SetDoScaling(false);
    alignment.CalculateAlignment();

    // An array of one record for each frame: its transform from the frame before it.
    const Variant records = alignment.GetAlignTransforms();
    const auto* transforms = static_cast<const AFFINE_TRANSFORM*>(records.parray->pvData);
    const api::Image aligned = alignment.CreateAlignedImage();
    std::cout << "Frame 1 moved by " << transforms[1].dx << ", " << transforms[1].dy << " into "
              << ToUtf8(aligned.Name()) << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
