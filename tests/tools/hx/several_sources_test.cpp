// Several sources converted into one folder, where some are read only by an image-set library:
// each converts as it would alone.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/dm_layout.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>

#include <set>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// A DM file of one 2 x 2 image of 16-bit samples.
Bytes DmFile(const std::vector<std::uint16_t>& values)
{
    ByteWriter stored(ByteOrder::Little);
    for (const std::uint16_t value : values)
        stored.U16(value);
    const DmTag image = DmImageEntry(10, {2, 2}, DmArray("Data", kDmUShort, 2, stored.Release()),
                                     ByteOrder::Little);
    return DmTagFile(DmGroup("", {DmList("ImageList", {image})}), 4, ByteOrder::Little);
}

std::string LittleEndian(const std::vector<std::uint16_t>& values)
{
    ByteWriter bytes(ByteOrder::Little);
    for (const std::uint16_t value : values)
        bytes.U16(value);
    return std::string(AsText(bytes.Data()));
}

class SeveralSourcesTest : public testing::Test {
protected:
    SeveralSourcesTest()
    {
        fs::create_directories(folder / "one");
        fs::create_directories(folder / "two");
        fs::create_directories(folder / "plain");
        Write("one/beam.dm4", DmFile(kFirst));
        Write("two/beam.dm4", DmFile(kSecond));
        Write("scan.lif", LifBytes({.elements = {lif}}));
        WritePlaneFile(folder / "single.tif", {page});
        WritePlaneFile(folder / "plain" / "inner.tif", {page});
    }

    fs::path Write(const std::string& name, const Bytes& bytes) const
    {
        const fs::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    std::vector<std::string> Sources() const
    {
        return {"convert",           folder / "one/beam.dm4", folder / "single.tif",
                folder / "scan.lif", folder / "plain",        folder / "two/beam.dm4"};
    }

    static std::set<std::string> Names(const fs::path& copies)
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(copies))
            names.insert(entry.path().filename().string());
        return names;
    }

    const std::vector<std::uint16_t> kFirst = {1, 1001, 2001, 65535};
    const std::vector<std::uint16_t> kSecond = {7, 8, 9, 10};
    const LifTestElement lif = LifStack("cells", "MemBlock_1", 4, 3, 1, 2);
    const PlaneFile page{.width = 5, .height = 4};
    ScratchFolder folder;
};

TEST_F(SeveralSourcesTest, EachSourceConvertsAsItWouldAlone)
{
    const fs::path copies = folder / "copies";
    std::vector<std::string> arguments = Sources();
    arguments.push_back(copies.string() + "/");
    const ProgramResult convert = Hx(arguments);
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;

    // The stacks of the sets take the names that they would alone, and a number after one that
    // an earlier source took; the files of a format and of a folder are copied as by themselves.
    EXPECT_EQ(Names(copies),
              (std::set<std::string>{"beam_channel0.tif", "beam_channel0_2.tif",
                                     "scan - cells_Channel 1.tif", "single.tif", "inner.tif"}));
    EXPECT_EQ(Output({"dump", copies / "beam_channel0.tif", "-"}), LittleEndian(kFirst));
    EXPECT_EQ(Output({"dump", copies / "beam_channel0_2.tif", "-"}), LittleEndian(kSecond));
    EXPECT_EQ(Output({"dump", copies / "scan - cells_Channel 1.tif", "-"}),
              std::string(lif.data.begin(), lif.data.end()));
    const std::vector<std::uint8_t> samples = StoredSamples(page, 0);
    for (const char* name : {"single.tif", "inner.tif"})
        EXPECT_EQ(Output({"dump", copies / name, "-"}), std::string(samples.begin(), samples.end()))
            << name;
}

TEST_F(SeveralSourcesTest, ASourceThatFailsDoesNotStopTheOthers)
{
    const fs::path copies = folder / "copies";
    fs::create_directory(copies);
    // A stack and a copy that are there already, a DM file cut inside its tags, and a file that
    // nothing reads.
    Write("copies/beam_channel0.tif", Bytes{'o', 'l', 'd'});
    Write("copies/inner.tif", Bytes{'o', 'l', 'd'});
    Bytes cut = DmFile(kFirst);
    cut.resize(cut.size() - 28);
    std::vector<std::string> arguments = Sources();
    arguments.push_back(Write("cut.dm3", cut));
    arguments.push_back(Write("notes.txt", Bytes{'n', 'o', 't', 'e', 's'}));
    arguments.push_back(copies);

    const ProgramResult convert = Hx(arguments);
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_THAT(convert.errors, HasSubstr("cut.dm3: The set file header is corrupt."));
    EXPECT_THAT(convert.errors, HasSubstr("notes.txt: The Source provided is invalid."));
    EXPECT_THAT(convert.errors, HasSubstr("beam_channel0.tif: The file exists; --force"));
    // The folder's batch is moved into place whole or not at all, as for folders alone.
    EXPECT_THAT(convert.errors, HasSubstr("inner.tif: The file exists; --force"));
    EXPECT_THAT(convert.errors, testing::EndsWith("hx: 2 converted, 5 failed\n"));
    EXPECT_EQ(Output({"dump", copies / "beam_channel0_2.tif", "-"}), LittleEndian(kSecond));
    EXPECT_EQ(Names(copies), (std::set<std::string>{"beam_channel0.tif", "beam_channel0_2.tif",
                                                    "scan - cells_Channel 1.tif", "inner.tif"}));

    // Overwriting, only what nothing reads fails, and what was there is replaced.
    arguments.push_back("--force");
    const ProgramResult forced = Hx(arguments);
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_THAT(forced.errors, testing::EndsWith("hx: 5 converted, 2 failed\n"));
    EXPECT_EQ(Output({"dump", copies / "beam_channel0.tif", "-"}), LittleEndian(kFirst));
    EXPECT_EQ(Names(copies).size(), 5U);
}

} // namespace
} // namespace hx::test
