// Measures how the red and green channels of an image go together. The image is made here: green
// follows red, so Pearson's coefficient is 1 and the regression line has the slope 0.5.

#include "interfaces/HxRegionLib/colocalization.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <iostream>

using namespace hx;

int main()
try {
    constexpr int kSide = 64;
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const api::Image image = engine.Images().Add(u"two dyes", kSide, kSide, 1, hxptRGB8);

    const api::ImageData pixels = image.CreateDataAccess();
    for (int y = 0; y < kSide; ++y) {
        auto* row = static_cast<BYTE*>(pixels.RowPointer(y, hxdaWrite));
        for (int x = 0; x < kSide; ++x) {
            row[3 * x] = 2 * (x + y);
            row[3 * x + 1] = x + y;
        }
    }
    pixels.Commit();

    const Variant regions = image.Get(u"RegionFeatures");
    const auto analysis = engine.MemberObject(regions, u"Colocalization").As<api::Colocalization>();
    Variant result;
    analysis.Compute(0, /*bWholeImageElsePerFeature=*/true, hxclStatsOnly, &result);

    const auto statistics = result.Elements<double>();
    std::cout << "Pearson " << statistics[hxclsiPearson] << ", slope " << statistics[hxclsi_lM]
              << '\n';
} catch (const Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
