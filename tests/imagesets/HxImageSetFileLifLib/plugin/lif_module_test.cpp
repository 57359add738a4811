#include "common/registration/operator_member.h"
#include "interfaces/HxImageSetFileLifLib/library.h"
#include "interfaces/HxImageSetFileLifLib/lif.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/com/shared_library.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
#include "platform/typelib/library_view.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"

namespace hx::test {
namespace {

const typelib::LibraryView& LifLibrary()
{
    return typelib::OpenRegisteredLibrary(LIBID_HxImageSetFileLifLib);
}

TEST(LifModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    const std::u16string clsid = HXU::GuidText(CLSID_HxImageSetFileLif);
    const auto root = Registry::System().Root();
    EXPECT_EQ(root->ValueAt(u"AppID\\" + clsid), u"HxImageSetFileLifLib");
    EXPECT_EQ(root->ValueAt(u"AppID\\HxImageSetFileLifLib.DLL", u"AppID"), clsid);
    EXPECT_EQ(root->ValueAt(u"HxImageSetFileLifLib.HxImageSetFileLif\\CurVer"),
              u"HxImageSetFileLifLib.HxImageSetFileLif.1");
    EXPECT_EQ(root->ValueAt(u"CLSID\\" + clsid + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_TRUE(LifLibrary().Model().types.size() >= 2);
}

struct LifModuleUse : HostTest {
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

    const SharedLibrary server_{LifLibrary().File().parent_path() / "HxImageSetFileLifLib.so"};
    ScratchFolder folder;
};

TEST_F(LifModuleUse, StaysLoadedWhileAStorageLives)
{
    const std::filesystem::path path = folder / "cells.lif";
    File(path, File::Mode::Create).Write(LifBytes({.elements = {LifStack("a", "M", 4, 3, 1, 2)}}));
    api::Image image;
    {
        const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileLifLib.HxImageSetFileLif");
        plugin.SetParent(engine);
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(LONG{0}));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
        image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
        sets.Remove(Variant(LONG{0}));
    }
    EXPECT_FALSE(CanUnload());
    image = nullptr;
    EXPECT_TRUE(CanUnload());
}

} // namespace
} // namespace hx::test
