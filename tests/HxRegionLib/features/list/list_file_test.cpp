/*
 * Saves lists of features as text and loads them back, checking the exact bytes, the older forms
 * that can still be read, and how damaged input is refused. Small helpers build the expected text
 * piece by piece: a header, length-prefixed blocks for binary values, wide strings and
 * command-flags stores. Most tests fill the fixture's list, turn it into text with SavedText(),
 * feed that or a handwritten text to LoadText(), and then compare the items. The first line of a
 * saved text holds the date, so comparisons cut it off or match it by pattern. Later tests cover
 * the carriers of the text, failed saves and systematic damage.
 */
#include "common/values/variant_stream.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/storage/compound_storage.h"
#include "tests/HxRegionLib/features/list/list_fixture.h"
#include "tests/support/disks.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hx::test {
namespace {

using Floats = std::vector<float>;

// Expected for a text that breaks the format, unless a case names another code.
constexpr HRESULT kDamaged = OwnCode(332);

// Only version 3 has the CommandFlagsData line, where 0 stands for no block. The count need not
// match the items that follow: a text that announces five and holds one still loads one.
std::string Header(int version, int count = 1)
{
    return fmt::format("HxFeaturesList {}\nTypeOfList 0x10007000 ListCount {}\n{}", version, count,
                       version == 3 ? "CommandFlagsData 0\n" : "");
}

// The size in decimal comes first because the raw bytes may themselves contain line ends or zeros,
// so a reader must count and cannot search for the end.
std::string Block(ByteSpan bytes)
{
    return fmt::format("{}\n{}\n", bytes.size(), AsText(bytes));
}

std::string BlockOf(const Variant& value)
{
    return Block(*HXU::CHxVariantStream::Save(value));
}

// Takes the bytes as they lie in memory, which on Windows is lowest byte first: 42 gives 2A 00 00
// 00.
std::string Little32(uint32_t value)
{
    const uint32_t values[] = {value};
    return std::string(AsText(AsBytes(values)));
}

// Inside a store the length is a binary number of four bytes, unlike the decimal one that Block()
// writes.
std::string Record(const Variant& value)
{
    const Bytes bytes = *HXU::CHxVariantStream::Save(value);
    return Little32(uint32_t(bytes.size())) + std::string(AsText(bytes));
}

/// A command-flags store in its byte form: the flags, the data value and the numbered elements.
std::string Store(std::string_view flags, const Variant& data,
                  const std::vector<std::pair<LONG, Variant>>& elements = {})
{
    // The length is passed because the literal contains zero bytes, at which the string would
    // otherwise end. The flags must be exactly one byte: the three zeros after it complete a
    // 32-bit number. For the same reason callers pass a zero flag as {"\0", 1}.
    std::string store = std::string("\x76\x98\xDA\xEC\0\0\1\0", 8) + std::string(flags) +
                        std::string(3, '\0') + Record(data) + Little32(uint32_t(elements.size()));
    for (const auto& [number, element] : elements)
        store += Little32(uint32_t(number)) + Record(element);
    return Block(AsBytes(store));
}

// UTF-16 with a terminating zero, and a byte count that includes it: "Big" becomes "8 ", six bytes
// of letters, two zero bytes and a line end. The letters must be ASCII, since the high byte is
// always written as zero.
std::string Wide(std::string_view ascii)
{
    std::string record = fmt::format("{} ", 2 * ascii.size() + 2);
    for (const char c : ascii)
        record += {c, '\0'};
    return record + std::string{'\0', '\0', '\n'};
}

/// The lines of a version 3 item between its type and its geometry.
std::string Properties(std::string_view overlay = "0\n")
{
    // The overlay argument brings its own line end, and its data if it has any: "7\nforeign\n" is
    // a block of seven bytes.
    return fmt::format("ExtraInfo 0\nGraphOverlay {}ItemName 0\nItemDesc 0\nCoordNames 2\n0\n0\n"
                       "ItemCommandFlagsData 0\n",
                       overlay);
}

/// A ring of 3 by 3 pixels and, two columns further, a single pixel.
Variant RingAndDot()
{
    // A row takes four bytes, with the leftmost pixel in the highest bit. 0xE8 is 11101000, the
    // top of the ring in columns 0 to 2 and the dot in column 4; 0xA0 leaves the hole in column 1.
    const BYTE rows[] = {0xE8, 0, 0, 0, 0xA0, 0, 0, 0, 0xE0, 0, 0, 0};
    return MakeArray(rows, {3, 4});
}

class ListFileTest : public ListTest {
protected:
    api::Regions RegionsFromBitmap(hxOptionFlags options) const
    {
        const auto mask = Create<api::BitMask>(u"HxBitMask");
        // The bitmap's top left lies at (-2, 7), so the round trip also meets a negative
        // coordinate.
        mask.SetFromBitmapBits(RingAndDot(), MakeArray({-2, 7}), false);
        const auto result = Displayed<api::Regions>(u"HxRegions");
        // Mask and values are the same, so the given options are switched on and others keep their
        // state. This comes before SetFromMask so that the options are in force when the pixels
        // become regions.
        result.SetOptionFlags(options, options);
        result.SetFromMask(mask);
        return result;
    }

    /// An item of every kind.
    void FillList() const
    {
        regions.SetBox(0, 1, 2, 3.5f, 4);
        regions.SetRotatableBox(1, MakeArray({0, 0, 8, 4}), 30);
        regions.SetRoundedRect(2, MakeArray({0, 0, 8, 4}), MakeArray({3, 2}), 45);
        regions.SetEllipse(3, 5.25, 6, 8, 4, 10);
        // Index 4 is skipped, which puts a gap among the features. The coordinates include a tiny
        // negative number and one with more than six significant digits, which a short number
        // format would lose.
        regions.SetFeaturePoints(5, MakeArray({0.1f, 0.f, 9.f, -1e-5f, 5.f, 1234567.9f}));
        regions.SetSelected(1, false);
        const auto basics = regions.As<api::BasicFeatures>();
        basics.SetName(u"Ω");
        basics.SetCoordinateDimensionNames(MakeArray({Bstr(u"east"), Bstr(u"south")}));
        basics.SetFeatureNames(3, u"Nucleus\n");
        basics.SetFeatureFrameIndices(2, 7);
        basics.DoCommand(hxbfcfDataSet, 42);
        list.AddEx(regions, u"Shapes é", hxhtaflDefault, Variant::Missing(), MakeArray({1, 2}));

        const auto lines = Create<api::Lines>(u"HxLines");
        lines.SetFeaturePoints(0, MakeArray({1, 2, 3, 4}));
        list.Add(lines, u"Lines");
        const auto points = Create<api::Points>(u"HxPoints");
        points.SetFeaturePoints(1, MakeArray({1.5, 2.5}));
        list.Add(points, u"Points");
        list.Add(RegionsFromBitmap(hxofDisplayRegionHoles), u"Pixels");
        list.Add(RegionsFromBitmap(hxofKeepRegionsAsUnion | hxofConnect8), u"Union");
        // An item without any features has to survive as well.
        list.Add(Create<api::Regions>(u"HxRegions"), u"Reset");
        list.AddEx(overlay, u"Overlay");
        list.SetCommandData(u"note");
    }
};

TEST_F(ListFileTest, WritesTheDocumentedText)
{
    const auto boxes = Create<api::Regions>(u"HxRegions");
    // The mask covers every option and the values are empty, so the text below can count on
    // "OptionFlags 0".
    boxes.SetOptionFlags(hxofAllFlags, hxofNoFlags);
    boxes.SetBox(0, 0.1f, 2, 12.5f, 1e9f);
    boxes.As<api::BasicFeatures>().SetFeatureDescriptions(0, u"Big");
    boxes.As<api::BasicFeatures>().SetDescription(u"All");
    // The extra information is an object, which has no text form: the expected line is "ExtraInfo
    // 0".
    list.AddEx(boxes, u"Café", hxhtaflDefault, Variant::Missing(), Variant(boxes));

    const std::string text = SavedText();
    // The date line changes with the time of the run, so it is matched by pattern and the rest
    // byte by byte.
    const size_t firstLine = text.find('\n') + 1;
    EXPECT_THAT(text.substr(0, firstLine),
                testing::MatchesRegex("' HxFeaturesList file created [A-Z][a-z]{2} [A-Z][a-z]{2} "
                                      "[ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n"));
    // The list's name is in the single-byte code page (é is E9), while names and descriptions of
    // features are UTF-16. A feature line holds type, status flags, number of values and the
    // values, here the four edges of the box. Floats appear in a short form that reads back
    // unchanged: 0.1f as 0.1, not as its long decimal expansion. The feature was given no name, so
    // the default "Rectangle" is written.
    EXPECT_EQ(text.substr(firstLine),
              "HxFeaturesList 3\nTypeOfList 0x10007000 ListCount 1\nCommandFlagsData " +
                  Store({"\0", 1}, {}) +
                  "Name Caf\xE9\nType 0x1004 OptionFlags 0 Count 1\nExtraInfo 0\nGraphOverlay 0\n"
                  "ItemName 0\nItemDesc " +
                  Wide("All") + "CoordNames 2\n0\n0\nItemCommandFlagsData " + Store("\1", false) +
                  "0x1004 0 4 0.1 2 12.5 1e+09\nFN " + Wide("Rectangle") + "FD " + Wide("Big") +
                  "-1 0 0 -1\n");
}

TEST_F(ListFileTest, ReadsAWrittenTextAndWritesItAgain)
{
    // Written exactly as the writer would do it, since the last check compares the saved text with
    // this one. The second feature carries status 0x20 and frame index 7, the first one 0 and -1.
    const std::string body =
        "HxFeaturesList 3\nTypeOfList 0x10007000 ListCount 1\nCommandFlagsData " +
        Store({"\0", 1}, u"note") + "Name Cells\nType 0x1114 OptionFlags 0 Count 2\nExtraInfo " +
        BlockOf(2.5) + "GraphOverlay 0\nItemName " + Wide("Nuclei") + "ItemDesc " +
        Wide("Stained") + "CoordNames 2\n" + Wide("east") + Wide("south") +
        "ItemCommandFlagsData " + Store("\1", false, {{0, 42}}) +
        "0x1014 0 5 1 2 11 8 30\n0x1014 0x20 5 0 0 8 4 60\nFN " + Wide("Nucleus") + "FD " +
        Wide("Big") + "-1 0 0 -1\nFN " + Wide("Cell") + "FD " + Wide("Small") + "-1 0x20 0x20 7\n";
    // A line that starts with an apostrophe is a remark, so the date in it does not matter.
    ASSERT_EQ(LoadText("' HxFeaturesList file created Mon Dec 28 17:52:59 2026\n" + body), 1);

    EXPECT_EQ(NamesIn(list), Names{"Cells"});
    EXPECT_EQ(list.CommandData().As<std::u16string>(), u"note");
    EXPECT_EQ(list.Item(0, hxhieExtraInfo).As<double>(), 2.5);
    const api::Regions cells = ItemAt(0);
    EXPECT_EQ(HXU::ToVector<LONG>(cells.FeatureStatusFlags()), (Longs{0, hxfsfDeselected}));
    const auto basics = cells.As<api::BasicFeatures>();
    EXPECT_EQ(basics.Name(), u"Nuclei");
    EXPECT_EQ(basics.Description(), u"Stained");
    EXPECT_TRUE(
        SameValue(basics.CoordinateDimensionNames(), MakeArray({Bstr(u"east"), Bstr(u"south")})));
    EXPECT_TRUE(SameValue(basics.FeatureNames(), MakeArray({Bstr(u"Nucleus"), Bstr(u"Cell")})));
    EXPECT_TRUE(SameValue(basics.FeatureDescriptions(), MakeArray({Bstr(u"Big"), Bstr(u"Small")})));
    EXPECT_EQ(HXU::ToVector<LONG>(basics.FeatureFrameIndices()), (Longs{-1, 7}));
    EXPECT_EQ(basics.DoCommand(hxbfcfDataGet).As<LONG>(), 42);
    // The item's store holds the flag byte 1 and the value false, yet the loaded item shows no
    // command flags. Saving it again must still give the same bytes.
    EXPECT_EQ(basics.CommandFlags(), 0);

    const std::string saved = SavedText();
    EXPECT_EQ(saved.substr(saved.find('\n') + 1), body);
}

TEST_F(ListFileTest, EverythingComesBackAsItWasSaved)
{
    FillList();
    // Loading replaces the items of the list, so a second list keeps the state from before for
    // comparison.
    const api::FeaturesList original = NewList();
    original.LoadList(list);
    const std::string text = SavedText();
    // Cleared after saving, so that "note" can only come back from the text.
    list.SetCommandData({});
    ASSERT_EQ(LoadText(text), 7);

    EXPECT_EQ(NamesIn(list), NamesIn(original));
    EXPECT_EQ(list.CommandData().As<std::u16string>(), u"note");
    EXPECT_EQ(HXU::ToVector<LONG>(list.Item(0, hxhieExtraInfo)), (Longs{1, 2}));
    // Stops before the seventh item, which is an overlay and has no Features interface.
    for (LONG index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        const auto before = api::Features::Query(original.Item(index));
        const auto after = ItemAt<api::Features>(index);
        EXPECT_EQ(after.Signature(), before.Signature());
        EXPECT_EQ(after.OptionFlags(), before.OptionFlags());
        EXPECT_EQ(after.IsReset(), before.IsReset());
        // Type, like the flags and names below, is compared as a whole array, so the skipped index
        // 4 is covered too.
        EXPECT_TRUE(SameValue(after.Type(), before.Type()));
        EXPECT_TRUE(SameValue(after.FeatureStatusFlags(), before.FeatureStatusFlags()));
        EXPECT_EQ(after.AutoDisplayOverlay().Count(), before.AutoDisplayOverlay().Count());
        const auto was = before.As<api::BasicFeatures>();
        const auto is = after.As<api::BasicFeatures>();
        EXPECT_EQ(is.Name(), was.Name());
        EXPECT_TRUE(SameValue(is.CoordinateDimensionNames(), was.CoordinateDimensionNames()));
        EXPECT_TRUE(SameValue(is.FeatureNames(), was.FeatureNames()));
        EXPECT_TRUE(SameValue(is.FeatureFrameIndices(), was.FeatureFrameIndices()));
        EXPECT_TRUE(SameValue(is.DoCommand(hxbfcfDataGet), was.DoCommand(hxbfcfDataGet)));
    }
    // The hole is the middle pixel of the ring.
    EXPECT_EQ(ItemAt(u"Pixels").Holes().Count(), 1);
    // One object for each of the five shapes that FillList() puts into the regions.
    EXPECT_EQ(ItemAt<api::GraphOverlay>(u"Overlay").Count(), 5);
}

TEST_F(ListFileTest, GraphicObjectsStayWithTheirFeatures)
{
    AddBoxes(2);
    // The two boxes are features 0 and 1, so the drawn circle becomes feature 2.
    Draw(overlay, kGraphObjCircleClass, {{10, 10}, {10, 20}}).SetBorderColor(0x123456);
    // Feature 0 stays but loses its graphic object; loading must not give it a new one or shift
    // the objects of the others.
    regions.DisplayedObjects(0).UnlinkGraphObj();
    list.Add(regions, u"A");
    LoadText(SavedText());

    const api::Regions loaded = ItemAt(0);
    EXPECT_FALSE(ObjectOf(loaded, 0));
    const api::GraphObj circle = ObjectOf(loaded, 2);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle.BorderColor(), 0x123456);
    // Moving the loaded circle must change the loaded feature, which proves that the link is live
    // and not just a picture. The source regions still have the old place and serve as the
    // measure; box 1 must not move along.
    circle.SetPosition(40, 30);
    EXPECT_NE(BoundsOf(loaded, 2), BoundsOf(regions, 2));
    EXPECT_EQ(BoundsOf(loaded, 1), BoundsOf(regions, 1));
}

TEST_F(ListFileTest, ARegionShownAsABitmapLoadsAsAnOutlineAmongShapes)
{
    const api::Regions mixed = RegionsFromBitmap(hxofDisplayRegionHoles);
    // The ring and the dot are regions 0 and 1, so the box is the third. After loading, the ring
    // is an outline without a graphic object, while the box still has one.
    mixed.SetBox(2, 20, 20, 30, 30);
    list.Add(mixed, u"A");
    LoadText(SavedText());
    EXPECT_EQ(ItemAt(0).Type(0).As<LONG>(), hxftOutline);
    EXPECT_FALSE(ObjectOf(ItemAt(0), 0));
    EXPECT_TRUE(ObjectOf(ItemAt(0), 2));
}

TEST_F(ListFileTest, SavingLeavesTheItemsAsTheyAre)
{
    list.Add(regions, u"A");
    const auto basics = ItemAt<api::BasicFeatures>(0);
    basics.SetCommandFlags(hxbfcfNoDefaultNames, hxbfcfNoDefaultNames);
    // An object as command data and a set flag are both things that writing could disturb. The
    // live item must still have them afterwards, and the text must load.
    basics.SetCommandData(Variant(overlay));
    const std::string text = SavedText();
    EXPECT_EQ(basics.CommandFlags(), hxbfcfNoDefaultNames);
    EXPECT_TRUE(basics.CommandData().IsObject());
    EXPECT_EQ(LoadText(text), 1);
}

TEST_F(ListFileTest, NamesThatTheCodePageLacksStayApart)
{
    // Neither Greek letter exists in the code page, so both are written as "?". On loading, the
    // second would collide with the first and gets a number instead of replacing it.
    list.Add(regions, u"α");
    list.Add(regions, u"β");
    LoadText(SavedText());
    EXPECT_EQ(NamesIn(list), (Names{"?", "?2"}));
}

TEST_F(ListFileTest, ReadsEveryVersion)
{
    // Spaces around the name and the carriage return are dropped. Numbers such as 1100 are
    // hexadecimal even without the 0x.
    const std::string item = "Name  Old \r\nType 1100 OptionFlags 0 Count 1\n";
    const std::string bitmap = "Name Old\nType 0x1400 OptionFlags 0x1 Count 2\n";
    const std::string pixels = " 0 -1 5 6 0 " + BlockOf(RingAndDot());
    const std::string unnamed = "FN 0\nFD 0\n3 0 0 -1\n";
    // The cases go from version 1 to 3 and then to the short form without a header. The bounds
    // follow from the numbers: an ellipse with centre (10, 10) and size 8 by 4 gives 6, 8, 14, 12;
    // the ring placed at (5, 6) gives 5, 6, 7, 8; the byte C0 is two pixels, giving 5, 6, 6, 6.
    // The overlay data "foreign" cannot be understood but does not stop the item from loading.
    const struct {
        std::string text;
        hxFeaturesType type;
        Floats bounds;
    } kCases[] = {
        {"' remark\n" + Header(1) + "' remark\n" + item + "1001 20 6 1 2 9 2 +5 8e0\r\n",
         hxftOutline,
         {1, 2, 9, 8}},
        {Header(1, 5) + item + "0x1002 0 5 10 10 8 4 0\n", hxftEllipse, {6, 8, 14, 12}},
        {Header(2) + item + "0x1014 0 5 0 0 8 4 90\n", hxftBox, {0, 0, 8, 4}},
        {Header(2) + bitmap + pixels, hxftScanList, {5, 6, 7, 8}},
        {Header(3) + bitmap + Properties() + " 0 0 5 6 0 " +
             BlockOf(MakeArray(Bytes{0xC0, 0, 0, 0}, {1, 4})) + unnamed + unnamed,
         hxftBox,
         {5, 6, 6, 6}},
        {Header(3) + item + Properties("7\nforeign\n") + "0x1004 0 4 1 2 3 4\n" + unnamed,
         hxftBox,
         {1, 2, 3, 4}},
        {"Box 0 2\nOld 10 20 30 40\r\n", hxftFreeBox, {10, 20, 30, 40}},
        {"Ellipse 0 3 Old 10 20 30 40 7 7", hxftFreeEllipse, {10, 20, 30, 40}},
        {"Polygon 0 3\n Old\t1 2  9 2 5 8\n", hxftOutline, {1, 2, 9, 8}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(LoadText(c.text), 1);
        EXPECT_EQ(ItemAt(u"Old").Type(hxfsAll).As<LONG>(), c.type);
        EXPECT_THAT(BoundsOf(ItemAt(0), 0), testing::Pointwise(testing::FloatEq(), c.bounds));
    }
    // An overlay without content after one with content has nothing to be added.
    list.RemoveAll();
    list.AddEx(overlay, u"Overlay");
    const std::string empty = "Name Empty\nType 0x10000000 OptionFlags 0 Count 0\nExtraInfo 0\n"
                              "GraphOverlay 0\n";
    EXPECT_EQ(LoadText(SavedText() + empty), 1);
    EXPECT_EQ(NamesIn(list), Names{"Overlay"});

    // The point count decides where the name ends. Two points take the last four numbers, which
    // leaves "Well 7"; with no points the whole line "Well 8" is the name.
    LoadText("Box 0 2\nWell 7 1 2 3 4\nPolygon 0 0\nWell 8\n");
    EXPECT_EQ(NamesIn(list), (Names{"Well 7", "Well 8"}));
    EXPECT_EQ(ItemAt(0).OptionFlags(), 0x600F0);
}

TEST_F(ListFileTest, AnItemInheritsNothingFromTheOneBefore)
{
    // The first item has a union option, a description and an appearance, and the second has none
    // of them. If the option were carried over, the two overlapping boxes would merge and the
    // count would be 1.
    const api::Regions first = RegionsFromBitmap(hxofKeepRegionsAsUnion);
    first.As<api::BasicFeatures>().SetDescription(u"First");
    list.Add(first, u"A");
    regions.SetBox(0, 0, 0, 9, 9);
    regions.SetBox(1, 5, 5, 15, 15);
    list.AddEx(regions, u"B", hxhtaflDoNotKeepAppearance);
    LoadText(SavedText());
    EXPECT_EQ(ItemAt(1).Count(), 2);
    EXPECT_EQ(ItemAt(1).DisplayOverlays().Count(), 0);
    EXPECT_EQ(ItemAt<api::BasicFeatures>(1).Description(), u"");
}

TEST_F(ListFileTest, RefusesDamagedTexts)
{
    const std::string regionItem = "Name A\nType 0x1000 OptionFlags 0 Count 1\n";
    const std::string v1 = Header(1) + regionItem;
    const std::string v3 = Header(3) + regionItem;
    const std::string bitmap = Header(2) + "Name A\nType 0x1400 OptionFlags 0 Count 1\n";
    // Most cases break one rule. An ellipse needs five values, not four; 1e39 is beyond the range
    // of a float; a line must not hold more values than it announces; a box must not end at 5 if
    // it starts at 10. A bitmap row of four bytes is 32 pixels wide, so a left edge of 2147483640
    // would run past the largest LONG. In the last case the only point uses up both numbers and
    // leaves no name.
    const struct {
        std::string text;
        HRESULT code = kDamaged;
    } kCases[] = {
        {Header(4)},
        {"' one\n' two\n" + Header(1)},
        {Header(1) + "Name " + std::string(255, 'n') + "\nType 0x1000 OptionFlags 0 Count 0\n"},
        {Header(1) + "Name A\nType 0x1 OptionFlags 0 Count 0\n"},
        {Header(1) + "Name A\nType 0x1000 OptionFlags 0 Count -1\n"},
        {Header(1) + "Name A\nType 0x2000 OptionFlags 0 Count 1\n0x1004 0 4 1 2 3 4\n"},
        {v1 + "0x1400 0 2 1 2\n"},
        {v1 + "0x1001 0 2000000000 1 2\n"},
        {v1 + "0x1002 0 4 1 2 3 4\n"},
        {v1 + "0x1001 0 2 1 1e39\n"},
        {v1 + "0x1001 0 2 1 2 3\n"},
        {v3 + "0x1001 0 2 1 2\n"},
        {v3 + "ExtraInfo 2000000000\n"},
        {v3 + "ExtraInfo 0\nGraphOverlay 0\nItemName 3 abc\n"},
        {bitmap + " 0 0 2147483640 0 0 " + BlockOf(RingAndDot())},
        {bitmap + " 0 0 0 0 0 " + BlockOf(MakeArray(Longs{1, 2}, {2, 1})), OwnCode(0xFE07)},
        {Header(2) + "Name A\nType 0x10000000 OptionFlags 0 Count 0\n", E_POINTER},
        {"Star 0 1\nA 1 2\n"},
        {"Box 0 2\nA 10 20 5 30\n"},
        {"Polygon 0 1\nA -1 2\n"},
        {"Polygon 0 1\n1 2\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_REPORTED(c.code, LoadText(c.text));
        // A refused text must not leave a half-built item registered under the list.
        EXPECT_EQ(ObjectsUnderList(), 0u);
    }
}

TEST_F(ListFileTest, EveryTruncationLoadsOrFailsCleanly)
{
    regions.SetEllipse(0, 5, 5, 4, 2);
    list.AddEx(regions, u"A", hxhtaflDoNotKeepAppearance);
    list.AddEx(RegionsFromBitmap(hxofNoFlags), u"B", hxhtaflDoNotKeepAppearance);
    const std::string text = SavedText();
    // Starts at 2 because a single character is refused with a different code.
    for (size_t length = 2; length < text.size(); ++length) {
        const HRESULT code = ToHResult([&] { LoadText(text.substr(0, length)); });
        ASSERT_THAT(code, testing::AnyOf(S_OK, HXU::ReportedCode(kDamaged))) << length;
        // The cut always falls inside the last item or before it, so that item must not appear.
        ASSERT_LT(list.Count(), 2) << length;
    }
}

TEST_F(ListFileTest, LoadModesAndTheirNotifications)
{
    const std::string text = "Box 0 0\nA\nBox 0 0\nB\n";
    // Replacing an empty list by an empty one changes nothing and is not announced.
    LoadText(Header(3, 0));
    EXPECT_EQ(notifications.TakeChanges(), Longs{});
    LoadText(text);
    // Merging replaces A and B by the new items of the same names; appending keeps them and
    // numbers the newcomers.
    LoadText(text, hxhlflMergeWithList);
    LoadText(text, hxhlflAppendToList);
    EXPECT_EQ(NamesIn(list), (Names{"A", "B", "A2", "B2"}));
    LoadText(Header(3, 0));
    // A load is announced once, however many items it brings, and the load that empties the list
    // counts as a removal.
    EXPECT_EQ(notifications.TakeChanges(), (Longs{kAdded, kAdded, kAdded, kRemoved}));

    list.SetTypeOfList(hxftEmptyPoints);
    // Changing the type sends a notification of its own, which must not be counted below.
    notifications.Take();
    // Only points are allowed. The first item fits and stays, under the default name because its
    // own is empty; the second holds lines and ends the load with an error, and no change is
    // announced.
    EXPECT_REPORTED(OwnCode(333),
                    LoadText(Header(1) + "Name\nType 0x4000 OptionFlags 0 Count 0\n"
                                         "Name L\nType 0x2000 OptionFlags 0 Count 0\n"));
    EXPECT_EQ(NamesIn(list), Names{"HxFLItem"});
    EXPECT_EQ(notifications.TakeChanges(), Longs{});

    // Only a list that is replaced takes the settings of the text.
    const std::string settings = "HxFeaturesList 3\nTypeOfList 0x10007000 ListCount 0\n"
                                 "CommandFlagsData " +
                                 Store({"\0", 1}, u"read");
    list.SetCommandData(u"kept");
    LoadText(settings, hxhlflMergeWithList);
    LoadText(settings, hxhlflAppendToList);
    EXPECT_EQ(list.CommandData().As<std::u16string>(), u"kept");
    LoadText(settings);
    EXPECT_EQ(list.CommandData().As<std::u16string>(), u"read");
}

TEST_F(ListFileTest, TravelsInFilesStreamsStoragesAndBytes)
{
    AddBoxes(2);
    list.Add(regions, u"A");
    const auto size = static_cast<LONG>(SavedText().size());
    const Storage storage = Storage::InMemory();
    const ByteStream stream = ByteStream::InMemory();
    for (Variant carrier : {Variant(PathText(userFolder / "cells.txt")), Variant(stream.Get()),
                            Variant(storage.Get()), Variant()}) {
        // For an empty Variant, which receives the bytes themselves, the result is one more than
        // the length of the text.
        const LONG expected = carrier.IsEmpty() ? size + 1 : size;
        EXPECT_EQ(list.SaveList(&carrier), expected);
        EXPECT_EQ(list.LoadList(carrier), 1);
    }
    // Two saves may fall into different seconds, so the date line is left out.
    const auto afterDate = [](std::string_view text) { return text.substr(text.find('\n')); };
    EXPECT_EQ(afterDate(AsText(storage.ReadStream(u"Contents"))), afterDate(SavedText()));

    // A stream is written where it stands, but read from its start: a second text there is damage.
    const ByteStream twice = ByteStream::InMemory();
    for (Variant carrier : {Variant(twice.Get()), Variant(twice.Get())})
        list.SaveList(&carrier);
    EXPECT_EQ(twice.Size(), 2u * size);
    EXPECT_REPORTED(kDamaged, list.LoadList(Variant(twice.Get())));

    // Takes its own copy, since SaveList needs a Variant it can write to.
    const auto saveTo = [&](Variant carrier) { list.SaveList(&carrier); };
    const Variant nowhere = PathText(userFolder / "absent" / "cells.txt");
    // A path that cannot be opened gives the same code in both directions, but an unsuitable
    // carrier has one code for loading and another for saving.
    EXPECT_REPORTED(OwnCode(334), saveTo(nowhere));
    EXPECT_REPORTED(OwnCode(334), list.LoadList(nowhere));
    EXPECT_REPORTED(OwnCode(335), list.LoadList(regions));
    EXPECT_REPORTED(OwnCode(336), saveTo(regions));
    EXPECT_REPORTED(OwnCode(336), saveTo(5));
    EXPECT_REPORTED(HRESULT(0x8C40014C), LoadText("H"));
    // The item from the last successful load is still there after the failed ones.
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ListFileTest, AFailedSaveLeavesTheFile)
{
    WriteWholeFile(userFolder / "cells.txt", Bytes{1, 2, 3});
    list.Add(regions, u"A");
    // The item's object is taken out of the object manager while the list still holds the entry,
    // so saving fails halfway through. The file must then keep its old three bytes.
    engine.ItemOf(ItemAt(0)).Remove();
    Variant path = PathText(userFolder / "cells.txt");
    EXPECT_REPORTED(E_POINTER, list.SaveList(&path));
    EXPECT_EQ(ReadWholeFile(userFolder / "cells.txt"), (Bytes{1, 2, 3}));
}

TEST_F(ListFileTest, ASaveThatCannotBeWrittenFailsAndKeepsTheEarlierFile)
{
    const ScratchFolder folder;
    // A list with many kinds of items gives the failing saves a text of some length.
    FillList();
    Variant path = PathText(folder / "cells.txt");
    ExpectFailedSavesKeepTheFile(folder / "cells.txt", [&] { list.SaveList(&path); });
}

TEST_F(ListFileTest, SurvivesDamagedTexts)
{
    regions.SetEllipse(0, 5, 5, 4, 2, 30);
    list.AddEx(regions, u"Shown", hxhtaflDefault, Variant::Missing(), MakeArray({1, 2}));
    const std::string shapes = "Name A\nType 0x1000 OptionFlags 0 Count 3\n"
                               "0x1001 0 6 1 2 9 2 5 8\n0x1002 0 5 10 10 8 4 0\n"
                               "0x1014 0 5 0 0 8 4 90\n";
    const std::string lines = "Name B\nType 0x2000 OptionFlags 0 Count 1\n0x2001 0 4 1 2 3 4\n";
    const std::string pixels = "Name C\nType 0x1400 OptionFlags 0x1 Count 2\n 0 -1 5 6 0 ";
    // The starting texts lead into different parts of the reader: version 3 with appearance and
    // extra information, version 2 with shapes and lines, a packed bitmap, and the form without a
    // header.
    const std::vector<Bytes> texts = {
        BytesOf(SavedText()),
        BytesOf(Header(2, 2) + shapes + lines),
        BytesOf(Header(2) + pixels + BlockOf(RingAndDot())),
        BytesOf("Box 0 2\nA 10 20 30 40\nEllipse 0 2 B 1 2 9 8\nPolygon 0 3\nC 1 2 9 2 5 8\n"),
    };
    ExpectSurvivesDamage(texts, [&](const Bytes& text) {
        LoadText(AsText(text));
        // Whatever a damaged text still managed to load must also be something that can be
        // written.
        SavedText();
    });
}

} // namespace
} // namespace hx::test
