// The TsunagiInfo file of a montage and the settings text of a tagged tile, written by hand.

#include "imagesets/HxImageSetFileTifLib/tiles/montage_info.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_settings.h"
#include "platform/files/file.h"
#include "platform/files/folders.h"
#include "platform/text/encoding.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace tifset;

// The odd values are deliberate: a comment that ends in a hyphen, a pitch larger than the size in
// y, a view with one number, and one with an exponent and several blanks.
constexpr std::string_view kMontage = "[TsunagiInfo::CMiObject]\r\n"
                                      "Version=3\r\n"
                                      "[TsunagiInfo::CTsunagiInfo]\r\n"
                                      "szComment=Kidney-\r\n"
                                      "ViewCount=3\r\n"
                                      "dXSize=1280.5\r\n"
                                      "dYSize=960\r\n"
                                      "dXPitch=1155.5\r\n"
                                      "dYPitch=1000\r\n"
                                      "View(1)=-120.5 88\r\n"
                                      "View(2)=300\r\n"
                                      "View(3)=1.5e2   -7\r\n";

// The unnamed namespace keeps this apart from the function of the same name in the side-car tests.
HXU::CHxIniFile Parsed(std::string_view text)
{
    HXU::CHxIniFile file;
    file.Parse(FromWindows1252(text));
    return file;
}

TEST(MontageInfoTest, ReadsTheMontageAndItsViews)
{
    const HXU::CHxIniFile file = Parsed(kMontage);
    const std::optional<MontageInfo> info = ReadMontageInfo(file);
    ASSERT_TRUE(info);
    // The hyphen at the end of "Kidney-" is not part of the comment.
    EXPECT_EQ(info->comment, "Kidney");
    EXPECT_EQ(info->viewCount, 3);
    // Overlap is size less pitch: 1280.5 - 1155.5 = 125. In y it would be 960 - 1000 = -40, and a
    // gap between tiles counts as 0.
    EXPECT_EQ(info->OverlapX(), 125);
    EXPECT_EQ(info->OverlapY(), 0);
    EXPECT_FALSE(info->viewsFromZero);
    // Indexes start at 0 in code, but this file numbers its views from 1, so index 0 is View(1).
    EXPECT_EQ(ViewKey(*info, 0), "View(1)");

    // A lone number serves for both x and y, as in View(2), and 1.5e2 is read as 150.
    const std::pair<int, ViewPosition> views[] = {
        {0, {-120.5, 88}}, {1, {300, 300}}, {2, {150, -7}}};
    for (const auto& [index, position] : views) {
        const ViewPosition read =
            ParseViewPosition(file.GetString("TsunagiInfo::CTsunagiInfo", ViewKey(*info, index)));
        EXPECT_EQ(read.x, position.x) << index;
        EXPECT_EQ(read.y, position.y) << index;
    }

    std::string fromZero(kMontage);
    // The text ends inside the section of the views, so a line added at its end belongs there. The
    // presence of View(0) makes index and number equal.
    fromZero += "View(0)=5 6\r\n";
    const std::optional<MontageInfo> zero = ReadMontageInfo(Parsed(fromZero));
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->viewsFromZero);
    EXPECT_EQ(ViewKey(*zero, 2), "View(2)");

    std::string noObject(kMontage);
    // The 9 is the length of "CMiObject". Without that section there is no montage, though the
    // section with all the values is still there.
    noObject.replace(noObject.find("CMiObject"), 9, "COther");
    EXPECT_FALSE(ReadMontageInfo(Parsed(noObject)));
}

TEST(MontageInfoTest, BelongsToTilesWhosePrefixBeginsWithItsStem)
{
    // The prefix of a tile is its name before the number, "Scan_" here. A stem fits when the
    // prefix begins with it, in the same case. "Scan_0" reaches into the number, and an empty stem
    // fits nothing.
    const std::tuple<std::u16string_view, std::u16string_view, bool> cases[] = {
        {u"Scan_", u"Scan_0001.tif", true},  {u"Scan", u"Scan_0001.tif", true},
        {u"scan_", u"Scan_0001.tif", false}, {u"Scan_0", u"Scan_0001.tif", false},
        {u"", u"0001.tif", false},           {u"Scan_", u"Sc.tif", false},
    };
    for (const auto& [stem, tile, fits] : cases)
        EXPECT_EQ(StemFitsTile(stem, tile), fits) << ToUtf8(stem) << " " << ToUtf8(tile);
}

TEST(MontageInfoTest, FindsTheFileWithTheLongestStemThatFits)
{
    const ScratchFolder folder;
    for (const char* name : {"Scan.ini", "Scan_.ini", "scan_0.ini", "Other.ini", "Scan_.txt"})
        File(folder / name, File::Mode::Create);
    // Scan.ini and Scan_.ini both fit this tile and the longer stem wins. Scan_.txt is not even
    // listed, because of the pattern.
    EXPECT_EQ(FindTsunagiInfoFile(ListFiles(folder.Path(), u"*.ini"), u"Scan_0001.tif"),
              folder / "Scan_.ini");
    // The prefix is now "Scan", which "Scan_" is too long for.
    EXPECT_EQ(FindTsunagiInfoFile(ListFiles(folder.Path(), u"*.ini"), u"Scan0001.tif"),
              folder / "Scan.ini");
    EXPECT_FALSE(FindTsunagiInfoFile(ListFiles(folder.Path(), u"*.ini"), u"tile0001.tif"));
}

TEST(TileSettingsTest, ReadsFieldsOfFixedWidthAfterTheirKeys)
{
    const TileSettings settings =
        ReadTileSettings("Mode=1 AMF frames X=4 AMF frames Y=3 AMF overlap X=123456 "
                         "AMF overlap Y=12.75 FldImgPropReserveDbl1=15300.0 | um "
                         "FldImgPropReserveDbl2=-20.5");
    EXPECT_EQ(settings.framesX, 4);
    EXPECT_EQ(settings.framesY, 3);
    // The field is five characters wide, so 123456 is cut to 12345, while 12.75 just fits.
    EXPECT_EQ(settings.overlapX, 12345);
    EXPECT_EQ(settings.overlapY, 12.75);
    // Stage positions come out divided by 10: 15300.0 gives 1530 and -20.5 gives -2.05.
    EXPECT_EQ(settings.stageX, 1530);
    EXPECT_EQ(settings.stageY, -2.05);
    EXPECT_TRUE(settings.IsTiled());

    // A key that begins the text does not count.
    const TileSettings first = ReadTileSettings("AMF frames X=4 AMF frames Y=3");
    EXPECT_EQ(first.framesX, 0);
    EXPECT_FALSE(first.IsTiled());
    // The leading blank makes the key count here. A stage position that is not in the text stays
    // empty instead of becoming 0.
    EXPECT_FALSE(ReadTileSettings(" AMF overlap X=7").stageX);
    // The key alone marks the text as tiled, even with no value after it.
    EXPECT_TRUE(ReadTileSettings(" FldImgPropReserveDbl2=").IsTiled());
}

TEST(TileSettingsTest, SurviveDamagedTexts)
{
    ExpectSurvivesDamage({BytesOf(kMontage)}, [](const Bytes& bytes) {
        const HXU::CHxIniFile file = Parsed(AsText(bytes));
        if (const std::optional<MontageInfo> info = ReadMontageInfo(file)) {
            // Damage can turn the count into a huge number, so at most 8 views are read; a
            // negative count reads none.
            for (std::int32_t i = 0; i < std::min(info->viewCount, 8); ++i)
                ParseViewPosition(file.GetString("TsunagiInfo::CTsunagiInfo", ViewKey(*info, i)));
        }
    });
    // The text begins with a blank because a key at the very start would not be read at all.
    ExpectSurvivesDamage({BytesOf(" AMF frames X=4 FldImgPropReserveDbl1=15300.0")},
                         [](const Bytes& bytes) { ReadTileSettings(AsText(bytes)); });
}

} // namespace
} // namespace hx::test
