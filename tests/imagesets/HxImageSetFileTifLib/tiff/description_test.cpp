/*
 * Checks how the metadata of an image set is read: the acquisition text gives channel count,
 * display ranges, tints and dye names, and the binary dimension header gives pixel sizes, Z and
 * time. The texts are put together in each test, with look-up tables from Lut or from a loop of
 * its own, so that numbering, padding and truncation can be varied one at a time. Header records
 * come from the shared DimensionHeaderTag helper. The tests keep no state between them.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/acquisition_description.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/set_files.h"

#include <gmock/gmock.h>

namespace hx::tifset {
namespace {

using testing::ElementsAre;

// `section` is the whole heading line, brackets included. The ramp is scaled to 255 whatever
// `entries` is, so 100 entries stop at i = 99, short of the end colour. The last number follows a
// tab, not a space.
std::string Lut(std::string_view section, int entries, std::array<int, 3> end)
{
    std::string text = fmt::format("{}\r\n", section);
    for (int i = 0; i < entries; ++i)
        text += fmt::format("RGB {}={:3} {:3}\t{:3}\r\n", i, end[0] * i / 255, end[1] * i / 255,
                            end[2] * i / 255);
    return text;
}

TEST(AcquisitionDescription, CountsChannelsByTheKeysOfItsLayout)
{
    // The keys can be "Map Ch0" or plain "Map 0", and the second text shows that "[Version Info]"
    // may stand above the plain ones. Without any key the count is 1, not 0.
    const std::pair<std::string, int> kTexts[] = {
        {"[Intensity Mapping]\r\nMap Ch0: Range=    0 to  255\r\nMap Ch1: Range=    0 to  255\r\n"
         "Map Ch2: Range=    0 to  255\r\n",
         3},
        {"[Version Info]\r\n[Intensity Mapping]\r\nMap 0: Range=   10 to  200\r\n"
         "Map 1: Range=   20 to  300\r\n",
         2},
        {"[Version Info]\r\nno mapping\r\n", 1},
        {"[Intensity Mapping]\r\nnothing\r\n", 1},
    };
    for (const auto& [text, channels] : kTexts) {
        EXPECT_TRUE(HasAcquisitionDescription(text));
        EXPECT_EQ(ReadAcquisitionDescription(text).channelCount, channels) << text;
    }
    const AcquisitionDescription older = ReadAcquisitionDescription(kTexts[1].first);
    EXPECT_THAT(older.rangeMin, ElementsAre(10, 20));
    EXPECT_THAT(older.rangeMax, ElementsAre(200, 300));
    EXPECT_FALSE(HasAcquisitionDescription("[Version"));
    // The length is given because the text holds a zero byte: 2 letters, the zero and the 14
    // characters of the heading make 17. A heading behind a zero does not count.
    EXPECT_FALSE(HasAcquisitionDescription(std::string_view("ab\0[Version Info]", 17)));
}

TEST(AcquisitionDescription, KeepsTintsAndDyesWithTheirChannels)
{
    const std::string text =
        "[Version Info]\r\n[Intensity Mapping]\r\nMap Ch0: Range=    0 to 4095\r\n"
        "Map Ch1: Range=    0 to 4095\r\nMap Ch2: Range=    0 to 4095\r\n"
        "Map Ch3: Range=    0 to 4095\r\n" +
        Lut("[LUT Ch1]", 256, {0, 255, 0}) + Lut("[LUT Ch2]", 256, {255, 255, 255}) +
        // A table that stops early ends in black; the next section does not continue it.
        Lut("[LUT Ch3]", 100, {255, 0, 0}) + Lut("[Other]", 256, {0, 0, 255}) +
        "[Acquisition Parameters]\r\nChannel 2 Dye=FITC   \r\nChannel 4Dye=Cy5\r\n";
    const AcquisitionDescription description = ReadAcquisitionDescription(text);
    EXPECT_EQ(description.channelCount, 4);
    // The white table of channel 2 gives 0, the same as channel 0, which has no table, and channel
    // 3, whose table is cut short.
    EXPECT_THAT(description.tints, ElementsAre(0, 0x00FF00, 0, 0));
    // Dye numbers start at 1, so "Channel 2" names index 1. Trailing spaces are dropped, and the
    // key is found without the space before "Dye" too.
    EXPECT_THAT(description.names, ElementsAre("", "FITC", "", "Cy5"));
}

TEST(AcquisitionDescription, TintsAChannelByItsTableWhateverItsNumbersArePaddedWith)
{
    // A green of one digit once left blue read from its second digit: a blue table gave 55.
    constexpr std::string_view kEntries[] = {"{:3} {:3} {:3}", "{:3} {:3}\t{:3}",
                                             "{:03} {:03} {:03}", "{} {} {}", "{:03}{:03}{:03}"};
    // A tint has blue in its high byte and red in its low one: the end (0, 7, 200) is C8, 07, 00,
    // or 0xC80700. The 7 keeps green at one digit through the whole table.
    const std::pair<std::array<int, 3>, std::uint32_t> kEnds[] = {
        {{0, 0, 255}, 0xFF0000}, {{255, 0, 255}, 0xFF00FF}, {{0, 7, 200}, 0xC80700}};
    // Neither columns nor separators alone are enough for these patterns: the end (0, 7, 200) is
    // "0 7 200" in one and "000007200" in another.
    for (const std::string_view entry : kEntries) {
        std::string text = "[Version Info]\r\n[Intensity Mapping]\r\n";
        for (std::size_t c = 0; c < std::size(kEnds); ++c)
            text += fmt::format("Map Ch{}: Range=    0 to 4095\r\n", c);
        for (std::size_t c = 0; c < std::size(kEnds); ++c) {
            text += fmt::format("[LUT Ch{}]\r\n", c);
            const std::array<int, 3>& end = kEnds[c].first;
            // The key is formatted apart from the colours so that a pattern holds just its three
            // numbers; it is picked at run time, hence fmt::runtime.
            for (int i = 0; i < 256; ++i)
                text += fmt::format("RGB {}=", i) +
                        fmt::format(fmt::runtime(entry), end[0] * i / 255, end[1] * i / 255,
                                    end[2] * i / 255) +
                        "\r\n";
        }
        EXPECT_THAT(ReadAcquisitionDescription(text).tints,
                    ElementsAre(kEnds[0].second, kEnds[1].second, kEnds[2].second))
            << entry;
    }
}

TEST(AcquisitionDescription, TellsChannelsWhoseNumbersShareTheirFirstDigits)
{
    std::string text = "[Version Info]\r\n[Intensity Mapping]\r\n";
    // Twelve channels make "Ch1" a prefix of "Ch10" and "Ch11", and "Channel 1" one of "Channel
    // 11", so a match on the prefix alone would mix them up.
    for (int c = 0; c < 12; ++c)
        text += fmt::format("Map Ch{}: Range=    0 to 4095\r\n", c);
    text += Lut("[LUT Ch10]", 256, {255, 0, 0}) + Lut("[LUT Ch01]", 256, {0, 255, 0}) +
            "[Acquisition Parameters]\r\nChannel 11 Dye=Cy3\r\nChannel 1 Dye=DAPI\r\n"
            "Channel 11 Dye=Cy5\r\n";
    const AcquisitionDescription description = ReadAcquisitionDescription(text);
    ASSERT_EQ(description.channelCount, 12);
    EXPECT_EQ(description.tints[10], 0x0000FFu);
    EXPECT_EQ(description.tints[1], 0u) << "\"[LUT Ch01]\" is no key of channel 1.";
    // Each dye is looked for after the one before.
    EXPECT_EQ(description.names[0], "DAPI");
    // The search for channel 11 goes on from the dye of channel 1, which stands second, and so
    // meets Cy5 and passes over the Cy3 before it.
    EXPECT_EQ(description.names[10], "Cy5");
}

TEST(AcquisitionDescription, SkipsARangeCutOffByTheEnd)
{
    const AcquisitionDescription description = ReadAcquisitionDescription(
        "[Intensity Mapping]\r\nMap 0: Range=   10 to  200\r\nMap 1: Range=   20 to");
    // Both keys count as channels, but the second range lacks its upper number and is left out
    // whole, so the range lists can be shorter than the channel count.
    EXPECT_EQ(description.channelCount, 2);
    EXPECT_THAT(description.rangeMin, ElementsAre(10));
}

TEST(DimensionHeader, FindsItsAxesByName)
{
    // The axes are out of their usual order, so reading them by position would fail. X and Y have
    // different units to show that the reported one is that of X.
    const test::PrivateTag tag = test::DimensionHeaderTag(
        {{"Y", 12, 0.25, "um"}, {"X", 16, 0.5, "nm"}, {"Time", 7, 2.5, "s"}, {"Z", 3, 1.5, "um"}});
    const std::optional<DimensionHeader> header = DecodeDimensionHeader(tag.data);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->xPixelSize, 0.5);
    EXPECT_EQ(header->yPixelSize, 0.25);
    EXPECT_EQ(header->unit, "nm");
    EXPECT_EQ(header->timeCount, 7);
    EXPECT_EQ(header->timeStep, 2.5);
    EXPECT_EQ(header->zCount, 3);
    EXPECT_EQ(header->zStep, 1.5);

    // These sizes lie just outside what is accepted: 1453 passes below, and 1456, the helper's
    // default, passed above.
    for (const std::size_t size : {1452, 1457})
        EXPECT_FALSE(DecodeDimensionHeader(test::DimensionHeaderTag({}, size).data)) << size;
    EXPECT_TRUE(DecodeDimensionHeader(test::DimensionHeaderTag({}, 1453).data));
}

} // namespace
} // namespace hx::tifset
