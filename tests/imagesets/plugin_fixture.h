#pragma once

// A host and an image-set plug-in, with what the tests of every plug-in ask of both.

#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hx::test {

/// The plug-in's objects are made afresh by NewPlugin, with the engine as their parent; the files
/// of a test go in its folder.
class SetPluginTest : public HostTest {
protected:
    explicit SetPluginTest(std::u16string_view progId) : progId_(progId) {}

    api::ImageSetFile NewPlugin() const
    {
        const auto plugin = api::ImageSetFile::Create(progId_);
        plugin.SetParent(engine);
        return plugin;
    }

    /// A file of these bytes in the folder.
    std::filesystem::path WriteFile(const std::string& name, ByteSpan bytes) const
    {
        const std::filesystem::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    /// The set that the Open adds, the last of the engine's collection.
    api::ImageSet Open(const api::ImageSetFile& plugin, const std::filesystem::path& path) const
    {
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        return sets.Item(Variant(sets.Count() - 1));
    }

    static void Load(const api::ImageSetFile& plugin, const api::ImageSet& set, LONG flags)
    {
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), flags);
    }

    /// The image of each channel.
    static std::vector<api::Image> ImagesOf(const api::ImageSet& set)
    {
        std::vector<api::Image> images;
        for (LONG c = 0; c < set.Length(hxsdChannel); ++c)
            images.push_back(set.FrameSource(SetLocation({{hxsdChannel, c}})).Image());
        return images;
    }

    ScratchFolder folder;

private:
    std::u16string progId_;
};

} // namespace hx::test
