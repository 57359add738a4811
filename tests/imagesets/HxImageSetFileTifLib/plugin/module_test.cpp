/*
 * Checks how the plug-in's library is registered and when it may be unloaded. One test compares
 * the registry's class, program and application entries with the library's identifiers. The other
 * drops its references one by one and asks the library after each whether it can go. Both find the
 * library through its registered type library, so it has to be registered before they run.
 */
#include "common/registration/operator_member.h"
#include "interfaces/HxImageSetFileTifLib/image_set_file_tif.h"
#include "interfaces/HxImageSetFileTifLib/library.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"
#include "platform/com/shared_library.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
#include "platform/typelib/library_view.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"

namespace hx::test {
namespace {

const typelib::LibraryView& TifLibrary()
{
    return typelib::OpenRegisteredLibrary(LIBID_HxImageSetFileTifLib);
}

TEST(TifModuleTest, RegistersItsClassUnderBothNamesAndItsApplication)
{
    const std::u16string clsid = HXU::GuidText(CLSID_HxImageSetFileTif);
    EXPECT_EQ(clsid, u"{EC22F1A2-89AC-42C0-A802-7318F54E27DA}");
    const auto root = Registry::System().Root();
    constexpr std::u16string_view kAppId = u"{34A47D52-031B-4EDF-BE30-CCEF115B003C}";
    EXPECT_EQ(root->ValueAt(u"AppID\\" + std::u16string(kAppId)), u"HxImageSetFileTifLib");
    EXPECT_EQ(root->ValueAt(u"AppID\\HxImageSetFileTifLib.dll", u"AppID"), kAppId);
    EXPECT_EQ(root->ValueAt(u"HxImageSetFileTifLib.HxImageSetFileTif\\CLSID"), clsid);
    EXPECT_EQ(root->ValueAt(u"HxImageSetFileTifLib.HxImageSetFileTif.1\\CLSID"), clsid);
    EXPECT_EQ(root->ValueAt(u"CLSID\\" + clsid + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_EQ(HXU::GuidText(LIBID_HxImageSetFileTifLib), u"{021FD0A6-E50A-4BC7-8B4B-F02D80E414AB}");
    EXPECT_EQ(TifLibrary().Model().types.size(), 1u);
}

struct TifModuleUse : TifSetTest {
    // Asks the library through its exported function, as COM does before it unloads a server.
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

    // Expects the server beside the type library's file.
    const SharedLibrary server_{TifLibrary().File().parent_path() / "HxImageSetFileTifLib.so"};
};

TEST_F(TifModuleUse, StaysLoadedWhileThePluginOrAStorageLives)
{
    WritePlaneFile(folder / "set.tif", ThreeChannelSet().Pages());
    // Declared outside the block so that it outlives the set and the list it comes from.
    api::Image image;
    {
        const api::ImageSets sets = Open(folder / "set.tif");
        const api::ImageSet set = sets.Item(Variant(LONG{0}));
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
        sets.Remove(Variant(LONG{0}));
    }
    EXPECT_FALSE(CanUnload());
    // The image still reads its frames through the plug-in's storage, so letting go of the plug-in
    // alone is not enough.
    plugin = nullptr;
    EXPECT_FALSE(CanUnload());
    image = nullptr;
    EXPECT_TRUE(CanUnload());
}

} // namespace
} // namespace hx::test
