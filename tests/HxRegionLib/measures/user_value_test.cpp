/*
 * Checks that CheckUserNumbers accepts a value only when its element type and shape match what the
 * measurement reported, and that it fills in missing rows. A table of named cases covers
 * acceptance and both kinds of mismatch; a second test looks at the value after the call, which
 * changes it in place.
 */
#include "HxRegionLib/measures/user_value.h"

#include "HxRegionLib/frame/messages.h"
#include "common/values/arrays.h"
#include "tests/support/errors.h"

namespace hx::region {
namespace {

using HXU::NewArray;

// Builds a one-dimensional array of variants, the form that ragged values take here, with each row
// an array of its own.
Variant Rows(const std::vector<Variant>& rows)
{
    return SafeArray::From(rows);
}

TEST(UserValue, MustHaveTheReportedTypeAndShape)
{
    // In a shape, 0 allows any length, another number fixes it, and an empty list means a scalar.
    // So {0, 3} wants one matrix with three columns, while {0, 0} wants rows that are separate
    // arrays.
    const struct {
        const char* name;
        Variant value;
        VARTYPE type;
        ValueShape shape;
        HRESULT expected;
    } kCases[] = {
        {"any length", NewArray<double>(5), VT_R8, {0}, S_OK},
        {"a scalar", 1.5, VT_R8, {}, S_OK},
        {"unsigned for signed", NewArray<ULONG>(2), VT_I4, {0}, S_OK},
        {"rows of three", NewArray<double>({7, 3}), VT_R8, {0, 3}, S_OK},
        {"variants", Rows({1, 2.5}), VT_R8, {0}, S_OK},
        {"ragged", Rows({NewArray<LONG>(1), NewArray<LONG>(4)}), VT_I4, {0, 0}, S_OK},
        {"integers for doubles", NewArray<LONG>(5), VT_R8, {0}, kResultTypeMismatch},
        {"text", u"five", VT_R8, {}, kResultTypeMismatch},
        {"a row of another type", Rows({NewArray<float>(1)}), VT_R8, {0, 0}, kResultTypeMismatch},
        {"a scalar for an array", 1.5, VT_R8, {0}, kResultShapeMismatch},
        {"too many dimensions", NewArray<double>({2, 3}), VT_R8, {0}, kResultShapeMismatch},
        {"rows of two", NewArray<double>({7, 2}), VT_R8, {0, 3}, kResultShapeMismatch},
        {"a matrix for ragged", NewArray<double>({2, 2}), VT_R8, {0, 0}, kResultShapeMismatch},
        {"ragged for fixed", Rows({NewArray<double>(3)}), VT_R8, {0, 3}, kResultShapeMismatch},
        {"a missing ragged row", Rows({Variant()}), VT_R8, {0, 0, 0}, kResultShapeMismatch},
    };
    for (const auto& c : kCases) {
        Variant value = c.value;
        EXPECT_EQ(ToHResult([&] { CheckUserNumbers(value, c.type, c.shape); }), c.expected)
            << c.name;
    }
}

TEST(UserValue, AMissingRowBecomesAnEmptyArray)
{
    Variant value = Rows({Variant(), NewArray<LONG>({4, 2})});
    // Row 0 is empty and the shape leaves {0, 2} for a row, so it becomes an array of 0 by 2.
    CheckUserNumbers(value, VT_I4, ValueShape{0, 0, 2});
    const Variant& row = value.Elements<Variant>()[0];
    EXPECT_EQ(row.Type(), VT_ARRAY | VT_I4);
    EXPECT_EQ(row.Shape(), Shape({0, 2}));
}

} // namespace
} // namespace hx::region
