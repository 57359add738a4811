/*
 * Exercises a features list in memory: adding, finding, renaming, moving, removing and loading
 * from another list. Items are copies that live under the list in the object manager, so tests
 * change or reset the source and look at both the entries and the registered objects.
 * Notifications are taken after a group of calls to show which of them counted as a change.
 */
#include "tests/HxRegionLib/features/list/list_fixture.h"

namespace hx::test {
namespace {

TEST_F(ListTest, KeepsACopyWithItsNamesOptionsAndCommandData)
{
    AddBoxes(2);
    regions.SetOptionFlags(hxofAoiOptions, hxofAoiOptions);
    const auto basics = regions.As<api::BasicFeatures>();
    basics.SetDescription(u"Nuclei");
    basics.DoCommand(hxbfcfDataSet, Variant(overlay));
    basics.SetCommandFlags(hxbfcfNoDefaultNames, hxbfcfNoDefaultNames);

    EXPECT_EQ(list.Add(regions, u"Cells"), 0);
    EXPECT_EQ(notifications.TakeChanges(), Longs{kAdded});
    // Emptied after adding, so the checks below can only succeed on a true copy.
    regions.Reset();

    // Names are found without regard to case.
    const api::Regions copy = ItemAt(u"CELLS");
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.OptionFlags(), regions.OptionFlags());
    EXPECT_EQ(engine.ItemOf(copy).Parent(), engine.ItemOf(list));
    const auto copied = copy.As<api::BasicFeatures>();
    EXPECT_EQ(copied.Name(), u"Cells");
    EXPECT_EQ(copied.Description(), u"Nuclei");
    EXPECT_TRUE(SameValue(copied.DoCommand(hxbfcfDataGet), Variant(overlay)));
    // Adding must not alter the command flags of the source.
    EXPECT_EQ(basics.CommandFlags(), hxbfcfNoDefaultNames);
}

TEST_F(ListTest, FindsItemsInEveryWayAndGivesThemInEveryForm)
{
    list.Add(regions, u"A");
    list.AddEx(overlay, u"B", hxhtaflDefault, Variant::Missing(), 2.5);
    const auto second = ItemAt<api::GraphOverlay>(1);
    // The same item is found by a number that rounds to 1, by its name in another case, by the
    // object and by its object manager item.
    for (const Variant& key :
         {Variant(1.2), Variant(u"b"), Variant(second), Variant(engine.ItemOf(second))})
        EXPECT_EQ(list.Item(key, hxhieAsIndex).As<LONG>(), 1);
    EXPECT_EQ(list.Item(1, hxhieAsType).As<LONG>(), 0x10000000);
    EXPECT_EQ(list.Item(0, hxhieAsType).As<LONG>(), 0x1000);
    EXPECT_EQ(list.Item(1, hxhieExtraInfo).As<double>(), 2.5);
    // An item added without extra information gives a Variant of the missing kind, not an empty
    // one.
    EXPECT_EQ(list.Item(0, hxhieExtraInfo).Type(), VT_ERROR);
    EXPECT_EQ(api::GraphOverlay::Query(Enumerate(list.Raw()).at(1)), second);

    // An unknown name or object is a normal answer for three of the forms: null, -1 and 0. The
    // name and the extra information have no such value and fail.
    for (const Variant& absent : {Variant(u"C"), Variant(u""), Variant(regions)}) {
        EXPECT_TRUE(SameValue(list.Item(absent), Variant(nullptr)));
        EXPECT_EQ(list.Item(absent, hxhieAsIndex).As<LONG>(), -1);
        EXPECT_EQ(list.Item(absent, hxhieAsType).As<LONG>(), 0);
        EXPECT_REPORTED(E_INVALIDARG, list.Item(absent, hxhieAsName));
        EXPECT_REPORTED(E_INVALIDARG, list.Item(absent, hxhieExtraInfo));
    }
    // An index outside the list is an error, unlike an unknown name.
    EXPECT_REPORTED(E_INVALIDARG, list.Item(2));
    EXPECT_REPORTED(E_INVALIDARG, list.Item(0, hxHowItemIsExposed(5)));
    EXPECT_REPORTED(E_NOINTERFACE, list.Item(engine));
}

TEST_F(ListTest, MovesAndRemovesItems)
{
    for (const auto* name : {u"W", u"X", u"Y", u"Z"})
        list.Add(regions, name);
    notifications.Take();

    // The item is taken out first and then put at the target index, so W ends up last.
    list.MoveInList(0, 3);
    EXPECT_EQ(NamesIn(list), (Names{"X", "Y", "Z", "W"}));
    // Z moves to the front, giving Z, X, Y, W. Moving an item to its own place is allowed and does
    // nothing.
    list.MoveInList(2, 0);
    list.MoveInList(1, 1);
    EXPECT_REPORTED(E_INVALIDARG, list.MoveInList(0, 4));
    EXPECT_TRUE(list.Remove(u"y"));
    EXPECT_FALSE(list.Remove(u"y"));
    EXPECT_EQ(NamesIn(list), (Names{"Z", "X", "W"}));
    EXPECT_EQ(ObjectsUnderList(), 3u);

    list.RemoveAll();
    list.RemoveAll();
    EXPECT_EQ(ObjectsUnderList(), 0u);
    // Two real moves, one removal by name and one RemoveAll are announced. The move in place, the
    // failed calls and the second RemoveAll, on an empty list, are silent.
    EXPECT_EQ(notifications.TakeChanges(), (Longs{8179, 8179, kRemoved, kRemoved}));
}

TEST_F(ListTest, ValidatesNames)
{
    // 226 characters is the longest name that is taken unchanged.
    const std::u16string longest(226, u'n');
    for (const std::u16string& name :
         {std::u16string(u"Region"), std::u16string(u"Region2"), std::u16string(u"Item099"),
          std::u16string(u"N99999999999999999999"), longest})
        list.Add(regions, name);

    // The result is the length of the valid name, negative if the name had to be changed. A taken
    // name gets the next free number: "region" meets Region and Region2 and becomes region3, and
    // Item099 becomes Item100. At full length the number takes the place of the last character. In
    // the last case the cut at 226 leaves a space at the end, which is dropped too, so 225 remain.
    const struct {
        std::u16string given;
        std::u16string expected;
        LONG result;
    } kCases[] = {
        {u"Abc", u"Abc", 3},
        {u"  ", u"", 0},
        {u" A\tB ", u"A B", -3},
        {u"region", u"region3", -7},
        {u"Item099", u"Item100", -7},
        {u"N99999999999999999999", u"N100000000000000000000", -22},
        {longest + u"x", longest.substr(1) + u"2", -226},
        {longest.substr(1) + u" x", longest.substr(1), -225},
    };
    for (const auto& c : kCases) {
        std::u16string validated = u"old";
        EXPECT_EQ(list.ValidateName(c.given, validated, true), c.result);
        EXPECT_EQ(validated, c.expected);
    }
    // Adding does not repair a name as ValidateName does; it refuses it.
    EXPECT_REPORTED(OwnCode(331), list.Add(regions, u" A"));
}

TEST_F(ListTest, ANameThatIsTakenReplacesItsItemOnlyOnceTheCopyExists)
{
    AddBoxes(3);
    for (const auto* name : {u"A", u"", u""})
        list.Add(regions, name);
    EXPECT_EQ(NamesIn(list), (Names{"A", "HxFLItem", "HxFLItem_2"}));

    const size_t objects = ObjectsUnderList();
    // There is no feature 7, so the copy fails. The old item must still be there, which requires
    // that it is removed only after the new one is complete.
    EXPECT_REPORTED(OwnCode(0xFE09), list.AddEx(regions, u"a", hxhtaflDefault, 7));
    EXPECT_EQ(ItemAt(u"A").Count(), 3);
    EXPECT_EQ(ObjectsUnderList(), objects);

    // The source is the very item that is being replaced. It has to stay alive until its features
    // 0 and 2 are copied; box 2 then becomes feature 1.
    EXPECT_EQ(list.AddEx(ItemAt(0), u"a", hxhtaflDefault, MakeArray({0, 2})), 0);
    EXPECT_EQ(NamesIn(list), (Names{"a", "HxFLItem", "HxFLItem_2"}));
    EXPECT_EQ(BoundsOf(ItemAt(0), 1), BoundsOf(regions, 2));
    EXPECT_EQ(ObjectsUnderList(), objects);
}

TEST_F(ListTest, TakesOnlyTheAllowedFamilies)
{
    list.SetTypeOfList(hxftEmptyAny);
    EXPECT_REPORTED(E_INVALIDARG, list.SetTypeOfList(hxftEllipseAny));
    list.SetTypeOfList(hxftBox);
    EXPECT_EQ(list.TypeOfList(), hxftBox);
    EXPECT_EQ(notifications.TakeChanges(), Longs{8182});

    EXPECT_REPORTED(OwnCode(333), list.Add(Create<api::Lines>(u"HxLines"), u"L"));
    EXPECT_REPORTED(E_POINTER, list.Add(nullptr, u"L"));
    EXPECT_REPORTED(E_POINTER, list.AddEx(engine, u"L"));
    // The same regions are accepted as a dispatch object but not as a bare IUnknown.
    EXPECT_REPORTED(E_INVALIDARG, list.AddEx(static_cast<IUnknown*>(regions.Raw()), u"L"));
    list.Add(regions, u"R");
    // The type can no longer be changed to this value once the list has an item, although the same
    // call worked while it was empty.
    EXPECT_REPORTED(OwnCode(330), list.SetTypeOfList(hxftEmptyAny));
}

TEST_F(ListTest, CopiesWhatIsSelectedAndHowItLooks)
{
    AddBoxes(3);
    ObjectOf(regions, 1).SetBorderColor(0x123456);
    ObjectOf(regions, 1).SetSelected(true);

    const api::Regions selected = ItemAt(list.AddEx(regions, u"", hxhtaflAddOnlySelected));
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(ObjectOf(selected, 0).BorderColor(), 0x123456);

    const api::Regions plain = ItemAt(list.AddEx(regions, u"", hxhtaflDoNotKeepAppearance));
    EXPECT_EQ(plain.DisplayOverlays().Count(), 0);
    // Without a display nothing can be selected on screen, so all three features are copied.
    EXPECT_EQ(ItemAt(list.AddEx(plain, u"", hxhtaflAddOnlySelected)).Count(), 3);

    const auto idsIn = [&](LONG index) {
        Longs ids;
        for (const api::GraphObj& object : ObjectsOf(ItemAt<api::Unknown>(index)))
            ids.push_back(object.ID());
        return ids;
    };
    const Longs ends{ObjectOf(regions, 0).ID(), ObjectOf(regions, 2).ID()};
    // Given IDs win over the selection on screen, which is object 1 here. The copies keep their
    // IDs, so they can be compared with the originals.
    EXPECT_EQ(idsIn(list.AddEx(overlay, u"", hxhtaflAddOnlySelected, MakeArray(ends))), ends);
    EXPECT_EQ(idsIn(list.AddEx(overlay, u"", hxhtaflAddOnlySelected)),
              Longs{ObjectOf(regions, 1).ID()});
    EXPECT_EQ(overlay.Count(), 3);
}

TEST_F(ListTest, LoadsAnotherListInEachMode)
{
    const api::FeaturesList other = NewList();
    other.AddEx(regions, u"B", hxhtaflDefault, Variant::Missing(), u"extra");
    other.Add(regions, u"C");
    other.SetCommandFlags(hxflcfAllFlags, hxFeaturesListCommandFlags(6));

    // The list starts with A and b. Merging puts the new B in the place of b, appending renames it
    // to B2, and only replacing takes over the command flags.
    const struct {
        hxHowLoadFeaturesList mode;
        Names names;
        LONG flags;
    } kCases[] = {
        {hxhlflMergeWithList, {"A", "B", "C"}, 0},
        {hxhlflAppendToList, {"A", "b", "B2", "C"}, 0},
        {hxhlflReplaceList, {"B", "C"}, 6},
    };
    for (const auto& c : kCases) {
        list.RemoveAll();
        list.Add(regions, u"A");
        list.Add(regions, u"b");
        notifications.Take();
        EXPECT_EQ(list.LoadList(other, c.mode), 2);
        EXPECT_EQ(NamesIn(list), c.names);
        EXPECT_EQ(list.CommandFlags(), c.flags);
        // One notification for the whole load, even when it replaces the list.
        EXPECT_EQ(notifications.TakeChanges(), Longs{kAdded});
    }
    EXPECT_EQ(list.Item(0, hxhieExtraInfo).As<std::u16string>(), u"extra");
    EXPECT_REPORTED(E_INVALIDARG, list.LoadList(other, hxHowLoadFeaturesList(3)));
}

TEST_F(ListTest, SurvivesLoadingItself)
{
    AddBoxes(2);
    list.Add(regions, u"A");
    list.AddEx(overlay, u"B");
    // Source and target are the same list, so the items must be copied before the old ones go;
    // otherwise nothing would be left to load.
    EXPECT_EQ(list.LoadList(list), 2);
    EXPECT_EQ(list.LoadList(list, hxhlflAppendToList), 2);
    EXPECT_EQ(NamesIn(list), (Names{"A", "B", "A2", "B2"}));
    EXPECT_EQ(ItemAt(0).AutoDisplayOverlay().Count(), 2);
    EXPECT_EQ(ItemAt<api::GraphOverlay>(1).Count(), 2);
}

TEST_F(ListTest, ItemsEndWithTheirList)
{
    const auto shared = MemberOf<api::FeaturesList>(engine.Raw(), u"AoiList");
    shared.Add(regions, u"A");
    // Asking again gives the same list, not a new one.
    EXPECT_EQ(MemberOf<api::FeaturesList>(engine.Raw(), u"AoiList").Count(), 1);
    engine.ItemOf(shared).Remove();
    // The list object is still referenced here but loses its items as soon as it leaves the object
    // manager.
    EXPECT_EQ(shared.Count(), 0);

    // Created directly and never placed under the engine, so the last reference alone decides how
    // long it and its items live.
    auto unattached = api::FeaturesList::Create(CLSID_HxFeaturesList);
    unattached.Add(regions, u"A");
    const api::ObjMgrItem item = engine.ItemOf(api::Unknown::Query(unattached.Item(0)));
    unattached = nullptr;
    EXPECT_FALSE(item.IsAlive());
}

} // namespace
} // namespace hx::test
