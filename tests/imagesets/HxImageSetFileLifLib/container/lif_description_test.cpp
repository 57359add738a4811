/*
 * Feeds small XML texts to the walk that turns a LIF description into a flat list of elements, and
 * checks names, nesting, numbers, filter bands and progress steps. Walk parses a text and returns
 * the list, while FilterSetting and the shared builder produce the parts of the text that vary.
 * The list has a parent before its children, so the tests pick elements by index, and an element
 * put in earlier shifts the later indices. The colours of LUT names are checked apart from the
 * walk.
 */
#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"
#include "platform/xml/xml.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

std::vector<LifElement> Walk(const std::string& xml, LifParseProgress* progress = nullptr)
{
    // The parsed document dies when Walk returns, so the elements must hold for themselves what
    // the tests read from them.
    const XmlDocument document = XmlDocument::FromText(FromUtf8(xml));
    return WalkLifDescription(document.Root(), progress);
}

std::string FilterSetting(std::string_view description, std::string_view variant,
                          std::string_view variantType, std::string_view after = "")
{
    return fmt::format(
        R"(<FilterSettingRecord ObjectName="Emission" ClassName="CSpectrophotometer" )"
        R"(Attribute="Wavelength" Description="{}" Data="0" Variant="{}" )"
        R"(VariantType="{}" {}/>)",
        description, variant, variantType, after);
}

TEST(LifDescriptionTest, ListsEveryElementInDocumentOrderWithWhatLiesBelowIt)
{
    test::LifTestElement outer = test::LifStack("outer", "MemBlock_1", 4, 3, 2, 1);
    outer.children = {{.name = "folder"}, test::LifStack("inner", "MemBlock_2", 5, 2, 1, 3)};
    outer.children[0].children = {test::LifStack("deep", "MemBlock_3", 2, 2, 1, 1)};
    const std::vector<LifElement> elements =
        Walk(test::LifXml({.elements = {outer, {.name = "last"}}}));

    std::vector<std::u16string> names;
    for (const LifElement& element : elements)
        names.push_back(element.name);
    // The whole subtree of a child comes before the next sibling: deep, below folder, precedes
    // inner.
    EXPECT_THAT(names, testing::ElementsAre(u"outer", u"folder", u"deep", u"inner", u"last"));
    EXPECT_EQ(elements[0].channels.size(), 2U);
    // A plane of 4 by 3 one-byte samples takes 12 bytes, and the second channel starts behind it.
    EXPECT_EQ(elements[0].channels[1].bytesInc, 12);
    EXPECT_EQ(elements[0].channels[1].lutName, u"Red");
    EXPECT_EQ(elements[0].memoryBlockId, u"MemBlock_1");
    EXPECT_FALSE(elements[1].HasImage());
    EXPECT_EQ(elements[3].channels.size(), 1U);
    EXPECT_EQ(elements[3].dimensions.size(), 3U);
    EXPECT_EQ(elements[3].dimensions[2].dimId, 3);
    EXPECT_EQ(elements[3].dimensions[2].bytesInc, 10);
    EXPECT_EQ(elements[3].memoryBlockId, u"MemBlock_2");
}

TEST(LifDescriptionTest, ReadsNumbersAsTheFileStoresThem)
{
    const std::vector<LifElement> elements = Walk(
        R"(<LMSDataContainerHeader Version="2"><Element Name="a"><Data>)"
        R"(<DimensionDescription DimID=" 3" NumberOfElements="11 planes" Origin="1.23456789012e-06")"
        R"( Length="-2.5e-5" Unit="um" BytesInc="4294967296"/>)"
        R"(<ChannelDescription ChannelTag="x" Resolution="12" LUTName="green" BytesInc="-8"/>)"
        R"(</Data></Element></LMSDataContainerHeader>)");
    const LifDimension& z = elements[0].dimensions[0];
    // Whole numbers are read from the front of the text: " 3" gives 3, "11 planes" gives 11, and
    // the tag "x", without digits, gives 0.
    EXPECT_EQ(z.dimId, 3);
    EXPECT_EQ(z.numberOfElements, 11);
    EXPECT_EQ(z.origin, 1.23456789012e-06F);
    EXPECT_EQ(z.length, -2.5e-5F);
    // Eleven planes have ten gaps, so the length is divided by 10; a negative length gives a
    // negative step.
    EXPECT_EQ(z.Step(), -2.5e-5F / 10);
    EXPECT_EQ(z.unit, u"um");
    // This is 2 to the power 32, which would become 0 in a 32-bit field.
    EXPECT_EQ(z.bytesInc, 4294967296);
    EXPECT_EQ(elements[0].channels[0].channelTag, 0);
    EXPECT_EQ(elements[0].channels[0].resolution, 12);
    EXPECT_EQ(elements[0].channels[0].bytesInc, -8);
}

TEST(LifDescriptionTest, AnElementWithoutChildrenHasNoName)
{
    const std::vector<LifElement> elements =
        Walk(R"(<LMSDataContainerHeader Version="2"><Element Name="empty"/>)"
             R"(<ChannelDescription ChannelTag="1"/><Memory MemoryBlockID="loose"/>)"
             R"(<Element Name="full"><Memory MemoryBlockID="MemBlock_9"/></Element>)"
             R"(</LMSDataContainerHeader>)");
    ASSERT_EQ(elements.size(), 2U);
    EXPECT_EQ(elements[0].name, u"");
    // The loose channel and memory records are children of the header, so they join neither the
    // element before them nor the one after.
    EXPECT_TRUE(elements[0].channels.empty());
    EXPECT_EQ(elements[0].memoryBlockId, u"");
    EXPECT_EQ(elements[1].name, u"full");
    EXPECT_EQ(elements[1].memoryBlockId, u"MemBlock_9");
}

TEST(LifDescriptionTest, EachWavelengthFilterGivesOneBandEdge)
{
    const std::string filters =
        "<Attachment Name=\"HardwareSetting\">" + FilterSetting("Emission left", "500.5", "5") +
        FilterSetting("right border", "550.123456789", "5", "Extra=\"1\" More=\"2\"") +
        FilterSetting("left", "600", "8") + FilterSetting("Left", "610", "5") +
        FilterSetting("left", "", "5") + FilterSetting("right", "620", " 5 ") + "</Attachment>";
    const std::vector<LifElement> elements =
        Walk(test::LifXml({.elements = {{.name = "a", .extraXml = filters}, {.name = "b"}}}));
    // Of the left records only the first counts: the others have variant type 8, a capital L or an
    // empty value. The lower-case word may stand anywhere in the description, and the type may
    // have spaces around it.
    EXPECT_THAT(elements[0].emissionLeft, testing::ElementsAre(500.5));
    // The value passes through float before it is widened, so the expected value is rounded in the
    // same way.
    EXPECT_THAT(elements[0].emissionRight, testing::ElementsAre(double(550.123456789F), 620));
    EXPECT_TRUE(elements[1].emissionLeft.empty());
}

TEST(LifDescriptionTest, NestingOfAnyDepthIsWalked)
{
    // A walk that called itself for each level could exhaust the stack at this depth.
    constexpr int kDepth = 200000;
    std::string xml = "<LMSDataContainerHeader Version=\"2\">";
    for (int i = 0; i < kDepth; ++i)
        xml += "<Element Name=\"e\"><Children>";
    xml += "<Memory MemoryBlockID=\"deepest\"/>";
    for (int i = 0; i < kDepth; ++i)
        xml += "</Children></Element>";
    xml += "</LMSDataContainerHeader>";
    const std::vector<LifElement> elements = Walk(xml);
    ASSERT_EQ(elements.size(), std::size_t(kDepth));
    EXPECT_EQ(elements.back().memoryBlockId, u"deepest");
}

TEST(LifDescriptionTest, StepsTheProgressForEachChildOfTheUpperLevels)
{
    struct Recorder final : LifParseProgress {
        void Begin(std::int64_t value) override { total = value; }
        void Step(std::int64_t position) override { positions.push_back(position); }
        std::int64_t total = -1;
        std::vector<std::int64_t> positions;
    } recorder;
    // Children per level: the root 2, each Element 1 (its Data), each Data 1 (its Memory).
    Walk(
        R"(<LMSDataContainerHeader Version="2"><Element Name="a"><Data><Memory MemoryBlockID="1"/>)"
        R"(</Data></Element><Element Name="b"><Data><Memory MemoryBlockID="2"/></Data></Element>)"
        R"(</LMSDataContainerHeader>)",
        &recorder);
    // A receiver must accept positions above the total: Begin is told 4, while the steps run from
    // 0 to 6, and 6 is the number of nodes below the root.
    EXPECT_EQ(recorder.total, 4);
    EXPECT_THAT(recorder.positions, testing::ElementsAre(0, 1, 2, 3, 4, 5, 6));
}

TEST(LifDescriptionTest, LutNamesGiveTheirColours)
{
    // Red is in the lowest byte and blue in the highest. Case does not matter, but the whole name
    // must match, so Reddish gives -1 like an unknown or empty name.
    const std::pair<std::u16string_view, std::int32_t> cases[] = {
        {u"Red", 0x0000FF},    {u"green", 0x00FF00}, {u"BLUE", 0xFF0000}, {u"Magenta", 0xFF00FF},
        {u"Yellow", 0x00FFFF}, {u"Cyan", 0xFFFF00},  {u"Gray", -1},       {u"", -1},
        {u"Reddish", -1},
    };
    for (const auto& [name, color] : cases)
        EXPECT_EQ(LutNameToColor(name), color) << ToUtf8(name);
}

} // namespace
} // namespace hx::imagesets
