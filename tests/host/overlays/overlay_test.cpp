/*
 * Tests the graphic overlay through its public interface: templates and inheritance, handles,
 * late-bound access, events, object lifetime, and saving, loading and copying. OverlayTest gives
 * each test an overlay of its own, and Saved turns its state into bytes for comparing or damaging.
 * Event tests connect sinks to the overlay: EventLog writes down what it is told as short strings,
 * and Remover changes the overlay from inside a notification. Identifiers count up from 1 in a new
 * overlay, and the expected event strings depend on that, so the order in which a test creates
 * objects matters.
 */
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "platform/graphics/font.h"
#include "platform/storage/byte_stream.h"
#include "platform/typelib/dispatch_impl.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"
#include "tests/support/overlays.h"

#include <cmath>

namespace hx::test {
namespace {

using Events = std::vector<std::string>;

class EventLog final : public Implements<DispatchImpl<_IHxGraphOverlayEvents>> {
public:
    // Empties the log as it returns it, so each call yields only the events since the one before.
    Events Take() { return std::exchange(events_, {}); }

    HRESULT ObjectCreated(IHxGraphOverlay*, IHxGraphObj* o) override { return Note("created", o); }
    HRESULT ObjectChanged(IHxGraphOverlay*, IHxGraphObj* o) override { return Note("changed", o); }
    HRESULT ObjectDragged(IHxGraphOverlay*, IHxGraphObj* o) override { return Note("dragged", o); }
    HRESULT ObjectDetached(IHxGraphOverlay*, IHxGraphObj* o) override { return Note("gone", o); }

    HRESULT ObjectRemoved(IHxGraphOverlay* overlay, IHxGraphObj* object) override
    {
        // The object must still know its overlay while its removal is being announced. It loses
        // the link only afterwards.
        EXPECT_EQ(api::GraphObj(object).Overlay().Raw(), overlay);
        return Note("removed", object);
    }

    HRESULT ObjectPropertyChanged(IHxGraphOverlay*, IHxGraphObj* object, LONG id) override
    {
        return Note("set " + std::to_string(id) + " of", object);
    }

private:
    HRESULT Note(const std::string& what, const api::GraphObj& object)
    {
        events_.push_back(what + " " + std::to_string(object.ID()));
        return S_OK;
    }

    Events events_;
};

/// Removes one object when another is removed, as a features object does with the other objects
/// of a deleted feature.
class Remover final : public Implements<DispatchImpl<_IHxGraphOverlayEvents>> {
public:
    Remover(LONG trigger, api::GraphObj victim) : trigger_(trigger), victim_(std::move(victim)) {}

    HRESULT ObjectRemoved(IHxGraphOverlay*, IHxGraphObj* object) override
    {
        // This removal runs inside the notification for another object, so the overlay sends a
        // nested ObjectRemoved before the outer one has returned.
        if (api::GraphObj(object).ID() == trigger_)
            victim_.Remove();
        return S_OK;
    }

    HRESULT ObjectCreated(IHxGraphOverlay*, IHxGraphObj*) override { return S_OK; }
    HRESULT ObjectChanged(IHxGraphOverlay*, IHxGraphObj*) override { return S_OK; }
    HRESULT ObjectDragged(IHxGraphOverlay*, IHxGraphObj*) override { return S_OK; }
    HRESULT ObjectDetached(IHxGraphOverlay*, IHxGraphObj*) override { return S_OK; }
    HRESULT ObjectPropertyChanged(IHxGraphOverlay*, IHxGraphObj*, LONG) override { return S_OK; }

private:
    const LONG trigger_;
    const api::GraphObj victim_;
};

class OverlayTest : public HostTest {
protected:
    api::GraphOverlay NewOverlay() const { return Create<api::GraphOverlay>(u"HxGraphOverlay"); }

    Bytes Saved() const
    {
        const ByteStream stream = ByteStream::InMemory();
        overlay.Save(stream.Get());
        return stream.ReadAll();
    }

    // A fresh overlay for each test. The initializer may call NewOverlay because the HostTest base
    // is already constructed when members are initialized.
    const api::GraphOverlay overlay = NewOverlay();
};

TEST_F(OverlayTest, TemplatesInheritWhatWasNeverSetOnThem)
{
    overlay.Template(kGraphObjClass).SetBorderColor(0xFF);
    // The first argument says which style bits to set and the second gives their values, so this
    // switches Movable off and leaves the other bits inherited.
    overlay.Template(kGraphObjClass).SetStyle(hxgsMovable, hxgsNone);
    overlay.Template(kGraphObjPointClass).As<api::GraphObjPoint>().SetShape(hxgpCross);
    overlay.Template(kGraphObjTextClass).As<api::GraphObjText>().SetTextColor(0xABCDEF);
    overlay.Template(kGraphObjTextClass).SetFillStyle(hxgfSolid);
    overlay.Template(kGraphObjPointClass, 1).SetStyle(hxgsRotatable, hxgsRotatable);
    overlay.Template(kGraphObjClass, 1).SetBorderColor(0xFF00);

    const api::GraphObj point = overlay.CreateObject(kGraphObjPointClass, 1);
    // The general template with the point's own number, 1, comes before the general template 0,
    // whose 0xFF is hidden. The shape was set on no template numbered 1, so it comes from point
    // template 0.
    EXPECT_EQ(point.BorderColor(), 0xFF00);
    EXPECT_EQ(point.As<api::GraphObjPoint>().Shape(), hxgpCross);
    // Movable was cleared in general template 0 and Rotatable set in point template 1. Resizable
    // was never touched and keeps its default.
    EXPECT_EQ(point.Style(hxgsEditMask), hxgsRotatable | hxgsResizable);
    EXPECT_EQ(point.Label().TextColor(), 0xABCDEF);
    // The label takes its colour from the text template, but the solid fill set there is no
    // concern of the point itself.
    EXPECT_EQ(point.FillStyle(), hxgfHollow);
    // Line template 2 was never set up, so it falls back to general template 0. Asking for it also
    // creates it, which makes it one of the six templates counted below.
    EXPECT_EQ(overlay.Template(kGraphObjLineClass, 2).BorderColor(), 0xFF);

    overlay.Template(kGraphObjClass, 1).SetBorderColor(0);
    EXPECT_EQ(point.BorderColor(), 0xFF00) << "an object keeps what it started with";

    EXPECT_EQ(overlay.Count(), 1);
    EXPECT_EQ(ObjectsOf(overlay.Templates()).size(), 6u);
    // The masters are the templates numbered 0: general, point and text.
    EXPECT_EQ(ObjectsOf(overlay.Templates(hxtfMasterOnly)).size(), 3u);
    EXPECT_EQ(ObjectsOf(overlay.Templates(hxtfLabelsOnly)).size(), 1u);
}

TEST_F(OverlayTest, HandlesReshapeAndPositionMoves)
{
    const api::GraphObj box = Draw(overlay, kGraphObjRRectClass, {{10, 20}, {30, 60}});
    // The right handle moves only the right edge, to 50, and ignores the 999. The bottom left
    // handle then sets left to 0 and bottom to 40.
    box.SetHandle(hxghRight, 50, 999);
    box.SetHandle(hxghBottomLeft, 0, 40);
    EXPECT_EQ(PositionsOf(box), (Positions{{0, 20}, {50, 40}}));
    // The position is the top left corner, and the size of 50 by 20 is kept.
    box.SetPosition(5, 5);
    EXPECT_EQ(PositionsOf(box), (Positions{{5, 5}, {55, 25}}));

    const api::GraphObj polygon = Draw(overlay, kGraphObjPolyClass, {{0, 0}, {4, 0}, {4, 3}});
    // Vertex handles count from 1, so 3 is the last vertex of the triangle, and both 0 and 4 are
    // out of range.
    polygon.SetHandle(3, 7, 8);
    EXPECT_EQ(PositionsOf(polygon), (Positions{{0, 0}, {4, 0}, {7, 8}}));

    EXPECT_REPORTED(hxheIndexOutOfRange, polygon.SetHandle(4, 0, 0));
    EXPECT_REPORTED(hxheIndexOutOfRange, box.SetHandle(0, 0, 0));
    EXPECT_ERROR(E_INVALIDARG, box.SetPosition(NAN, 0));
    EXPECT_ERROR(E_INVALIDARG, overlay.CreateObject(u"HxGraphObjStar"));
    // The general class serves for templates only and cannot be created as an object.
    EXPECT_ERROR(E_INVALIDARG, overlay.CreateObject(kGraphObjClass));
}

TEST_F(OverlayTest, ScriptsReachTheMembersOfEachClass)
{
    const auto polygon = api::Dispatch::Query(overlay.Call(u"CreateObject", {kGraphObjPolyClass}));
    polygon.Put(u"Closed", true);
    polygon.Put(u"BorderWidth", 3);
    EXPECT_TRUE(polygon.As<api::GraphObjPoly>().Closed());
    EXPECT_EQ(polygon.As<api::GraphObj>().BorderWidth(), 3);
    EXPECT_ERROR(DISP_E_UNKNOWNNAME, polygon.Get(u"Square"));
}

TEST_F(OverlayTest, ImportingPropertiesLeavesTheFormAlone)
{
    const api::GraphObj source = overlay.CreateObject(kGraphObjPolyClass);
    source.SetFillColor(0x123456);
    source.SetSelected(true);
    source.Label().SetText(u"nucleus");
    const api::GraphObj target = overlay.CreateObject(kGraphObjPolyClass);
    target.As<api::GraphObjPoly>().SetClosed(true);

    target.ImportProperties(source);
    EXPECT_EQ(target.FillColor(), 0x123456);
    EXPECT_EQ(target.Label().Text(), u"nucleus");
    // Whether a polygon is closed belongs to its form and selection to the single object, so
    // neither is taken over, unlike the fill and the label.
    EXPECT_TRUE(target.As<api::GraphObjPoly>().Closed());
    EXPECT_FALSE(target.Selected());
}

TEST_F(OverlayTest, ReportsEachChangeOfAnObject)
{
    const auto log = Make<EventLog>();
    const EventConnection connection(overlay.Raw(), _IHxGraphOverlayEvents::kIid, log.Get());

    // Changing a template raises no event, so the log starts with the point.
    overlay.Template(kGraphObjLineClass).SetBorderWidth(2);
    const api::GraphObj point = Draw(overlay, kGraphObjPointClass, {{1, 2}});
    point.FinishCreation();
    point.SetAngle(30);
    overlay.SetState(hxovUserEdit | hxovDragging);
    point.SetPosition(3, 4);
    point.Remove();
    // Neither a second removal nor a move after removal may be reported: the list below ends with
    // a single "removed 1".
    point.Remove();
    point.SetPosition(5, 6);
    // Until FinishCreation announces the object as created, placing it counts as a change. Later
    // the angle is reported by its property number, and a move made in the dragging state as a
    // drag.
    EXPECT_EQ(log->Take(),
              (Events{"changed 1", "created 1", "set 10093 of 1", "dragged 1", "removed 1"}));
    EXPECT_FALSE(point.Overlay());
    EXPECT_EQ(point.Link()->overlay, nullptr);

    overlay.CreateObject(kGraphObjLineClass);
    overlay.Clear();
    overlay.CreateObject(kGraphObjLineClass);
    overlay.CopyFrom(NewOverlay());
    // Clear removes its objects, while CopyFrom detaches those it replaces. Neither line is
    // reported as created, since FinishCreation was not called, and the second gets 3 because
    // Clear does not restart the numbering.
    EXPECT_EQ(log->Take(), (Events{"removed 2", "gone 3"}));
}

TEST_F(OverlayTest, ClearingReportsEachObjectOnceWhateverTheSinksRemove)
{
    const api::GraphObj first = overlay.CreateObject(kGraphObjLineClass);
    const api::GraphObj second = overlay.CreateObject(kGraphObjLineClass);
    overlay.CreateObject(kGraphObjLineClass);
    const auto log = Make<EventLog>();
    const EventConnection logged(overlay.Raw(), _IHxGraphOverlayEvents::kIid, log.Get());
    const auto remover = Make<Remover>(first.ID(), second);
    const EventConnection removing(overlay.Raw(), _IHxGraphOverlayEvents::kIid, remover.Get());

    overlay.Clear();
    // Object 2 is removed by the sink while Clear is still at work, so Clear must not report it
    // again. The order is left open because the nested removal can upset it.
    EXPECT_THAT(log->Take(), testing::UnorderedElementsAre("removed 1", "removed 2", "removed 3"));
    EXPECT_EQ(overlay.Count(), 0);
    EXPECT_FALSE(second.Overlay());
}

TEST_F(OverlayTest, ObjectsOutliveTheirOverlay)
{
    // The overlay is a temporary, let go at the end of this statement, so everything below works
    // on an object without one. Its label and its text are the same string.
    const api::GraphObj object = NewOverlay().CreateObject(kGraphObjTextClass);
    object.Label().SetText(u"still here");
    EXPECT_EQ(object.As<api::GraphObjText>().Text(), u"still here");
    EXPECT_FALSE(object.Overlay());
}

TEST_F(OverlayTest, SavingAndCopyingKeepIdentifiersButNoLinks)
{
    overlay.Style().SetLayer(9);
    overlay.Template(kGraphObjClass, 2).SetFillColor(0x77);
    // Uses up identifier 1, so the box gets 2 and the polygon 3. A copy that numbered its objects
    // anew from 1 would fail the lookups below.
    overlay.CreateObject(kGraphObjLineClass).Remove();
    const api::GraphObj box = Draw(overlay, kGraphObjRRectClass, {{1.25f, 2}, {30, 40}}, 2);
    box.As<api::GraphObjRRect>().SetRoundness(3, 4);
    box.SetAngle(12.5);
    box.SetSelected(true);
    box.Label().SetText(u"µm²");
    box.Label().SetFont(MakeFont({.points = 11, .bold = true}));
    box.Link()->featureId = 5;
    const Positions vertices{{0, 0}, {4, 0.1f}, {4, 3}};
    const LONG polygonId = Draw(overlay, kGraphObjPolyClass, vertices).ID();

    const api::GraphOverlay loaded = NewOverlay();
    loaded.Load(ByteStream::InMemory(Saved()).Get());
    const api::GraphOverlay copied = NewOverlay();
    copied.CopyFrom(overlay);

    for (const api::GraphOverlay& twin : {loaded, copied}) {
        ASSERT_EQ(twin.Count(), 2);
        const api::GraphObj other = twin.Item(box.ID());
        EXPECT_EQ(PositionsOf(other), PositionsOf(box));
        EXPECT_EQ(other.Angle(), 12.5);
        EXPECT_EQ(other.TemplateID(), 2);
        EXPECT_TRUE(other.Selected());
        EXPECT_EQ(other.Label().Text(), u"µm²");
        EXPECT_EQ(DescribeFont(other.Label().Font().Get()),
                  (FontDescription{.points = 11, .bold = true}));
        // The feature number 5 set on the original does not travel, and the overlay pointer must
        // name the twin, not the source.
        EXPECT_EQ(*other.Link(), (HxGraphLink{.featureId = -1, .overlay = twin.Raw()}));
        EXPECT_EQ(PositionsOf(twin.Item(polygonId)), vertices);
        EXPECT_EQ(twin.Style().Layer(), 9);

        // The fill colour shows that template 2 came along, and the identifier that numbering goes
        // on past the objects taken over.
        const api::GraphObj next = twin.CreateObject(kGraphObjLineClass, 2);
        EXPECT_EQ(next.FillColor(), 0x77);
        EXPECT_GT(next.ID(), polygonId);
    }
}

TEST_F(OverlayTest, ForeignBytesLoadAsEmptyAndDamagedOnesChangeNothing)
{
    Draw(overlay, kGraphObjPolyClass, {{0, 0}, {4, 0}, {4, 3}});
    const Bytes saved = Saved();
    const std::size_t signatureSize = std::string_view("HxOverlay").size();

    // Every cut keeps the whole signature, so the bytes are recognised as an overlay and must fail
    // as damaged. Anything shorter could pass for foreign data, which loads as empty.
    for (std::size_t size = signatureSize; size < saved.size(); ++size) {
        const Bytes cut(saved.begin(), saved.begin() + size);
        EXPECT_ERROR(STG_E_DOCFILECORRUPT, overlay.Load(ByteStream::InMemory(cut).Get()));
    }
    EXPECT_EQ(Saved(), saved);

    ExpectSurvivesDamage({saved}, [&](const Bytes& damaged) {
        // Called through the arrow, Load hands back its HRESULT, so success and either error can
        // be accepted: some damage still leaves a readable overlay.
        const HRESULT code = overlay->Load(ByteStream::InMemory(damaged).Get());
        EXPECT_TRUE(code == S_OK || code == STG_E_DOCFILECORRUPT || code == STG_E_INVALIDHEADER);
    });

    overlay.Load(ByteStream::InMemory({1, 2, 3, 4}).Get());
    EXPECT_EQ(overlay.Count(), 0);
}

} // namespace
} // namespace hx::test
