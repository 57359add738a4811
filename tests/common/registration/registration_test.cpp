// Registers a real server with the command line, in an installation of its own.

#include "interfaces/host/custom_data.h"
#include "platform/base/library_folder.h"
#include "platform/registry/registry.h"
#include "platform/typelib/library_view.h"
#include "tests/support/folders.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace hx::typelib;

// Must agree with the identifiers built into the probe server and its type library.
const std::u16string kClassText = u"{3D0C55A3-8E21-4B7A-A1F4-6C90D27E1B00}";
const std::u16string kClassPath = u"CLSID\\" + kClassText;
const std::u16string kLibraryPath = u"TypeLib\\{3D0C55A0-8E21-4B7A-A1F4-6C90D27E1B00}";

class Registration : public testing::Test {
protected:
    // Copies the server and the libraries it needs, so that the program changes the registry and
    // operators of this folder and not those of the build.
    Registration()
    {
        create_directory(root / "bin");
        create_directory(lib);
        for (const char* file : {"libhx_platform.so", "HxProbeLib.so", "HxProbeLib.tlb",
                                 "HxImageLib.tlb", "HxRecordLib.tlb"})
            copy_file(hx::LibraryFolder() / file, lib / file);
    }

    // The program name is a parameter because the program behaves differently under another name.
    // A second run in the same test uses the copy made by the first, and each run must succeed
    // without any error text.
    void Run(const char* command, const char* programName = "hx") const
    {
        const fs::path program = root / "bin" / programName;
        copy_file(hx::LibraryFolder() / "../bin/hx", program, fs::copy_options::skip_existing);
        const auto result = hx::test::RunProgram(program, {command, lib / "HxProbeLib.so"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, "");
    }

    // Reads the file anew and returns a copy, so the state before a run can be compared with the
    // state after it.
    hx::RegistryKey Keys() const { return *hx::Registry(lib / "registry.txt").Root(); }
    const TypeView& Image() const { return OpenLibrary(operators).Resolve({{}, u"IHxImage"}); }

    // The order matters: lib is built from root, and operators from lib.
    hx::test::ScratchFolder root;
    fs::path lib = root / "lib";
    fs::path operators = lib / "VeslOp.tlb";
};

TEST_F(Registration, RecordsClassesTypeLibraryAndOperatorsOnce)
{
    Run("register");
    const hx::RegistryKey keys = Keys();
    EXPECT_TRUE(keys.ValueAt(u"HxProbeLib.HxProbe\\CurVer") == u"HxProbeLib.HxProbe.1");
    EXPECT_TRUE(keys.ValueAt(u"HxProbeLib.HxProbe.1\\CLSID") == kClassText);
    EXPECT_TRUE(keys.ValueAt(kClassPath) == u"HxProbe Class");
    EXPECT_TRUE(keys.ValueAt(kClassPath + u"\\InprocServer32") == u"HxProbeLib.so");
    EXPECT_TRUE(keys.Find(kClassPath +
                          u"\\Implemented Categories\\{3D0C55A4-8E21-4B7A-A1F4-6C90D27E1B00}"));
    EXPECT_TRUE(keys.ValueAt(kLibraryPath + u"\\1.1\\HELPDIR") == u"Help");

    ASSERT_TRUE(Image().FindMember(u"Probe"));
    EXPECT_TRUE(Image().FindMember(u"Probe")->custom.Text(kClassKey) == u"HxProbeLib.HxProbe.1");
    EXPECT_TRUE(Image().FindMember(90002, INVOKE_PROPERTYPUTREF));
    // The host's own member is still there beside the added ones.
    EXPECT_TRUE(Image().FindMember(u"Width"));

    // Registering again must change neither the keys nor the time at which the operators were
    // written.
    const auto written = last_write_time(operators);
    Run("register");
    EXPECT_TRUE(Keys() == keys);
    EXPECT_EQ(last_write_time(operators), written);
}

TEST_F(Registration, UnregisteringLeavesOnlyWhatIsShared)
{
    Run("register");
    Run("unregister");

    const hx::RegistryKey keys = Keys();
    // FILEFORMATS is marked NoRemove in the server's script, so the versioned name above it stays,
    // while the name without a version goes.
    EXPECT_TRUE(keys.Find(u"CLSID") && keys.Find(u"HxProbeLib.HxProbe.1\\FILEFORMATS"));
    EXPECT_FALSE(keys.Find(kClassPath) || keys.Find(kLibraryPath) ||
                 keys.Find(u"HxProbeLib.HxProbe"));
    EXPECT_FALSE(Image().FindMember(u"Probe") || OpenLibrary(operators).FindType(u"IHxProbe"));
}

TEST_F(Registration, ClassesGoEvenIfTheOperatorsCannot)
{
    Run("register");
    // Without the merged library and the host's own, the operators cannot be rebuilt. Run still
    // expects exit code 0.
    remove(operators);
    remove(lib / "HxImageLib.tlb");
    Run("unregister");

    EXPECT_FALSE(Keys().Find(kClassPath));
}

TEST_F(Registration, TheCaptureToolRegistersNoOperators)
{
    // The same program under this name registers the class and the type library but writes no
    // operators.
    Run("register", "REGCAP.EXE");

    EXPECT_TRUE(Keys().Find(kClassPath) && Keys().Find(kLibraryPath));
    EXPECT_FALSE(exists(operators));
}

} // namespace
