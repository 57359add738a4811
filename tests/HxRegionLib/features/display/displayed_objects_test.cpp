#include "interfaces/host/errors.h"
#include "platform/graphics/font.h"
#include "platform/text/numbers.h"
#include "tests/HxRegionLib/features/display/display_fixture.h"

#include <cmath>

namespace hx::test {
namespace {

using Objects = std::vector<api::GraphObj>;

/// Three boxes in two overlays; the second has no object in the master overlay.
class DisplayedObjectsTest : public DisplayTest {
protected:
    DisplayedObjectsTest()
    {
        AddBoxes(3);
        shown = ObjectsOf(overlay);
        twins = ObjectsOf(second);
        overlays.LinkFeatureToGraphObj(-2, shown[1]);
    }

    api::DisplayedObjects With(hxDisplayedObjectsFlags flags, const Variant& templateIds = {}) const
    {
        return regions.DisplayedObjects({}, {}, templateIds, flags);
    }

    const api::GraphOverlay second = overlays.Add(u"Second");
    Objects shown;
    Objects twins;
};

TEST_F(DisplayedObjectsTest, IsFilledAsTheArgumentsSay)
{
    const auto covering = Create<api::Regions>(u"HxRegions");
    covering.SetBox(0, 19, 0, 22, 2);
    const struct {
        api::DisplayedObjects collection;
        Objects expected;
    } cases[] = {
        {regions.DisplayedObjects(), {shown[0], nullptr, shown[2]}},
        {regions.DisplayedObjects(HXU::MakeArray({2, 0}), second), {twins[2], twins[0]}},
        {regions.DisplayedObjects(covering), {shown[2]}},
        {With(hxdoAllOverlays), {shown[0], twins[1], shown[2]}},
        {With(hxdoOneGraphObjPerFeature), {shown[0], shown[2]}},
        {With(hxdoOneGraphObjPerFeature | hxdoAllOverlays),
         {shown[0], twins[0], twins[1], shown[2], twins[2]}},
        {With(hxdoOneGraphObjPerFeature, -1), {shown[0], shown[2]}},
        {With(hxdoNoFlags, HXU::MakeArray({2, 3})), Objects(3)},
        {With(hxdoNoFlags, HXU::NewArray<LONG>(0)), {}},
        {With(hxdoDoNotPopulate | hxdoGetTemplates), {}},
        {covering.DisplayedObjects(), {}},
        {With(hxdoGetTemplates | hxdoLabelTemplatesOnly | hxdoAllOverlays),
         {overlay.Template(kGraphObjTextClass), second.Template(kGraphObjTextClass)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectsOf(c.collection), c.expected) << &c - cases;

    const api::GraphObj line = overlay.Template(kGraphObjLineClass, 5);
    EXPECT_EQ(ObjectsOf(With(hxdoGetTemplates, 5)), Objects{line});
    EXPECT_EQ(With(hxdoGetTemplates | hxdoMasterTemplatesOnly, 5).Count(), 0);
    EXPECT_REPORTED(hxheIndexOutOfRange, regions.DisplayedObjects(3));
    EXPECT_REPORTED(hxheObjectRequired, regions.DisplayedObjects({}, 1));
}

TEST_F(DisplayedObjectsTest, IsAListThatKeepsItsFeaturesAlive)
{
    const api::DisplayedObjects objects = regions.DisplayedObjects();
    objects.Add(twins[0]);
    objects.Add(shown[0]);
    objects.Remove(shown[2]);
    objects.Remove(twins[2]);
    objects.Remove(0);
    EXPECT_EQ(ObjectsOf(objects), (Objects{nullptr, twins[0]}));
    EXPECT_FALSE(objects.Item(shown[0]));
    EXPECT_REPORTED(hxheIndexOutOfRange, objects.Item(2));
    EXPECT_ERROR(E_POINTER, objects.Add(nullptr));
    EXPECT_EQ(overlay.Count(), 3);

    EXPECT_EQ(Displayed(u"HxLines").DisplayedObjects().Parent().Count(), 0);
}

TEST_F(DisplayedObjectsTest, SettersChangeEveryObjectAndAnnounceIt)
{
    ChangeLog log(regions);
    const api::DisplayedObjects objects = regions.DisplayedObjects();
    objects.SetColors(0x112233, hxdoscSetFillColor | hxdoscSetLabelColor);
    objects.SetBorderWidth(3);
    objects.SetFillStyle(hxgfHatched);
    objects.SetBorderStyle(hxgbDotted);
    objects.SetStyle(hxgsMovable, hxgsNone);
    objects.SetSelected(true);
    objects.SetLineEnding(hxgeEnd, hxglArrow);
    objects.SetLabelOffset(4, -5);
    objects.SetPointShape(hxgpSquare);
    EXPECT_ERROR(E_INVALIDARG, objects.SetColors(0x1000000));
    With(hxdoDoNotPopulate).SetBorderWidth(1);
    regions.DisplayedObjects(1, second).ImportProperties(shown[0]);

    for (const api::GraphObj& object : {shown[0], shown[2], twins[1]}) {
        EXPECT_EQ(object.FillColor(), 0x112233);
        EXPECT_EQ(object.BorderColor(), 0xFF);
        EXPECT_EQ(object.Label().TextColor(), 0xFF) << "it has no label yet";
        EXPECT_EQ(object.BorderWidth(), 3);
        EXPECT_EQ(object.FillStyle(), hxgfHatched);
        EXPECT_EQ(object.BorderStyle(), hxgbDotted);
        EXPECT_EQ(object.Style(hxgsMovable), hxgsNone);
        EXPECT_EQ(object.LineEnding(hxgeEnd), hxglArrow);
        LONG x = 0;
        LONG y = 0;
        object.GetLabelOffset(x, y);
        EXPECT_EQ(std::pair(x, y), std::pair(4, -5));
    }
    EXPECT_TRUE(shown[2].Selected());

    const Changes changes = log.Take();
    ASSERT_EQ(changes.size(), 10u);
    EXPECT_EQ(changes[0], (Change{ID_IDisplayedObjects_SetColors, hxfcmAppearanceOnly, -1}));
    EXPECT_EQ(changes[9], (Change{ID_IDisplayedObjects_ImportProperties, hxfcmAppearanceOnly, 1}));

    const api::Features points = Displayed(u"HxPoints");
    points.SetFeaturePoints(0, HXU::MakeArray({1.f, 2.f}));
    points.DisplayedObjects().SetPointShape(hxgpCircle);
    points.DisplayedObjects().SetPointScalePercent(250);
    EXPECT_EQ(ObjectOf(points, 0).As<api::GraphObjPoint>().Shape(), hxgpCircle);
    EXPECT_EQ(ObjectOf(points, 0).As<api::GraphObjPoint>().ScalePercent(), 250);
}

TEST_F(DisplayedObjectsTest, LabelsShowTheChosenValueInTheClientsFormat)
{
    regions.SetSourceFlags(2, -1, LONG(0x800000AB));
    const struct {
        hxSetLabelTextFlags number;
        std::u16string text;
        Variant sourceData;
        std::u16string expected;
    } cases[] = {
        {hxsltDisplayFeatureIndex, u"Cell %03ld µ", {}, u"Cell 002 µ"},
        {hxsltDisplayFeatureIndex, u"%.1f", {}, u"2.0"},
        {hxsltDisplayFeatureIndex, u"100%%", {}, u"100%"},
        {hxsltDisplayFeatureID, u"%d", {}, FormatInteger(regions.Identifier(2).As<LONG>())},
        {hxsltDisplayGraphID, u"%-3u|", {}, u"3  |"},
        {hxsltDisplaySourceFlags, u"%#X", {}, u"0X800000AB"},
        {hxsltDisplaySourceData, u"%+.2e%%", 1234.5, u"+1.23e+03%"},
        {hxsltDisplaySourceData, u"%d", -2.7f, u"-3"},
        {hxsltDisplaySourceData, u"%d", std::nan(""), u"nan"},
        {hxsltDisplaySourceData, u"%i", short{7}, u"7"},
        {hxsltDisplaySourceData, u"%d", u"50%s", u"50%s"},
        {hxsltDisplaySourceData, u"%-999d", 1, u"1" + std::u16string(261, u' ')},
        {hxsltDisplaySourceData, u"%d", HXU::MakeArray({1, 2}), u""},
        {hxsltDisplayFeatureIndex, u"", {}, u""},
        {hxsltNoFlags, u"#%d", {}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        regions.SetSourceData(2, c.sourceData);
        regions.DisplayedObjects().SetLabelText(c.text, c.number | hxsltLabelCenter);
        EXPECT_EQ(shown[2].Label().Text(), c.expected);
        EXPECT_EQ(shown[2].Style(hxgsLabelHidden), c.expected.empty() ? hxgsLabelHidden : hxgsNone);
        EXPECT_EQ(shown[2].Style(hxgsAutoRedraw), hxgsAutoRedraw);
    }
}

TEST_F(DisplayedObjectsTest, LabelsTakeColourFontAndPlace)
{
    const api::DisplayedObjects objects = regions.DisplayedObjects();
    const api::GraphObjText label = shown[0].Label();
    const auto options = label.As<api::GraphLabelOptions>();
    shown[0].SetBorderColor(0x0000AA);
    shown[0].SetFillColor(0x00BB00);
    options.SetOptions(hxgoMoved, hxgoMoved);

    objects.SetLabelText(u"%d", hxsltDefault, -1, MakeFont({.points = 9}));
    EXPECT_EQ(shown[0].Style(hxgsLabelMask), hxgsLabelCenter | hxgsLabelOnTop);
    EXPECT_EQ(label.TextColor(), 0x0000AA);
    EXPECT_EQ(DescribeFont(label.Font().Get()).points, 9);
    EXPECT_EQ(options.Options(hxgoMoved), hxgoNone);

    objects.SetLabelText(u"%d", hxsltLabelTopleft | hxsltCopyFillColor | hxsltDisplayGraphID);
    EXPECT_EQ(label.TextColor(), 0x00BB00);
    objects.SetLabelText(u"%d", hxsltDefault, 0xCC0000);
    EXPECT_EQ(label.TextColor(), 0xCC0000);
    objects.SetColors(0x010203);
    EXPECT_EQ(label.TextColor(), 0x010203);

    for (const char16_t* text : {u"%s", u"%n", u"%d %d", u"%*d", u"50%", u"%99999999d"})
        EXPECT_ERROR(E_INVALIDARG, objects.SetLabelText(text, hxsltLabelInside | hxsltDefault));
    EXPECT_REPORTED(hxheWrongInterface, objects.SetLabelText(u"%d", hxsltDefault, -1, regions));
    EXPECT_REPORTED(hxheObjectRequired, objects.SetLabelText(u"%d", hxsltDefault, -1, 9));
    EXPECT_EQ(shown[0].Style(hxgsLabelInside), hxgsNone);

    objects.SetLabelText(u"other", hxsltNoFlags);
    EXPECT_EQ(shown[0].Style(hxgsLabelMask), hxgsNone);
    EXPECT_EQ(label.Text(), u"0");
}

TEST_F(DisplayedObjectsTest, DeletingRemovesTheFeaturesAndUnlinkingLeavesThem)
{
    const api::DisplayedObjects withGap = regions.DisplayedObjects();
    EXPECT_ERROR(E_POINTER, withGap.RemoveGraphObj());
    EXPECT_EQ(withGap.Count(), 3);
    EXPECT_EQ(regions.Count(), 2);

    withGap.UnlinkGraphObj();
    shown[2].Remove();
    EXPECT_EQ(regions.Count(), 2);

    const api::DisplayedObjects rest = regions.DisplayedObjects({}, second);
    rest.RemoveGraphObj();
    EXPECT_EQ(rest.Count(), 0);
    EXPECT_EQ(regions.Count(), 0);
}

} // namespace
} // namespace hx::test
