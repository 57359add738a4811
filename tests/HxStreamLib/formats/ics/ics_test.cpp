/*
 * Checks how the HxStreamICS reader turns a text header into a picture's shape, pixel type, plane
 * labels and times. FileOf writes small headers with a fixed start, and the tests open them
 * through the helpers of PropertiesTest. In most of them no pixel data is written, so the expected
 * texts follow from the header lines alone.
 */
#include "interfaces/host/frame.h"
#include "platform/text/strings.h"
#include "tests/support/frame_labels.h"
#include "tests/support/process.h"

#include <fmt/format.h>

namespace hx::test {
namespace {

using namespace std::literals;

constexpr double kSecondsPerTick = 1e-7;

struct IcsTest : PropertiesTest {
    IcsTest() : PropertiesTest(u"HxStreamLib.HxStreamICS") {}

    // The parameter count comes from the words in order, while sizes are written as they stand, so
    // a test can give too few. The lines in more must bring their own line ends.
    std::filesystem::path FileOf(std::string_view order, std::string_view sizes,
                                 std::string_view more = {}) const
    {
        return MakeFile("a.ics",
                        AsBytes(fmt::format("\t\nics_version\t2.0\nfilename\ta\n"
                                            "layout\tparameters\t{}\n"
                                            "layout\torder\t{}\nlayout\tsizes\t{}\n{}",
                                            Split(order, ' ').size(), order, sizes, more)));
    }
};

TEST_F(IcsTest, DescribesTheSamples)
{
    SKIP_WITHOUT_SAMPLES();
    EXPECT_EQ(ShapeOf(OpenProperties(Sample("ics/grains.ics"))),
              "256 x 256 x 1, Unsigned Char of 8 bits");
    const api::Stream stream = OpenProperties(Sample("ics/chromosomes.ics"));
    EXPECT_EQ(ShapeOf(stream), "160 x 140 x 16, Unsigned Char of 8 bits");
    EXPECT_EQ(PixelSizeOf(stream.Read()), "");
}

TEST_F(IcsTest, TheRepresentationGivesTheType)
{
    std::string afterLongLine(1024, 'A');
    afterLongLine += "\nrepresentation format real\n";
    // A sign counts at 32 bits but not at 16, and 10 bits are reported as 12. The sv suffix keeps
    // the bytes after the embedded zero, so that binary data really follows the end line.
    const std::tuple<std::string, std::string_view, std::string> cases[] = {
        {"10", "", "Unsigned Short of 12"},
        {"16", "representation sign signed\n", "Unsigned Short of 16"},
        {"32", "representation sign signed\n", "Signed Long of 32"},
        {"32", "representation sign unsigned\n", "Unsigned Long of 32"},
        {"32", "REPRESENTATION Format REAL\n", "Float of 32"},
        {"64", "representation format real\nend\n\r\1\0\2"sv, "Double of 64"},
        // The header ends at a line that is refused, or that has no end.
        {"32", "representation compression gzip\nrepresentation format real\n",
         "Unsigned Long of 32"},
        {"32", "representation byte_order 1\nrepresentation format real\n", "Unsigned Long of 32"},
        {"32", "representation format real", "Unsigned Long of 32"},
        {"32", afterLongLine, "Unsigned Long of 32"},
    };
    // The dimensions after x and y multiply into planes: 3 for z and 2 for p give the 6 in the
    // shape.
    for (const auto& [bits, lines, type] : cases) {
        EXPECT_EQ(ShapeOf(OpenProperties(FileOf("bits x y z p", bits + " 8 4 3 2", lines))),
                  "8 x 4 x 6, " + type + " bits");
    }
}

TEST_F(IcsTest, LabelsEachPlaneByItsPlaceInTheOrder)
{
    // Origins, scales and units have one entry for each name in the order, bits included, so the
    // second entry belongs to x.
    const auto file = FileOf("bits x y ch z t", "16 8 4 3 10 5",
                             "parameter origin 0 7 8 0 100 0\n"
                             "parameter scale 1 0.1 0.2 0.5 2\n"
                             "parameter units bits um um none um s\n"
                             "parameter ch 488 561 640\n"
                             "sensor s_params LambdaEx 405 1\nsensor s_params LambdaEm 1\n"
                             "sensor s_params NumAperture 1.4\n"
                             "sensor s_params RefrInxMedium 1.5\n"
                             "history date Friday March 5 14:30:00 2004\n");
    const api::Image image = ReadProperties(file);
    EXPECT_EQ(image.FrameCount(), 150);
    EXPECT_EQ(PixelSizeOf(image), "0.1 x 0.2 µm");
    // The dimension listed first runs fastest: plane 47 has ch = 47 % 3 = 2, z = 15 % 10 = 5 and t
    // = 15 / 10 = 1. So z is 100 + 5 * 0.5 = 102.5. The label takes em from the channel's 640, not
    // from the LambdaEm of 1.
    EXPECT_EQ(LabelsOf(image, 47, kSecondsPerTick),
              "640 nm, em=640, ex=405, na=1.4, ri=1.5, x=7, y=8, z=102.5, t=2");
    // A plane's time is the history date plus its t, here 2 seconds.
    EXPECT_EQ(TimeText(image.Frame(47).Time()), "2004-03-05 14:30:02.000");
}

TEST_F(IcsTest, EachKindOfDimensionHasItsLabels)
{
    // The second of two planes is looked at, so a list with a single value leaves its label empty.
    // Listed positions are converted by their unit too: 250 ms becomes t=0.25.
    const std::tuple<std::string, std::string_view, std::string_view> cases[] = {
        {"channel", "parameter channel 1 2\nsensor s_params LambdaEm 520\n", "Channel 2, em=520"},
        {"ch", "parameter probe DAPI FITC\n", "FITC"},
        {"ch", "parameter ch DAPI\n", ""},
        {"probe", "parameter probe 488 561\n", "561"},
        {"z", "parameter scale 1 1 1 500\nparameter units - um um MM\n", "z=0.5"},
        {"time", "parameter t 0 250\nparameter units - um um ms\n", "t=0.25"},
        {"t", "parameter t 0\n", ""},
    };
    for (const auto& [name, lines, labels] : cases) {
        const api::Image image = ReadProperties(FileOf("bits x y " + name, "8 8 4 2", lines));
        EXPECT_EQ(LabelsOf(image, 1, kSecondsPerTick), labels) << lines;
    }
}

TEST_F(IcsTest, ReadsTheDateWithTheYearFirstToo)
{
    // With no time dimension the frame has the date itself as its time, and 0 if the date was not
    // understood.
    const auto timeOf = [&](const std::string& date) {
        return ReadProperties(FileOf("bits x y z", "8 8 4 2", "history\tdate\t" + date + "\n"))
            .Frame(1)
            .Time();
    };
    EXPECT_EQ(TimeText(timeOf("Friday, MARCH 5, 2004 14:30:00")), "2004-03-05 14:30:00.000");
    EXPECT_EQ(timeOf("Fri Mar 5 14:30:00 2004"), 0);
    EXPECT_EQ(timeOf("Friday March 5 14:30"), 0);
}

TEST_F(IcsTest, RefusesBrokenHeaders)
{
    // Two negative sizes have a positive product, so each size needs its own check. 99999 x 99999
    // is 9,999,800,001 planes, more than 32 bits can count.
    for (const auto sizes : {"8 8 -4 2 2", "8 8 4 -2 -2", "8 8 4 0 2", "8 8 4 99999 99999", "8 8"})
        EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(FileOf("bits x y z t", sizes)))
            << sizes;
    // iCalendar files share the extension .ics.
    EXPECT_REPORTED(stream::kInvalidSource,
                    OpenProperties(MakeFile("b.ics", AsBytes("BEGIN:VCALENDAR\n\n\n"sv))));
    // Twenty digits exceed even an unsigned 64-bit number, and the message has to quote them.
    const auto overflowing = FileOf("bits x y z", "8 8 99999999999999999999 2");
    EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kInvalidSource),
                                [&] { OpenProperties(overflowing); }),
                testing::EndsWith("The layout sizes hold a number out of range: "
                                  "99999999999999999999."));
    ExpectOnlyProperties(FileOf("bits x y", "8 8 4"));

    // Sizes that no data file and no computer could hold are still described.
    EXPECT_EQ(ReadProperties(FileOf("bits x y z", "16 65535 65535 64")).FrameCount(), 64);
}

TEST_F(IcsTest, BelievesInVeryManyPlanesOnlyBesideTheirPixels)
{
    // A plane is one byte here, so 200000 bytes are exactly the pixels promised. The refusal has
    // to be checked before the data file is made.
    const auto file = FileOf("bits x y t", "8 1 1 200000");
    EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(file));
    MakeFile("a.IDS", Bytes(200000));
    EXPECT_EQ(OpenProperties(file).TotalFrames(), 200000);
}

TEST_F(IcsTest, SurvivesDamagedFiles)
{
    ReadDamagedCopies({
        FileOf("bits x y ch z t", "16 8 4 2 2 2",
               "parameter origin 0 7 8 0 100 0\nparameter scale 1 0.1 0.2 0.5 2\n"
               "parameter units bits um um none um s\nparameter ch 488 561\n"
               "sensor s_params LambdaEx 405 1\nhistory date Friday March 5 14:30:00 2004\n"),
        FileOf("bits x y p", "32 8 4 3",
               "layout significant_bits 32\nrepresentation format real\n"
               "representation byte_order 1 2 3 4\nend\n"),
    });
}

using IcsDeathTest = IcsTest;

TEST_F(IcsDeathTest, ManyLinesTakeNoMemoryByTheirNumber)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The sanitizer's shadow memory exceeds any limit of address space.";
#else
    // In this style the child process runs the test anew up to EXPECT_EXIT, so the memory limit
    // binds the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Sixteen million empty lines before the last keyword: held as a list of lines, each would take
    // some 48 bytes.
    std::string lines(16 << 20, '\n');
    lines += "representation format real\n";
    const auto file = FileOf("bits x y", "32 8 4", lines);
    // At 48 bytes a line the list would take 768 MiB, three times the limit, while the text itself
    // takes 16 MiB. The expected Float shows that the keyword after all the empty lines is still
    // read.
    const auto open = [&] {
        LimitAddressSpaceTo(std::size_t{256} << 20);
        LeaveRemovingScratchFolders(ShapeOf(OpenProperties(file)) == "8 x 4 x 1, Float of 32 bits");
    };
    EXPECT_EXIT(open(), testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace hx::test
