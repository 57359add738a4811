#pragma once

#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"

#include <benchmark/benchmark.h>

namespace hx::bench {

/// Opens the file through the plug-in, which describes its sets, and lets them go.
inline void OpenSetsThroughPlugin(std::u16string_view progId, const std::filesystem::path& path)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(progId);
    plugin.SetParent(engine);
    auto sets =
        api::ImageSets(engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>());
    plugin.Open(PathText(path), sets);
    while (sets.Count() > 0)
        sets.Remove(Variant(LONG{0}));
}

/// Opens the file's set through the plug-in, loads it, reads every frame of every image and lets
/// the set go.
inline void LoadSetThroughPlugin(std::u16string_view progId, const std::filesystem::path& path,
                                 LONG flags)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(progId);
    plugin.SetParent(engine);
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), flags);
    for (LONG c = 0; c < set.Length(hxsdChannel); ++c) {
        const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
        location.SetIndex(hxsdChannel, c);
        const api::Image image = set.FrameSource(location).Image();
        for (LONG f = 0; f < image.FrameCount(); ++f)
            benchmark::DoNotOptimize(
                image.CreateDataAccess(Variant(), hxiiAllChannels, f).RowPointer(0, hxdaRead));
    }
    sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
}

} // namespace hx::bench
