#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"

namespace hx::test {

std::vector<api::ImageSet> DmPluginTest::Open(const api::ImageSetFile& plugin,
                                              const std::filesystem::path& path)
{
    // A collection of the test's own, since the plug-in's would be the engine's for every file.
    auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
    plugin.Open(PathText(path), sets);
    collections.push_back(sets);
    std::vector<api::ImageSet> all;
    for (LONG i = 0; i < sets.Count(); ++i)
        all.push_back(sets.Item(Variant(i)));
    return all;
}

} // namespace hx::test
