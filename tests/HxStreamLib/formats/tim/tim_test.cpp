/*
 * Feeds small text files to the property reader and checks the frames, labels, pixel sizes and
 * times that it derives from them. `FileOf` puts a count line before the shared entries, so most
 * tests vary just that line, the entries or the file name. Some add a second file whose name ends
 * in ZPO, which supplies heights and time offsets. The frames run through the planes of a stack
 * first, then the times, then the channels. The later tests turn to broken, damaged and oversized
 * input.
 */
#include "interfaces/host/frame.h"
#include "platform/text/strings.h"
#include "tests/support/frame_labels.h"
#include "tests/support/process.h"

namespace hx::test {
namespace {

/// Two channels at three times.
constexpr std::string_view kEntries = "64\r\n32\r\n"
                                      "0 0 left\r\n0 0 right\r\n"
                                      "0 12 0 488nm\r\n1\t8\t0\tDIC\r\n"
                                      "60,12,0,488nm\r\n61;12;0;DIC\r\n"
                                      "120 12 0 488nm\r\n121.5 12 0 DIC\r\n";

struct TimTest : PropertiesTest {
    TimTest() : PropertiesTest(u"HxStreamLib.HxStreamTIM") {}

    std::filesystem::path FileOf(const std::string& counts, std::string_view entries = kEntries,
                                 const std::string& name = "exp.tim") const
    {
        return MakeFile(name, AsBytes(counts + "\r\n" + std::string(entries)));
    }
};

TEST_F(TimTest, TheFormOfTheCountLineDecidesWhatIsKnown)
{
    // The columns are the count line, the number of frames, the labels of frame 5 and the pixel
    // size. With 3 planes per entry, the 6 entries give 18 frames, and frame 5 is the last plane
    // of 488nm at its second time, 60. The last two lines show that a 1 in second place leaves one
    // plane per entry and no pixel size.
    const std::tuple<std::string, int, std::string_view, std::string_view> cases[] = {
        {"8", 6, "DIC, t=120", ""},
        {"8 0 0 2", 12, "", ""},
        {"8 0 mm 0.5 0.25", 6, "DIC, t=120", "0.5 x 0.25 mm"},
        {"8 0 0 3 1 \xB5m 0.5 0.25", 18, "488nm, em=488, t=60", "0.5 x 0.25 µm"},
        {"8 1 0 3 1 um 0.5 0.25", 6, "DIC, t=120", ""},
    };
    for (const auto& [counts, planes, labels, pixelSize] : cases) {
        SCOPED_TRACE(counts);
        const api::Image image = ReadProperties(FileOf(counts));
        EXPECT_EQ(image.FrameCount(), planes);
        EXPECT_EQ(LabelsOf(image, 5), labels);
        EXPECT_EQ(PixelSizeOf(image), pixelSize);
    }
}

TEST_F(TimTest, TheFirstEntryGivesTheDepth)
{
    const std::tuple<std::string, std::string, int> cases[] = {
        {"8", "Unsigned Char", 8}, {"10", "Unsigned Short", 12}, {"14", "Unsigned Short", 16}};
    for (const auto& [bits, type, imageBits] : cases) {
        // Matches the first entry alone, as the other lines do not start with "0 12". The later
        // entries keep their own depths, so the result shows which one counts.
        const std::string entries = ReplaceAll(kEntries, "\n0 12 ", "\n0 " + bits + " ");
        // Without the carriage returns, the entries also test bare line feeds.
        const api::Stream stream = OpenProperties(FileOf("8", ReplaceAll(entries, "\r", "")));
        EXPECT_EQ(ShapeOf(stream), "64 x 32 x 6, " + type + " of " + bits + " bits");
        EXPECT_EQ(stream.Read().BitsPerChannel(), imageBits);
    }
}

TEST_F(TimTest, TheZFileAndTheNamePlaceAndTimeEachPlane)
{
    // The first two numbers are the heights of the two planes, and the last two their delays in
    // seconds.
    MakeFile("a20040305143000ZPO", AsBytes(std::string("1.5\n2.5\n9\n9\n9\n9\n0\n0.25\n")));
    const auto file = FileOf("8 0 0 2 1 um 1 1", kEntries, "a20040305143000.tim");
    const api::Image image = ReadProperties(file);
    EXPECT_EQ(LabelsOf(image, 2), "488nm, em=488, z=1.5, t=60");
    EXPECT_EQ(LabelsOf(image, 11), "DIC, z=2.5, t=120");
    EXPECT_EQ(TimeText(image.Date(hxiiWholeImage)), "2004-03-05 14:30:00.000");
    // Frame 11 is the second plane of the last DIC entry: 121.5 s plus a delay of 0.25 s after
    // 14:30:00 gives 14:32:01.750. Its label says t=120 because both channels share the time of
    // the first.
    EXPECT_EQ(TimeText(image.Frame(11).Time()), "2004-03-05 14:32:01.750");

    // The digits name 31 February, which is no date, so the frame gets no time.
    EXPECT_EQ(ReadProperties(FileOf("8", kEntries, "20040231143000.tim")).Frame(1).Time(), 0);
}

TEST_F(TimTest, RefusesBrokenFiles)
{
    // In turn: more lines than there are, a last line without its end, altered left and right
    // lines, a count that leaves no entries, a negative number of planes, and one that makes 12
    // thousand million frames, beyond 32 bits.
    const std::pair<std::string, std::string> refused[] = {
        {"9", std::string(kEntries)},
        {"8", std::string(TrimRight(kEntries))},
        {"8", ReplaceAll(kEntries, "left", "Green")},
        {"8", ReplaceAll(ReplaceAll(kEntries, "left", "0 a"), "right", "0 b")},
        {"2", std::string(kEntries)},
        {"8 0 0 -2", std::string(kEntries)},
        {"8 0 0 2000000000", std::string(kEntries)},
    };
    for (const auto& [counts, entries] : refused)
        EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(FileOf(counts, entries))) << counts;
    ExpectOnlyProperties(FileOf("8"));
}

TEST_F(TimTest, SurvivesDamagedFiles)
{
    ReadDamagedCopies({FileOf("8 0 0 2 1 um 0.5 0.25", kEntries, "a20040305143000.tim"),
                       FileOf("8 0 mm 0.5 0.25")});
}

TEST_F(TimTest, SurvivesDamagedZFiles)
{
    // Here the Z file is the one to be damaged, while the .tim file that leads to it stays whole.
    ReadDamagedCopies({MakeFile("a20040305143000ZPO", AsBytes(std::string("1.5\n2.5\n9\n0.25\n")))},
                      FileOf("8 0 0 2 1 um 1 1", kEntries, "a20040305143000.tim"));
}

using TimDeathTest = TimTest;

TEST_F(TimDeathTest, ManyLinesTakeNoMemoryByTheirNumber)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The sanitizer's shadow memory exceeds any limit of address space.";
#else
    // In this style the child process starts the test program anew and runs this test again up to
    // the exit check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Sixteen million empty lines after the entries, and in the Z file after its lists: held as a
    // list of lines, each would take some 48 bytes.
    const std::string tail(16 << 20, '\n');
    MakeFile("a20040305143000ZPO", AsBytes("1.5\n2.5\n9\n9\n9\n9\n0\n0.25\n" + tail));
    const auto file =
        FileOf("8 0 0 2 1 um 1 1", std::string(kEntries) + tail, "a20040305143000.tim");
    const auto read = [&] {
        // Applies to the child process alone. Sixteen million lines at 48 bytes would need 768
        // MiB, three times the limit, while the text itself takes 16 MiB per file.
        LimitAddressSpaceTo(std::size_t{256} << 20);
        const api::Image image = ReadProperties(file);
        const bool read = image.FrameCount() == 12 && LabelsOf(image, 11) == "DIC, z=2.5, t=120";
        // The outcome has to travel as the exit code, since expectations that fail in the child do
        // not reach the parent.
        LeaveRemovingScratchFolders(read);
    };
    EXPECT_EXIT(read(), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace hx::test
