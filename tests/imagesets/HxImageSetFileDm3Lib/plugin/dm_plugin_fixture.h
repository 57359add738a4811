#pragma once

// A host and a DM plug-in object, with what its tests ask of both.

#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/base/byte_order.h"
#include "tests/support/host.h"

#include <filesystem>
#include <vector>

namespace hx::test {

inline constexpr std::u16string_view kDmPlugin = u"HxImageSetFileDm3Lib.HxImageSetFileDm3";

struct DmPluginTest : HostTest {
    api::ImageSetFile NewPlugin() const;
    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "grid.dm4");

    /// Every set that the Open adds, to a collection that lives as long as the test, since a
    /// collection that goes empties its sets.
    std::vector<api::ImageSet> Open(const api::ImageSetFile& plugin,
                                    const std::filesystem::path& path);
    static void Load(const api::ImageSetFile& plugin, const api::ImageSet& set, LONG flags);
    static std::vector<api::Image> ImagesOf(const api::ImageSet& set);
    /// CanOpen's failure, and its answer beside it.
    static HRESULT CanOpen(const api::ImageSetFile& plugin, const std::filesystem::path& path,
                           bool& result);

    ScratchFolder folder;
    std::vector<api::ImageSets> collections;
};

} // namespace hx::test
