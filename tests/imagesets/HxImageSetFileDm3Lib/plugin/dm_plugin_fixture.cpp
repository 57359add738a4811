#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"

#include "platform/automation/bstr.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/image_sets.h"

namespace hx::test {

api::ImageSetFile DmPluginTest::NewPlugin() const
{
    const auto plugin = api::ImageSetFile::Create(kDmPlugin);
    plugin.SetParent(engine);
    return plugin;
}

std::filesystem::path DmPluginTest::Write(const Bytes& bytes, const std::string& name)
{
    const std::filesystem::path path = folder / name;
    File(path, File::Mode::Create).Write(bytes);
    return path;
}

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

void DmPluginTest::Load(const api::ImageSetFile& plugin, const api::ImageSet& set, LONG flags)
{
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), flags);
}

std::vector<api::Image> DmPluginTest::ImagesOf(const api::ImageSet& set)
{
    std::vector<api::Image> images;
    for (LONG c = 0; c < set.Length(hxsdChannel); ++c)
        images.push_back(set.FrameSource(SetLocation({{hxsdChannel, c}})).Image());
    return images;
}

HRESULT DmPluginTest::CanOpen(const api::ImageSetFile& plugin, const std::filesystem::path& path,
                              bool& result)
{
    VARIANT_BOOL answer = VARIANT_TRUE;
    const HRESULT code = plugin.Raw()->CanOpen(Bstr(PathText(path)).Get(), &answer);
    result = answer == VARIANT_TRUE;
    return code;
}

} // namespace hx::test
