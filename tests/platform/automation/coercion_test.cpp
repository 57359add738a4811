/*
 * Checks conversion and comparison of variants by tables of cases. In the first table the expected
 * value also supplies the target type; the failure table pairs a target type with the code to
 * return. Currency amounts are built from scaled integers, so the expected values do not rest on
 * the conversion being tested.
 */
#include "platform/automation/currency.h"
#include "platform/automation/variant.h"
#include "tests/support/errors.h"

#include <cmath>
#include <limits>

namespace hx {
namespace {

// Only the type tag changes, because a CY overlays the same eight bytes as a 64-bit integer:
// 150'000 becomes 15.0000.
Variant Currency(std::int64_t tenThousandths)
{
    Variant value = tenThousandths;
    value.vt = VT_CY;
    return value;
}

TEST(Coercion, GivesTheExpectedValue)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The text 9007199254740993 is 2^53
    // + 1, which a double cannot hold, so it must not be read through one.
    const std::pair<Variant, Variant> cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-0.4, std::uint8_t{0}},
        {2147483647.4, 2147483647},
        {true, -1},
        {true, std::uint8_t{255}},
        {0.25, true},
        {-1, std::uint32_t{0xFFFFFFFF}},
        {std::uint32_t{0x80000005}, std::int32_t{-2147483643}},
        {{}, 0.0},
        {{}, u""},
        {u" -1.5e1 ", -15},
        {u"&HFF", 255},
        {u"9007199254740993", std::int64_t{9007199254740993}},
        {u"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {u"fAlSe", false},
        {u"2", true},
        {u"1900-01-01 18:00", Variant::Date(2.75)},
        {0.1, u"0.1"},
        {0.1f, u"0.1"},
        {1.0 / 3, u"0.333333333333333"},
        {1e20, u"1E+20"},
        {true, u"-1"},
        {Variant::Date(2.75), u"1/1/1900 6:00:00 PM"},
        {15.0, Currency(150'000)},
        {Currency(-5'000), u"-0.5"},
        {Currency(1'000'000), u"100"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        EXPECT_TRUE(SameValue(ChangeType(row.first, row.second.vt), row.second));
    }
    EXPECT_TRUE(SameValue(ChangeType(Variant(true), VT_BSTR, VARIANT_ALPHABOOL), Variant(u"True")));
}

TEST(Coercion, CurrencyRoundsDecimalHalvesToEven)
{
    // The tie is judged on the decimal value, though most such doubles lie slightly off it:
    // 0.00025 is 2.5 units and gives 2, 0.00035 is 3.5 and gives 4.
    const std::pair<double, std::int64_t> cases[] = {
        {0.00025, 2},         {0.00035, 4},  {-0.00035, -4},  {0.12345, 1234},
        {123.45675, 1234568}, {0.000251, 3}, {15.0, 150'000}, {-1e14, -1'000'000'000'000'000'000},
    };
    for (const auto& [value, expected] : cases) {
        CY currency{};
        EXPECT_EQ(VarCyFromR8(value, &currency), S_OK) << value;
        EXPECT_EQ(currency.int64, expected) << value;
        EXPECT_TRUE(SameValue(ChangeType(Variant(value), VT_CY), Currency(expected))) << value;
    }
}

TEST(Coercion, FailureLeavesTheValueAlone)
{
    // The limits apply after rounding: 2147483647.5 rounds to 2147483648, one too many for VT_I4.
    // For currency, 1e15 would need 1e19 units, beyond 64 signed bits.
    const struct {
        Variant value;
        VARTYPE type;
        HRESULT code;
    } cases[] = {
        {2147483647.5, VT_I4, DISP_E_OVERFLOW},
        {0x1p63, VT_I8, DISP_E_OVERFLOW},
        {std::nan(""), VT_I4, DISP_E_OVERFLOW},
        {256, VT_UI1, DISP_E_OVERFLOW},
        {-1, VT_UI2, DISP_E_OVERFLOW},
        {1e39, VT_R4, DISP_E_OVERFLOW},
        {3e6, VT_DATE, DISP_E_OVERFLOW},
        {1e15, VT_CY, DISP_E_OVERFLOW},
        {u"1e999", VT_R8, DISP_E_OVERFLOW},
        {u"", VT_I4, DISP_E_TYPEMISMATCH},
        {u"1,5", VT_R8, DISP_E_TYPEMISMATCH},
        {u"12px", VT_I4, DISP_E_TYPEMISMATCH},
        {Variant::Null(), VT_BSTR, DISP_E_TYPEMISMATCH},
        {Variant::Missing(), VT_I4, DISP_E_TYPEMISMATCH},
        {SafeArray(VT_I4, 1), VT_I4, DISP_E_TYPEMISMATCH},
        {1, VT_DISPATCH, DISP_E_TYPEMISMATCH},
        {1, VT_USERDEFINED, DISP_E_BADVARTYPE},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        // Source and destination are the same variant, so a failed conversion must not clear it
        // first.
        Variant value = row.value;
        EXPECT_EQ(VariantChangeType(&value, &value, 0, row.type), row.code);
        EXPECT_TRUE(SameValue(value, row.value));
    }
}

TEST(Comparison, OrdersScalarsOfAnyType)
{
    // VarCmp returns the order and its errors through one HRESULT. Mixed numbers compare by value:
    // -1 stays below an unsigned 1, and 2^53 + 1 stays above 2^53, which rounding to double would
    // make equal. Text ranks above a number whatever it says, so "1" exceeds 5.
    const struct {
        Variant left;
        Variant right;
        HRESULT order;
    } cases[] = {
        {2, 2.0, VARCMP_EQ},
        {-1, std::uint32_t{1}, VARCMP_LT},
        {std::int64_t{9007199254740993}, 0x1p53, VARCMP_GT},
        {u"a", u"B", VARCMP_GT},
        {u"1", 5, VARCMP_GT},
        {{}, u"", VARCMP_EQ},
        {{}, 0, VARCMP_EQ},
        {Variant::Null(), Variant::Null(), VARCMP_NULL},
        {std::nan(""), 0, VARCMP_NULL},
        {Variant::Missing(), Variant::Missing(), VARCMP_EQ},
        {nullptr, 0, DISP_E_TYPEMISMATCH},
    };
    for (const auto& row : cases)
        EXPECT_EQ(VarCmp(&row.left, &row.right), row.order) << &row - cases;
}

} // namespace
} // namespace hx
