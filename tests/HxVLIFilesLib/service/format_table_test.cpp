/*
 * Writes registry text, loads it and checks which file formats ReadFormatTable lists from it, with
 * which extensions and in which order. Format builds the text of one subkey, Read adds the header,
 * loads the whole and reads the table, and Joined turns the records into short strings to compare.
 * The tests cover incomplete entries, the lookup by file name, the place where the walk over the
 * subkeys ends and the mask for saving.
 */
#include "HxVLIFilesLib/service/format_table.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <gmock/gmock.h>

namespace hx::vli {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class FormatTableTest : public testing::Test {
protected:
    std::vector<VLIFormatRecord> Read(const std::string& body, bool saveTable, ULONG mask = 0)
    {
        const std::string text = "REGEDIT4\r\n\r\n" + body;
        hx::WriteWholeFile(folder / "HxVLIFiles.vreg", hx::Bytes(text.begin(), text.end()));
        // A registry of its own for each table, so that none adds to another.
        HXU::HxVirtualRegistry registry{real};
        registry.LoadFiles(folder / "HxVLIFiles.vreg");
        return ReadFormatTable(registry.OpenKey(HXU::Hive::ClassesRoot, u"Formats"), saveTable,
                               mask);
    }

    static std::vector<std::u16string> Joined(const std::vector<VLIFormatRecord>& formats)
    {
        std::vector<std::u16string> joined;
        for (const VLIFormatRecord& format : formats)
            joined.push_back(JoinedExtensions(format));
        return joined;
    }

    // Must stay declared before the registry below, whose initializer takes a path in it. The
    // folder then also outlives that registry.
    const hx::test::ScratchFolder folder;
    hx::Registry real{folder / "registry.txt"};
};

// The count is independent of the extension lines, so a test can declare more than it gives: 9 is
// written as dword:00000009. The texts passed in must end their own lines.
std::string Format(const std::string& key, const std::string& extensions, int count,
                   const std::string& more = "")
{
    return "[HKEY_CLASSES_ROOT\\Formats\\" + key + "]\r\n@=\"" + key +
           "\"\r\n\"Format Description\"=\"" + key + " files\"\r\n\"ProgID\"=\"Lib." + key +
           "\"\r\n\"Number of Extensions\"=dword:" + fmt::format("{:08x}", count) + "\r\n" +
           extensions + more + "\r\n";
}

TEST_F(FormatTableTest, ListsFormatsWithTheirExtensionsAndSkipsThoseThatLackAValue)
{
    const std::vector<VLIFormatRecord> formats = Read(
        Format("Pyramid", "\"Extension0\"=\"*.tif\"\r\n\"Extension1\"=\"*.svs\"\r\n", 2) +
            // Declares three, of which only the first is there.
            Format("Short", "\"Extension0\"=\"*.sh\"\r\n", 3) + Format("None", "", 1) +
            Format("Zero", "\"Extension0\"=\"*.z\"\r\n", 0) +
            "[HKEY_CLASSES_ROOT\\Formats\\NoProgId]\r\n@=\"x\"\r\n\"Format Description\"=\"x\"\r\n"
            "\"Number of Extensions\"=dword:00000001\r\n\"Extension0\"=\"*.x\"\r\n\r\n" +
            Format("Many", "\"Extension0\"=\".a\"\r\n\"Extension5\"=\".f\"\r\n", 9),
        false);
    // Nine declared extensions are cut to five, so "Extension5" is not read and four empty places
    // follow ".a". "None", "Zero" and "NoProgId" drop out.
    EXPECT_THAT(Joined(formats), ElementsAre(u"*.tif;*.svs", u"*.sh;;", u".a;;;;"));
    EXPECT_EQ(formats[0].description, u"Pyramid files");
    EXPECT_EQ(formats[0].progId, u"Lib.Pyramid");

    EXPECT_EQ(FindFormat(formats, u"/slides/CASE.SVS"), 0u);
    EXPECT_EQ(FindFormat(formats, u"no extension"), std::nullopt);
    EXPECT_EQ(FindFormat(formats, u"x.sh"), 1u);
    // The walk reaches the empty second extension of "Short".
    EXPECT_ERROR(E_INVALIDARG, FindFormat(formats, u"x.other"));
}

TEST_F(FormatTableTest, EndsAtASubkeyNameOfTwentyCharacters)
{
    const std::vector<VLIFormatRecord> formats =
        Read(Format("First", "\"Extension0\"=\"*.a\"\r\n", 1) +
                 Format("NameOfTwentyLetters1", "\"Extension0\"=\"*.b\"\r\n", 1) +
                 Format("Last", "\"Extension0\"=\"*.c\"\r\n", 1),
             false);
    // The long name ends the walk instead of being skipped, so "Last" is missing although its
    // entry is complete.
    EXPECT_THAT(Joined(formats), ElementsAre(u"*.a"));
}

TEST_F(FormatTableTest, SavesOnlyInFormatsThatTakeEveryKindOfTheImage)
{
    const std::string table =
        Format("All", "\"Extension0\"=\"*.tif\"\r\n", 1, "\"Compatibility\"=dword:000011ff\r\n") +
        Format("Some", "\"Extension0\"=\"*.png\"\r\n", 1, "\"Compatibility\"=dword:00000001\r\n") +
        Format("Text", "\"Extension0\"=\"*.txt\"\r\n", 1, "\"Compatibility\"=\"4607\"\r\n") +
        Format("Without", "\"Extension0\"=\"*.w\"\r\n", 1);
    // "Some" has only the bit 0x1 of the mask and drops out here, but not below. "Text" holds
    // 4607, which is 0x11FF, yet as a string, and is left out both times.
    EXPECT_THAT(Joined(Read(table, true, 0x11FF)), ElementsAre(u"*.tif"));
    EXPECT_THAT(Joined(Read(table, true, 0x1)), ElementsAre(u"*.tif", u"*.png"));
    EXPECT_THAT(Read("", true, 0x1), IsEmpty());
}

} // namespace
} // namespace hx::vli
