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

/// How a set is loaded to be read as the host reads it: images hidden, frames read on demand.
constexpr LONG kHiddenOnDemand = hxicfFramesOnDemand | hxicfHidden;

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

/// The last set of a file, opened and loaded through a plug-in, which the collection keeps until
/// Remove. The engine must outlive it.
class LoadedSet {
public:
    LoadedSet(const api::Engine& engine, std::u16string_view progId,
              const std::filesystem::path& path, LONG flags)
        : plugin_(api::ImageSetFile::Create(progId))
    {
        plugin_.SetParent(engine);
        plugin_.Open(PathText(path), sets_);
        set_ = sets_.Item(Variant(sets_.Count() - 1));
        plugin_.LoadImageSet(Variant(set_.Raw()), flags);
    }

    LONG ChannelCount() const { return set_.Length(hxsdChannel); }

    /// The image that shows one channel of the set.
    api::Image ChannelImage(LONG channel) const
    {
        const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
        location.SetIndex(hxsdChannel, channel);
        return set_.FrameSource(location).Image();
    }

    /// Lets the set go.
    void Remove() { sets_.Remove(Variant(set_.Raw())); }

private:
    api::ImageSetFile plugin_;
    api::ImageSets sets_;
    api::ImageSet set_;
};

/// Opens the file's set through the plug-in, loads it, reads every frame of every image and lets
/// the set go.
inline void LoadSetThroughPlugin(std::u16string_view progId, const std::filesystem::path& path,
                                 LONG flags)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    LoadedSet loaded(engine, progId, path, flags);
    for (LONG c = 0; c < loaded.ChannelCount(); ++c) {
        const api::Image image = loaded.ChannelImage(c);
        for (LONG f = 0; f < image.FrameCount(); ++f)
            benchmark::DoNotOptimize(
                image.CreateDataAccess(Variant(), hxiiAllChannels, f).RowPointer(0, hxdaRead));
    }
    loaded.Remove();
}

} // namespace hx::bench
