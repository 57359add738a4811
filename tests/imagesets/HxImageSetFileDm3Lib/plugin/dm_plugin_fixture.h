#pragma once

// A host and a DM plug-in object, with what its tests ask of both.

#include "platform/base/byte_order.h"
#include "tests/imagesets/plugin_fixture.h"

#include <filesystem>
#include <vector>

namespace hx::test {

inline constexpr std::u16string_view kDmPlugin = u"HxImageSetFileDm3Lib.HxImageSetFileDm3";

struct DmPluginTest : SetPluginTest {
    DmPluginTest() : SetPluginTest(kDmPlugin) {}

    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "grid.dm4") const
    {
        return WriteFile(name, bytes);
    }

    /// Every set that the Open adds, to a collection that lives as long as the test, since a
    /// collection that goes empties its sets.
    std::vector<api::ImageSet> Open(const api::ImageSetFile& plugin,
                                    const std::filesystem::path& path);

    std::vector<api::ImageSets> collections;
};

} // namespace hx::test
