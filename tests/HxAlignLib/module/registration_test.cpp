// Registers the library with the command line, in an installation of its own.

#include "platform/base/library_folder.h"
#include "platform/registry/registry.h"
#include "platform/typelib/library_view.h"
#include "tests/support/folders.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;

// Both paths are relative to the key that Keys() returns.
const std::u16string kUserClass = u"CLSID\\{9D7AF685-F915-4F95-9466-DDEDFBE9BAAB}";
const std::u16string kLibrary = u"TypeLib\\{BCAB125A-3A27-4E04-AB99-27BE5808946C}";

class AlignLibInstallation : public testing::Test {
protected:
    AlignLibInstallation()
    {
        // The program goes into bin and the libraries into lib beside it, the same layout as the
        // source, where the program is ../bin/hx seen from the library folder.
        create_directory(root / "bin");
        create_directory(lib);
        // VeslOp.tlb is not among the copied files, so if it exists after a Run, that command
        // wrote it. The last test depends on this.
        for (const char* file : {"libhx_platform.so", "HxAlignLib.so", "HxAlignmentLib.tlb",
                                 "HxImageLib.tlb", "HxRecordLib.tlb"})
            copy_file(hx::LibraryFolder() / file, lib / file);
    }

    void Run(const char* command, const char* programName) const
    {
        // The same program is copied under the name asked for, since its behaviour depends on that
        // name: as RegCap.exe it still writes the registry keys but no VeslOp.tlb.
        const fs::path program = root / "bin" / programName;
        copy_file(hx::LibraryFolder() / "../bin/hx", program, fs::copy_options::skip_existing);
        const auto result = hx::test::RunProgram(program, {command, lib / "HxAlignLib.so"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, "");
    }

    // Opens the registry file anew at each call, because the commands change it from another
    // process.
    hx::RegistryKey Keys() const { return *hx::Registry(lib / "registry.txt").Root(); }

    // Members are initialised in the order declared, and each path below is built from the one
    // before it.
    hx::test::ScratchFolder root;
    fs::path lib = root / "lib";
    fs::path operators = lib / "VeslOp.tlb";
};

TEST_F(AlignLibInstallation, RegistersItsClassesWithTheApplicationAndItsImageMembers)
{
    Run("register", "hx");
    const hx::RegistryKey keys = Keys();
    EXPECT_EQ(keys.ValueAt(u"HxAlignLib.HxAlignAlgUser\\CurVer"), u"HxAlignLib.HxAlignAlgUser.1");
    EXPECT_EQ(keys.ValueAt(kUserClass), u"HxAlignAlgUser Class");
    EXPECT_EQ(keys.ValueAt(kUserClass, u"AppID"), u"{2157F4BB-AE87-4E55-8F8F-5C0A390BAABF}");
    EXPECT_EQ(keys.ValueAt(kUserClass + u"\\TypeLib"), u"{BCAB125A-3A27-4E04-AB99-27BE5808946C}");
    EXPECT_TRUE(keys.Find(kLibrary));
    const auto& image = hx::typelib::OpenLibrary(operators).Resolve({{}, u"IHxImage"});
    EXPECT_TRUE(image.FindMember(u"Alignment") && image.FindMember(u"PatternMatching"));

    // The second Run under this name finds its program already there, which skip_existing allows.
    Run("unregister", "hx");
    EXPECT_FALSE(Keys().Find(kUserClass) || Keys().Find(kLibrary));
    EXPECT_FALSE(
        hx::typelib::OpenLibrary(operators).Resolve({{}, u"IHxImage"}).FindMember(u"Alignment"));
}

TEST_F(AlignLibInstallation, TheCaptureToolLeavesTheOperatorsAlone)
{
    Run("register", "RegCap.exe");
    EXPECT_TRUE(Keys().Find(kUserClass) && Keys().Find(kLibrary));
    EXPECT_FALSE(exists(operators));
}

} // namespace
