// Reads a region of a whole-slide image at one of its reduced levels, reading only the tiles that
// the region meets, however large the slide. Give it a pyramidal TIFF file such as an Aperio slide.

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/safe_array.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>

using namespace hx;

/// ctest reports a run that ends so as skipped.
constexpr int kSkipped = 77;

int main(int argc, char** argv)
try {
    if (argc < 2 || !std::filesystem::exists(argv[1])) {
        std::cerr << "No slide to read.\n";
        return kSkipped;
    }
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto stream = engine.CreateObject(u"HxVLIFilesLib.HxStreamVLITIF").As<api::Stream>();
    stream.Open(Variant(std::filesystem::path(argv[1]).u16string()));
    const api::Image slide = stream.Read(hxicfHidden); // reads no pixel yet

    // Six numbers a level: the scale across and down, the width, the height, the tile size.
    const Variant levels = slide.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, {});
    const auto* numbers = static_cast<const double*>(levels.parray->pvData);
    const std::size_t count = ElementCount(levels.parray) / 6;
    const double scaleX = numbers[6 * (count - 1)], scaleY = numbers[6 * (count - 1) + 1];

    // 256 x 256 pixels of the coarsest level, from its top left. The area is given in full-size
    // pixels: those at the centres of the level's first and last pixels, as the storage maps them.
    const auto centre = [](LONG pixel, double scale) {
        return static_cast<LONG>(std::floor(pixel * scale + 0.5) + std::floor((scale - 1) / 2));
    };
    const std::array<LONG, 4> area = {centre(0, scaleX), centre(0, scaleY), centre(255, scaleX),
                                      centre(255, scaleY)};
    const std::array<double, 2> ratio = {scaleX, scaleY};
    const api::ImageData region = slide.As<api::ImageEx>().CreateScaledDataAccess(
        Variant::Missing(), -1, 0, Variant(SafeArray::From(area)), Variant(SafeArray::From(ratio)),
        0, hxvfReadOnly);
    std::cout << slide.Width() << " x " << slide.Height() << " pixels in " << count << " levels; "
              << region.Width() << " x " << region.Height() << " of level " << count - 1
              << " read\n";
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
