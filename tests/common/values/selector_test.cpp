/*
 * Checks how a selector VARIANT becomes a list of indices. A selector is parsed against an item
 * count, then read by iteration or by position; both skip entries of -1. Set replaces the
 * selection of an existing object. The count may also be unknown, which leaves open ranges without
 * an end.
 */
#include "common/values/selector.h"

#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"
#include "tests/support/errors.h"

namespace HXU {
namespace {

using hx::Variant;
using enum SelectionKind;

std::vector<LONG> Walk(const CHxSelector& selector)
{
    return {selector.begin(), selector.end()};
}

TEST(Selector, DecodesEveryForm)
{
    // With five items, {3, -1} runs to the end and gives 3 and 4, {2, 0} counts down, and {0, -1}
    // is the whole. Float bounds are cut, so 0.9 to 2.7 is 0 to 2.
    const struct {
        Variant selector;
        SelectionKind kind;
        LONG first;
        std::vector<LONG> indices;
    } cases[] = {
        {Variant::Missing(), Whole, -2, {0, 1, 2, 3, 4}},
        {-3, Whole, -3, {0, 1, 2, 3, 4}},
        {3, Single, 3, {3}},
        {u"2", Single, 2, {2}},
        {MakeArray({4}), List, 4, {4}},
        {MakeArray({4.0, -1.0, 2.0}), List, 4, {4, 2}},
        {NewArray<LONG>(0), List, -1, {}},
        {MakeRecord(LONGRANGE{2, 0}), List, 2, {2, 1, 0}},
        {MakeRecord(LONGRANGE{0, -1}), Whole, -1, {0, 1, 2, 3, 4}},
        {MakeRecord(FLOATRANGE{0.9f, 2.7f}), List, 0, {0, 1, 2}},
        {MakeArray<LONGRANGE>({{0, 1}, {3, -1}}), List, 0, {0, 1, 3, 4}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const CHxSelector selector(row.selector, 5);
        EXPECT_EQ(selector.Kind(), row.kind);
        EXPECT_EQ(selector.FirstIndex(), row.first);
        EXPECT_EQ(Walk(selector), row.indices);
        // The selection written back as a VARIANT must select the same indices again.
        EXPECT_EQ(Walk(CHxSelector(selector.SelectionAsVariant(), 5)), row.indices);
    }
}

TEST(Selector, StrictnessDecidesAboutIndicesBeyondTheEnd)
{
    const Variant range = MakeRecord(LONGRANGE{1, 9});
    CHxSelector selector(range, 5, -1, {.strict = false});
    EXPECT_EQ(Walk(selector), (std::vector{1, 2, 3, 4}));
    // A lenient single index is kept as given, though a lenient range is cut at the end.
    EXPECT_EQ(CHxSelector(Variant(7), 5, -1, {.strict = false}).FirstIndex(), 7);

    // Set without options is strict, even on a selector that was created lenient. After a failure
    // nothing of the former selection remains.
    for (const Variant& beyond : {range, Variant(5), MakeArray({0, 7})})
        EXPECT_ERROR(hxheIndexOutOfRange, selector.Set(beyond, 5));
    EXPECT_EQ(selector.ValidCount(), 0);
}

TEST(Selector, UnknownCountSkipsOpenRangesAndBoundsTheirSum)
{
    constexpr LONG kUnknown = CHxSelector::kUnknownCount;
    EXPECT_EQ(Walk(CHxSelector(MakeArray<LONGRANGE>({{3, -1}, {7, 8}}), kUnknown)),
              (std::vector{7, 8}));
    // Each range has 2^31 indices, and their sum of 2^32 would wrap to 0 in 32 bits.
    EXPECT_ERROR(hxheOutOfMemory,
                 CHxSelector(MakeArray<LONGRANGE>({{0, INT32_MAX}, {0, INT32_MAX}}), kUnknown));
    EXPECT_EQ(CHxSelector(Variant(), kUnknown).ItemIndex(1000), 1000);
}

TEST(Selector, PositionsOutsideTheSelectionFailOrGiveMinusOne)
{
    const CHxSelector list(MakeArray({4, -1, 7}), 10);
    // The parsed count includes the -1, but positions do not: position 1 is the 7. A negative
    // position fails even where false asks for -1 instead of an error.
    EXPECT_EQ(list.ParsedCount(), 3);
    EXPECT_EQ(list.ItemIndex(1), 7);
    EXPECT_EQ(list.ItemIndex(2, false), -1);
    EXPECT_ERROR(E_INVALIDARG, list.ItemIndex(2));
    EXPECT_ERROR(E_INVALIDARG, list.ItemIndex(-1, false));
    EXPECT_EQ(CHxSelector(Variant(), 12).ItemIndex(12, false), -1);
}

} // namespace
} // namespace HXU
