// Side-cars of scanning microscopes and descriptions of transmission microscopes, by hand.

#include "imagesets/HxImageSetFileTifLib/tiles/microscope_sidecar.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace tifset;
using testing::DoubleEq;
using testing::Optional;

// The text is converted from Windows-1252 before it is parsed, so bytes above 127 are characters
// too and damaged input still goes through.
HXU::CHxIniFile Parsed(std::string_view text)
{
    HXU::CHxIniFile file;
    file.Parse(FromWindows1252(text));
    return file;
}

// A whole side-car, used by all but one of the tests here. The expected values below depend on its
// numbers.
constexpr std::string_view kSem = "[SemImageFile]\r\n"
                                  "InstructName=S-4800\r\n"
                                  "PixelSize=12.5\r\n"
                                  "Magnification=30000\r\n"
                                  "AcceleratingVoltage=5000\r\n"
                                  "EmissionCurrent=10200\r\n"
                                  "StagePositionX=1600\r\n"
                                  "StagePositionY=-20\r\n"
                                  "DataSize=1280x960\r\n"
                                  "Date=2016/03/07\r\n"
                                  "Time=14:05:09\r\n";

/// 2016-03-07 14:05:09 as an automation date.
constexpr double kSeventhOfMarch = 42436 + (14 * 3600 + 5 * 60 + 9) / 86400.0;

TEST(MicroscopeSidecarTest, ReadsTheSettingsOfBothKinds)
{
    const std::optional<MicroscopeSettings> sem = ReadSemSettings(Parsed(kSem));
    ASSERT_TRUE(sem);
    // The pixel size comes out divided by 1000: 12.5 gives 0.0125.
    EXPECT_THAT(sem->pixelSize, Optional(DoubleEq(0.0125)));
    EXPECT_EQ(sem->magnification, 30000);
    EXPECT_EQ(sem->acceleratingVoltage, 5000);
    EXPECT_EQ(sem->emissionCurrent, 10200);
    // Each reader looks for its own section, so this text gives the other one no settings.
    EXPECT_FALSE(ReadTemSettings(Parsed(kSem)));

    const std::string tem = "[TemImageFile]\r\nCalibration=2.0\r\nAcceralatingVoltage=200000\r\n"
                            "Emission=3\r\n";
    // Without a magnification the calibration is only divided by 1000: 2.0 gives 0.002.
    const std::optional<MicroscopeSettings> unmagnified = ReadTemSettings(Parsed(tem));
    ASSERT_TRUE(unmagnified);
    EXPECT_THAT(unmagnified->pixelSize, Optional(DoubleEq(0.002)));
    EXPECT_EQ(unmagnified->acceleratingVoltage, 200000);
    EXPECT_EQ(unmagnified->emissionCurrent, 3);
    // The magnification changes the pixel size as well: with 20000 the same calibration gives half
    // of 0.002.
    const auto magnified = ReadTemSettings(Parsed(tem + "Magnification=20000\r\n"));
    EXPECT_THAT(magnified->pixelSize, Optional(DoubleEq(0.001)));
    // A negative pixel size is dropped alone; the settings themselves are still returned, or this
    // line would dereference nothing.
    EXPECT_FALSE(ReadSemSettings(Parsed("[SemImageFile]\r\nPixelSize=-1\r\n"))->pixelSize);
}

TEST(MicroscopeSidecarTest, ReadsEachTilesPlaceSizeAndDate)
{
    const MicroscopeFrame frame = ReadSemFrame(Parsed(kSem), 1280, 960);
    EXPECT_EQ(frame.stageX, 1600);
    EXPECT_EQ(frame.stageY, -20);
    // Automation dates count days from 30 December 1899, and the time is a fraction of a day:
    // 14:05:09 is 50709 of 86400 seconds, about 0.587.
    EXPECT_THAT(frame.date, Optional(DoubleEq(kSeventhOfMarch)));
    // DataSize must agree with the tile in width and height, in that order, so swapping the two is
    // an error.
    EXPECT_ERROR(imagesets::kCorruptSetHeader, ReadSemFrame(Parsed(kSem), 960, 1280));
    // A missing section is an error for a frame, where the settings readers give an empty result.
    EXPECT_ERROR(imagesets::kCorruptSetHeader, ReadSemFrame(Parsed("[Other]\r\na=1\r\n"), 1, 1));
    // A single number in DataSize stands for both sides. Date and time may be missing and leave
    // the date empty.
    const auto square = Parsed("[SemImageFile]\r\nDataSize=1024\r\n");
    EXPECT_FALSE(ReadSemFrame(square, 1024, 1024).date);

    // The text stops after "Date=" so that each check can add its own date.
    const std::string tem = "[TemImageFile]\r\nStagePositionX=3\r\nTime=14:05:09\r\nDate=";
    EXPECT_EQ(ReadTemFrame(Parsed(tem + "03/07/2016\r\n")).stageX, 3);
    EXPECT_THAT(ReadTemFrame(Parsed(tem + "03/07/2016\r\n")).date,
                Optional(DoubleEq(kSeventhOfMarch)));
    // A date in another form leaves the date empty and does not refuse the frame.
    EXPECT_FALSE(ReadTemFrame(Parsed(tem + "7.3.2016\r\n")).date);
}

TEST(MicroscopeSidecarTest, TakesDatesOfTwoFormsOnly)
{
    // Year/month/day and month/day/year, both with slashes, are taken, and the two accepted here
    // name the same day.
    const std::pair<std::string_view, bool> dates[] = {
        {"2016/03/07", true},  {"03/07/2016", true}, {"7.3.2016", false},
        {"2016-03-07", false}, {"7/3", false},       {"", false},
    };
    for (const auto& [date, taken] : dates) {
        const std::optional<DATE> parsed = ParseMicroscopeDate(date, "14:05:09");
        EXPECT_EQ(parsed.has_value(), taken) << date;
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, kSeventhOfMarch) << date;
        }
    }
}

TEST(MicroscopeSidecarTest, ProbesTextFilesAndNamesTheirTiles)
{
    const ScratchFolder folder;
    // A text that is no key file at all is taken, while one with the section but an empty
    // InstructName is not.
    const std::pair<std::string_view, bool> files[] = {
        {kSem, true},
        {"[SemImageFile]\r\nInstructName=\r\n", false},
        {"Some notes, no key file.\r\n", true},
    };
    for (const auto& [text, taken] : files) {
        File(folder / "a.txt", File::Mode::Create).Write(BytesOf(text));
        EXPECT_EQ(ProbeSemSidecar(folder / "a.txt"), taken) << text;
    }
    // A missing file is answered with false, not with an error.
    EXPECT_FALSE(ProbeSemSidecar(folder / "absent.txt"));

    // The extension follows the kind of the tile and is replaced in either case, with the stem
    // left as it was. Without a kind the name stays whole.
    EXPECT_EQ(TileFileNameFromSidecar(u"tile_0001.txt", kTileJpeg), u"tile_0001.jpg");
    EXPECT_EQ(TileFileNameFromSidecar(u"Scan_0007.TXT", kTileTiff), u"Scan_0007.tif");
    EXPECT_EQ(TileFileNameFromSidecar(u"tile_0001.txt", kTileNone), u"tile_0001.txt");
}

TEST(MicroscopeSidecarTest, SurvivesDamagedSidecars)
{
    ExpectSurvivesDamage({BytesOf(kSem)}, [](const Bytes& bytes) {
        const HXU::CHxIniFile file = Parsed(AsText(bytes));
        ReadSemSettings(file);
        // ReadSemFrame raises an error on a lost section or a wrong DataSize, which damage can
        // easily cause, so that refusal is allowed. ReadSemSettings answers with an empty result
        // and needs no such wrapper.
        AllowRefusal([&] { ReadSemFrame(file, 1280, 960); });
    });
}

} // namespace
} // namespace hx::test
