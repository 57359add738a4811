/*
 * Checks how groups and lists keep, find, order and copy their entries, and which errors they
 * raise. Groups are sorted by label and lists go by index, so many checks compare labels or
 * flattened lines in index order. The trees are built with AddGroup and AddNumber, and
 * GroupErrorOf turns an expected error into its parameter, so that each refusal is checked for its
 * exact reason.
 */
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_files.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hx::dm::test {
namespace {

/// Runs `action` and gives the parameter of the group error it raises.
template <class Action>
std::uint64_t GroupErrorOf(Action action)
{
    try {
        action();
    } catch (const FoundationError& error) {
        // Group errors share one code, and the parameter tells them apart.
        EXPECT_EQ(error.Code(), kGroupError);
        return error.Parameter();
    }
    ADD_FAILURE() << "nothing was raised";
    // Recorded as a failure already; this value only lets the caller go on to its own comparison.
    return UINT64_MAX;
}

std::vector<std::string> Labels(const TagGroup& group)
{
    std::vector<std::string> labels;
    for (std::uint64_t i = 0; i < group.NumberOfElements(); ++i)
        labels.push_back(group.GetLabel(i));
    return labels;
}

TEST(TagGroups, KeepLabelOrderAndReplaceEqualLabels)
{
    TagGroupRef group = TagGroup::NewGroup();
    // The second "Q" replaces the first, so four additions leave three entries.
    for (const char* label : {"Q", "P", "R", "Q"})
        group->AddLabelledEntry(label);
    EXPECT_THAT(Labels(*group), testing::ElementsAre("P", "Q", "R"));
    group->AddLabelledEntry("p");
    group->AddLabelledEntry("Scale");
    // Case is ignored in the order and only settles ties, with the capital first: P, p, Q. Lookups
    // do not ignore it, so "scale" is not found.
    EXPECT_THAT(Labels(*group), testing::ElementsAre("P", "p", "Q", "R", "Scale"));
    EXPECT_EQ(group->FindLabel("Scale"), 4);
    EXPECT_EQ(group->FindLabel("scale"), -1);
    // A colon separates the parts of a path, so it is stored as an underscore, and a lookup
    // changes its label in the same way. The last check is needed because two failed lookups would
    // be equal too.
    group->AddLabelledEntry("P:q");
    EXPECT_EQ(group->FindLabel("P:q"), group->FindLabel("P_q"));
    EXPECT_GE(group->FindLabel("P_q"), 0);
}

TEST(TagGroups, FindEveryLabelOfFewOrMany)
{
    // Many of these labels differ only by case or share a beginning, which is where a search that
    // compares too little would go wrong.
    const std::vector<std::string> pool = {"Ab",    "a",          "B", "ab", "A", "Data",
                                           "Data2", "data",       "b", "Z",  "z", "AB",
                                           "aB",    "Dimensions", "x", "Y"};
    for (const std::size_t count : {std::size_t{3}, std::size_t{8}, std::size_t{9}, pool.size()}) {
        SCOPED_TRACE(count);
        TagGroupRef group = TagGroup::NewGroup();
        for (std::size_t i = 0; i < count; ++i)
            group->AddLabelledEntry(pool[i]);
        const std::vector<std::string> labels = Labels(*group);
        // Equal sizes show that no label replaced another, although some differ only by case.
        ASSERT_EQ(labels.size(), count);
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(group->FindLabel(labels[i]), std::int64_t(i)) << labels[i];
        // Labels not added yet must be missing even beside a near match: with three entries "Ab"
        // is there and "ab" is not.
        for (std::size_t i = count; i < pool.size(); ++i)
            EXPECT_EQ(group->FindLabel(pool[i]), -1) << pool[i];
        for (const char* absent : {"Dat", "Data3", "Abc", "0"})
            EXPECT_EQ(group->FindLabel(absent), -1) << absent;
    }
}

TEST(TagGroups, RefuseEntriesOfTheWrongKind)
{
    TagGroupRef group = TagGroup::NewGroup();
    TagGroupRef list = TagGroup::NewList();
    // A list takes only entries without a label and a group only entries with one. Each way round
    // has its own error.
    EXPECT_EQ(GroupErrorOf([&] { list->AddEntry(std::make_unique<TagEntry>("x")); }), kLabelInList);
    EXPECT_EQ(GroupErrorOf([&] { group->AddEntry(std::make_unique<TagEntry>()); }),
              kNoLabelInGroup);
    EXPECT_EQ(GroupErrorOf([&] { group->FindLabel(""); }), kEmptyLabel);
    EXPECT_EQ(GroupErrorOf([&] { list->FindLabel("x"); }), kNotAGroup);
    EXPECT_EQ(GroupErrorOf([&] { group->InsertEntry(0, false); }), kNotAList);
    // The group is still empty, so even index 0 is out of range.
    EXPECT_EQ(GroupErrorOf([&] { group->GetLabel(0); }), kBadIndex);
    group->AddLabelledEntry("x");
    // A group that has an entry cannot give up its order, while asking for the order it has is
    // accepted.
    EXPECT_THROW(group->SetSorted(false), FoundationError);
    EXPECT_NO_THROW(group->SetSorted(true));
}

TEST(TagGroups, ListsInsertBesideAnIndexAndReorder)
{
    TagGroupRef list = TagGroup::NewList();
    for (int i = 0; i < 3; ++i)
        list->InsertEntry(kAppendIndex, false);
    // With false the entry goes after the index and with true before it: after 1 is 2, before 0 is
    // 0. Five entries are then present, so appending gives 5.
    EXPECT_EQ(list->InsertEntry(1, false), 2u);
    EXPECT_EQ(list->InsertEntry(0, true), 0u);
    EXPECT_EQ(list->InsertEntry(kAppendIndex, false), 5u);

    TagGroupRef three = TagGroup::NewList();
    for (const double value : {10.0, 20.0, 30.0})
        AddNumber(*three, "", Predefined::Double, value);
    // Each element names the old index that moves to that place, so {2, 0, 1} turns 10, 20, 30
    // into 30, 10, 20.
    const std::uint64_t order[] = {2, 0, 1};
    three->Reorder(order);
    EXPECT_THAT(FlattenTree(*three), testing::ElementsAre("Data0\tfloat:30.0", "Data1\tfloat:10.0",
                                                          "Data2\tfloat:20.0"));
    const std::uint64_t tooMany[] = {0, 1, 2, 3};
    EXPECT_EQ(GroupErrorOf([&] { three->Reorder(tooMany); }), kBadIndex);
    // An order must name each entry once; a repeat is refused just like an index too many.
    const std::uint64_t twice[] = {0, 0};
    EXPECT_EQ(GroupErrorOf([&] { three->Reorder(twice); }), kBadIndex);
}

TEST(TagGroups, PathsNameEntriesOfGroupsAndLists)
{
    TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "L", true);
    AddGroup(*list, "");
    TagGroupRef second = AddGroup(*list, "");
    AddNumber<std::int32_t>(*second, "Q", Predefined::Long, 5);

    // Brackets hold an index from 0, so [1] is the second group, and the resulting index is that
    // of "Q" within it.
    const PathTarget q = FindPath(root, "L:[1]:Q", false);
    EXPECT_EQ(q.group, second);
    EXPECT_EQ(q.index, 0);
    EXPECT_TRUE(PathExists(root, "L:[1]:Q"));
    EXPECT_FALSE(PathExists(root, "L:[2]:Q"));
    EXPECT_FALSE(PathExists(root, "L:[$3]"));
    // Without the last argument set, a path that cannot be parsed gives the root and -1. With it
    // set, the same path raises kPathSyntax, while a well-formed path to nothing raises
    // kPathMissing.
    const PathTarget bad = FindPath(root, "L:[x]", false);
    EXPECT_EQ(bad.group, root);
    EXPECT_EQ(bad.index, -1);
    EXPECT_EQ(GroupErrorOf([&] { FindPath(root, "L:[x]", true); }), kPathSyntax);
    EXPECT_EQ(GroupErrorOf([&] { FindPath(root, "M:[0]:Q", true); }), kPathMissing);

    TagGroupRef made;
    // Both the group "P" and the entry "Q" are made on the way, and `made` receives the group that
    // holds the entry.
    const std::uint64_t index = GetOrCreateEntryAtPath(root, made, "P:Q");
    EXPECT_EQ(made->GetLabel(index), "Q");
    // A colon at the end leads into the group itself: the target is "P" with an empty label and no
    // entry.
    const PathTarget p = FindPath(root, "P:", false);
    EXPECT_EQ(p.group, made);
    EXPECT_EQ(p.index, -1);
    EXPECT_EQ(p.label, "");
    EXPECT_EQ(GetTagListAtPath(root, "L"), list);
    // An entry of the other kind reads as null. The creating calls below raise an error and do not
    // replace it.
    EXPECT_EQ(GetTagGroupAtPath(root, "L"), nullptr);
    EXPECT_EQ(GroupErrorOf([&] { GetOrCreateGroupAtPath(root, "L", false); }), kNotAGroup);
    EXPECT_EQ(GroupErrorOf([&] { GetOrCreateGroupAtPath(root, "P", true); }), kWantedList);
    const TagGroupRef made_list = GetOrCreateGroupAtPath(root, "N", true);
    EXPECT_EQ(made_list, GetTagListAtPath(root, "N"));
}

TEST(TagGroups, EntriesStoreDataBySize)
{
    // The sizes sit at the limits: 32 bytes still fit inline, 33 need a block, and 129 are already
    // in a buffer.
    const struct {
        std::uint64_t size;
        StorageClass storage;
    } cases[] = {{32, StorageClass::Inline},
                 {33, StorageClass::Block},
                 {129, StorageClass::Buffer},
                 {4096, StorageClass::Buffer}};
    for (const auto& c : cases) {
        TagEntry entry;
        entry.SetDataLength(c.size);
        EXPECT_EQ(entry.Storage(), c.storage) << c.size;
    }
}

TEST(TagGroups, CopiesAreDeepAndTakenDataLeavesTheGroup)
{
    const TagGroupRef root = TagGroup::NewGroup();
    AddNumber<double>(*AddGroup(*root, "G"), "v", Predefined::Double, 1.5);
    const std::int32_t values[40] = {7};
    AddValue(*root, "Values", TagDataType::MakeArray(PredefinedType(Predefined::Long), 40),
             AsBytes(values));
    const TagGroupRef clone = TagGroup::Clone(*root);
    // Long lists are cut when flattened, so for "Values" this compares only the first elements.
    EXPECT_EQ(FlattenTree(*clone), FlattenTree(*root));
    TagGroupRef original;
    TagGroupRef copied;
    root->GetGroupAt(0, original);
    clone->GetGroupAt(0, copied);
    // The lines are equal but the inner groups are different objects, so the clone does not share
    // them with the root.
    EXPECT_NE(original, copied);

    const auto taken = clone->TakeEntryData(1);
    // Forty values of four bytes. The entry is at index 1 because "Values" sorts after "G".
    EXPECT_EQ(taken->GetSize(), 160u);
    EXPECT_EQ(Load<std::int32_t>(BufferLock(*taken).Data()), 7);
    EXPECT_EQ(clone->NumberOfElements(), 1u);

    // The root still has both entries, as taking data from the clone did not reach it.
    clone->CopyFrom(*root);
    EXPECT_EQ(clone->NumberOfElements(), 2u);
    // The source may be the group itself. Entry 0, the group "G", is copied over entry 1, which
    // held a value until now.
    clone->CopyEntryFrom(1, *clone, 0);
    EXPECT_TRUE(clone->IsGroupEntry(1));
}

TEST(TagGroups, ChangesAreCounted)
{
    TagGroupRef group = TagGroup::NewGroup();
    const std::uint64_t before = group->ChangeCount();
    group->AddLabelledEntry("a");
    group->SetFlag2(1);
    group->SetFlag2(1);
    group->RemoveEntry(0);
    // Adding, the first flag change and removing make three. Setting the flag to the value it
    // already has is not counted.
    EXPECT_EQ(group->ChangeCount(), before + 3);
}

} // namespace
} // namespace hx::dm::test
