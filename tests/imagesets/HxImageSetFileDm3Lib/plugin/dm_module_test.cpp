/*
 * Checks how the DM plug-in presents itself to COM, apart from any image file. One test reads the
 * system registry and compares the class's identifiers, names, threading model and type library
 * with fixed texts. The other makes a plug-in object through the fixture and queries it for the
 * interfaces that callers use. Both need the plug-in to be registered before they run.
 */
#include "common/registration/operator_member.h"
#include "interfaces/HxImageSetFileDm3Lib/dm3.h"
#include "interfaces/HxImageSetFileDm3Lib/library.h"
#include "platform/automation/error_info.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
#include "platform/typelib/library_view.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"

namespace hx::test {
namespace {

TEST(DmModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    const std::u16string clsid = HXU::GuidText(CLSID_HxImageSetFileDm3);
    // The literal pins the identifier itself; the keys below are built from the computed text and
    // would follow a changed one without notice.
    EXPECT_EQ(clsid, u"{F1F02AB4-A056-466A-9DC7-DF450A5C5104}");
    const auto root = Registry::System().Root();
    EXPECT_EQ(root->ValueAt(u"AppID\\" + clsid), u"HxImageSetFileDm3Lib");
    // The entry of the DLL's name must lead back to the same application identifier as the class.
    EXPECT_EQ(root->ValueAt(u"AppID\\HxImageSetFileDm3Lib.dll", u"AppID"), clsid);
    EXPECT_EQ(root->ValueAt(u"HxImageSetFileDm3Lib.HxImageSetFileDm3\\CurVer"),
              u"HxImageSetFileDm3Lib.HxImageSetFileDm3.1");
    EXPECT_EQ(root->ValueAt(u"CLSID\\" + clsid + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    // The name with a version and the one without must both lead to the class.
    for (const std::u16string progId :
         {u"HxImageSetFileDm3Lib.HxImageSetFileDm3", u"HxImageSetFileDm3Lib.HxImageSetFileDm3.1"}) {
        EXPECT_EQ(root->ValueAt(progId), u"HxImageSetFileDm3 Class");
        EXPECT_EQ(root->ValueAt(progId + u"\\CLSID"), clsid);
    }
    const std::u16string classKey = u"CLSID\\" + clsid;
    EXPECT_EQ(root->ValueAt(classKey), u"HxImageSetFileDm3 Class");
    EXPECT_EQ(root->ValueAt(classKey + u"\\ProgID"), u"HxImageSetFileDm3Lib.HxImageSetFileDm3.1");
    EXPECT_EQ(root->ValueAt(classKey + u"\\VersionIndependentProgID"),
              u"HxImageSetFileDm3Lib.HxImageSetFileDm3");
    EXPECT_TRUE(root->Find(classKey + u"\\Programmable"));
    EXPECT_EQ(root->ValueAt(classKey + u"\\TypeLib"), u"{81D936F4-1E2F-4EAC-A115-DB20BE5BAC41}");
    // Opens the type library by its registered identifier, which shows that the registration leads
    // to a library that can be read.
    const typelib::LibraryView& library =
        typelib::OpenRegisteredLibrary(LIBID_HxImageSetFileDm3Lib);
    EXPECT_TRUE(library.Model().types.size() >= 2);
}

TEST_F(DmPluginTest, AnswersItsInterfaces)
{
    const api::ImageSetFile plugin = NewPlugin();
    EXPECT_TRUE(TryQuery<IHxImageSetFileDm3>(plugin.Raw()));
    EXPECT_TRUE(TryQuery<IHxImageSetFile>(plugin.Raw()));
    EXPECT_TRUE(TryQuery<IDispatch>(plugin.Raw()));
    EXPECT_TRUE(TryQuery<IHxMultipleDocumentFile>(plugin.Raw()));
    const ComPtr<ISupportErrorInfo> errors = TryQuery<ISupportErrorInfo>(plugin.Raw());
    // Stops here when the interface is missing, since the next lines call through the pointer.
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IHxImageSetFileDm3::kIid), S_OK);
    // Rich errors are declared for the plug-in's own interface, while S_FALSE is the answer for
    // the multiple-document one.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IHxMultipleDocumentFile::kIid), S_FALSE);
}

} // namespace
} // namespace hx::test
