#include "common/registration/operator_member.h"
#include "interfaces/HxImageSetFileDvLib/dv.h"
#include "interfaces/HxImageSetFileDvLib/library.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/com/shared_library.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
#include "platform/typelib/library_view.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"

namespace hx::test {
namespace {

const typelib::LibraryView& DvLibrary()
{
    return typelib::OpenRegisteredLibrary(LIBID_HxImageSetFileDvLib);
}

TEST(DvModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    const std::u16string clsid = HXU::GuidText(CLSID_HxImageSetFileDv);
    const auto root = Registry::System().Root();
    EXPECT_EQ(root->ValueAt(u"AppID\\" + clsid), u"HxImageSetFileDvLib");
    EXPECT_EQ(root->ValueAt(u"AppID\\HxImageSetFileDvLib.DLL", u"AppID"), clsid);
    EXPECT_EQ(root->ValueAt(u"HxImageSetFileDvLib.HxImageSetFileDv\\CurVer"),
              u"HxImageSetFileDvLib.HxImageSetFileDv.1");
    EXPECT_EQ(root->ValueAt(u"CLSID\\" + clsid + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_TRUE(DvLibrary().Model().types.size() >= 2);
}

struct DvModuleUse : HostTest {
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

    const SharedLibrary server_{DvLibrary().File().parent_path() / "HxImageSetFileDvLib.so"};
    ScratchFolder folder;
};

TEST_F(DvModuleUse, StaysLoadedWhileAStorageLives)
{
    const std::filesystem::path path = folder / "cells.dv";
    File(path, File::Mode::Create).Write(FileOf({}));
    api::Image image;
    {
        const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileDvLib.HxImageSetFileDv");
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
