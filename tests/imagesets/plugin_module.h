#pragma once

// What every image-set library must show of its registration and its lifetime.

#include "common/registration/operator_member.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/com/shared_library.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"
#include "tests/support/image_sets.h"

#include <gtest/gtest.h>

namespace hx::test {

/// The class, its programmatic identifiers and its application identifier, which is the class's
/// own and leads from the library's module.
inline void ExpectRegisteredPlugin(REFCLSID clsid, std::u16string_view library,
                                   std::u16string_view progId)
{
    const std::u16string id = HXU::GuidText(clsid);
    const std::u16string name(library);
    const auto root = Registry::System().Root();
    EXPECT_EQ(root->ValueAt(u"AppID\\" + id), name);
    EXPECT_EQ(root->ValueAt(u"AppID\\" + name + u".DLL", u"AppID"), id);
    EXPECT_EQ(root->ValueAt(std::u16string(progId) + u"\\CurVer"), std::u16string(progId) + u".1");
    EXPECT_EQ(root->ValueAt(u"CLSID\\" + id + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
}

/// The library stays loaded while the storage of an image that it made lives, after its object and
/// the set are gone.
inline void ExpectLoadedWhileAStorageLives(const api::Engine& engine, REFGUID typeLibrary,
                                           std::u16string_view progId,
                                           const std::filesystem::path& file)
{
    const std::filesystem::path folder =
        typelib::OpenRegisteredLibrary(typeLibrary).File().parent_path();
    const std::u16string library(progId.substr(0, progId.find(u'.')));
    const SharedLibrary server(folder / (ToUtf8(library) + ".so"));
    const auto canUnload = [&] { return server.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; };
    api::Image image;
    {
        const auto plugin = api::ImageSetFile::Create(progId);
        plugin.SetParent(engine);
        api::ImageSets sets;
        plugin.Open(PathText(file), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
        image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
        sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
    }
    EXPECT_FALSE(canUnload());
    image = nullptr;
    EXPECT_TRUE(canUnload());
}

} // namespace hx::test
