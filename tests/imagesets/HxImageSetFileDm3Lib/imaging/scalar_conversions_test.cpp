// The 121 scalar conversions at the edges of every type, against a reference that follows the
// rule letters with exact long double arithmetic.

#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/scalar_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace hx::dm {
namespace {

using Long = long double;
// Each 64-bit integer must fit the mantissa exactly. Where long double is no wider than double,
// the build stops here instead of comparing against a rounded reference.
static_assert(std::numeric_limits<Long>::digits >= 64, "an exact reference needs 64 bits");

// The limits serve both to clamp expected results and to choose the edge values. For a real type
// they are the finite limits; infinities are handled apart.
struct ScalarType {
    std::uint32_t code;
    const char* name;
    int bytes;
    bool real;
    Long min;
    Long max;
};

constexpr Long kTwo63 = 9223372036854775808.0L;
constexpr Long kTwo64 = 18446744073709551616.0L;

// The order is fixed: a position here is also the row and column in kRules, and Expected takes
// entry 10 as double.
const ScalarType kTypes[] = {
    {14, "binary8", 1, false, 0, 255},
    {9, "int8", 1, false, -128, 127},
    {6, "uint8", 1, false, 0, 255},
    {1, "int16", 2, false, -32768, 32767},
    {10, "uint16", 2, false, 0, 65535},
    {7, "int32", 4, false, -2147483648.0L, 2147483647.0L},
    {11, "uint32", 4, false, 0, 4294967295.0L},
    {39, "int64", 8, false, -kTwo63, kTwo63 - 1},
    {40, "uint64", 8, false, 0, kTwo64 - 1},
    {2, "float", 4, true, -FLT_MAX, FLT_MAX},
    {12, "double", 8, true, -DBL_MAX, DBL_MAX},
};

// Rows are source types and columns are destination types, both in the order of kTypes. The int32
// row, for example, has K at its own column, R for float, since 32 bits do not fit its mantissa,
// and E for double, where they do. K asks for an unchanged copy of the bytes; Expected spells out
// the other letters.
const char* const kRules[] = {"KFFFFFFFFFF", "ZKSESESESEE", "ZSKEEEEEEEE", "ZSSKSESESEE",
                              "ZSSSKEEEEEE", "ZSSSSKSESRE", "ZSSSSSKEERE", "ZSSSSSSKSRR",
                              "ZSSSSSSSKUU", "ZTTTTTTWWKE", "ZTTTTTTWWRK"};

/// The bytes of a value of the type; the value must be one that the type holds.
std::vector<std::uint8_t> Encode(const ScalarType& type, Long value)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(type.bytes));
    // The argument's type sets how many bytes are copied, so each cast below must yield a type of
    // exactly type.bytes bytes.
    const auto store = [&](auto number) { std::memcpy(bytes.data(), &number, sizeof number); };
    switch (type.code) {
    // A binary is handled as its raw byte, so that values such as 255 reach the conversion
    // unnormalised.
    case 14:
    case 6:
        store(static_cast<std::uint8_t>(value));
        break;
    case 9:
        store(static_cast<std::int8_t>(value));
        break;
    case 1:
        store(static_cast<std::int16_t>(value));
        break;
    case 10:
        store(static_cast<std::uint16_t>(value));
        break;
    case 7:
        store(static_cast<std::int32_t>(value));
        break;
    case 11:
        store(static_cast<std::uint32_t>(value));
        break;
    case 39:
        store(static_cast<std::int64_t>(value));
        break;
    case 40:
        store(static_cast<std::uint64_t>(value));
        break;
    case 2:
        store(static_cast<float>(value));
        break;
    default:
        store(static_cast<double>(value));
        break;
    }
    return bytes;
}

Long Decode(const ScalarType& type, const std::uint8_t* bytes)
{
    // The argument only carries the type to load; its value is overwritten. Widening to long
    // double loses nothing.
    const auto load = [&](auto number) {
        std::memcpy(&number, bytes, sizeof number);
        return static_cast<Long>(number);
    };
    switch (type.code) {
    case 14:
    case 6:
        return load(std::uint8_t{});
    case 9:
        return load(std::int8_t{});
    case 1:
        return load(std::int16_t{});
    case 10:
        return load(std::uint16_t{});
    case 7:
        return load(std::int32_t{});
    case 11:
        return load(std::uint32_t{});
    case 39:
        return load(std::int64_t{});
    case 40:
        return load(std::uint64_t{});
    case 2:
        return load(float{});
    default:
        return load(double{});
    }
}

/// The nearest float or double to an exact value, ties to even, infinite beyond the range.
Long Nearest(const ScalarType& type, Long value)
{
    // These have no usable exponent for the scaling below, so they pass through as they are.
    if (std::isnan(value) || std::isinf(value))
        return value;
    const int digits = type.code == 2 ? FLT_MANT_DIG : DBL_MANT_DIG;
    const Long max = type.max;
    // The spacing of floats just below the maximum is 2^104, so half of it is 2^103. A value
    // exactly that far above the maximum is a tie and already goes to infinity, which is why the
    // comparison includes equality.
    const Long halfUlpAboveMax =
        std::ldexp(1.0L, (type.code == 2 ? FLT_MAX_EXP : DBL_MAX_EXP) - digits - 1);
    if (std::abs(value) >= max + halfUlpAboveMax)
        return std::copysign(std::numeric_limits<Long>::infinity(), value);
    if (value == 0)
        return value;
    // Scales the value so that the spacing of the target type becomes 1, rounds, and scales back.
    // For 16777217 and float, the exponent is 25 and the unit 2^(25 - 24) = 2; 8388608.5 is a tie,
    // goes to the even 8388608 and yields 16777216. This relies on the default rounding mode.
    int exponent = 0;
    std::frexp(value, &exponent);
    const Long unit = std::ldexp(1.0L, exponent - digits);
    return std::nearbyint(value / unit) * unit;
}

/// What the rule letter gives for an exact source value.
Long Expected(char rule, const ScalarType& from, const ScalarType& to, Long value)
{
    const Long zero = 0;
    switch (rule) {
    // A binary source counts as 1 for any nonzero byte, so 255 becomes 1, not 255.
    case 'F':
        return value != 0 ? 1 : 0;
    case 'Z':
        return value != 0 || std::isnan(value) ? 1 : 0;
    case 'E':
        return value;
    // Applies between integer types, so there is no fraction or NaN to consider.
    case 'S':
        return std::clamp(value, to.min, to.max);
    case 'R':
        return Nearest(to, value);
    // Models a conversion that goes through a signed 64-bit number. Values from 2^63 up are first
    // seen as negative, turned into a double, and then get 2^64 added back. For 2^64 - 1 that is
    // -1 + 2^64, which rounds to 2^64. A float destination is rounded once more from the double,
    // so the steps must not be merged into one rounding.
    case 'U': {
        const Long signedValue = value >= kTwo63 ? value - kTwo64 : value;
        const ScalarType& doubleType = kTypes[10];
        const Long asDouble = Nearest(doubleType, Nearest(doubleType, signedValue) +
                                                      (value >= kTwo63 ? kTwo64 : zero));
        return Nearest(to, asDouble);
    }
    // NaN is taken out first because clamping it has no meaningful result; it gives the minimum,
    // which is 0 for unsigned types. Truncation comes before the clamp, so -128.9 becomes -128 in
    // int8 and 300.7 becomes 255 in uint8.
    case 'T':
        if (std::isnan(value))
            return to.min;
        return std::clamp(std::trunc(value), to.min, to.max);
    case 'W':
        // For int64, whatever lies outside the range gives -2^63, on the positive side as well.
        // NaN fails both comparisons and ends there too.
        if (to.code == 39)
            return value >= -kTwo63 && value < kTwo63 ? std::trunc(value) : -kTwo63;
        if (value >= 0 && value < kTwo64)
            return std::trunc(value);
        // Negative values wrap around for uint64: -1.5 truncates to -1 and becomes 2^64 - 1. A
        // value such as -0.5 truncates to zero and must stay 0, since adding 2^64 would leave the
        // range.
        if (value > -kTwo63 && value < 0)
            return std::trunc(value) == 0 ? 0 : std::trunc(value) + kTwo64;
        // What remains gives 2^63: NaN, values from 2^64 up, and values from -2^63 down.
        return kTwo63;
    default:
        (void)from;
        return value;
    }
}

// Filters one common list down to what the type can hold, so that Encode's precondition is met. A
// value that occurs twice, such as 0 as the minimum of an unsigned type, is simply tested twice.
std::vector<Long> EdgeValues(const ScalarType& type)
{
    const Long infinity = std::numeric_limits<Long>::infinity();
    const Long candidates[] = {0,
                               0.5L,
                               -0.5L,
                               1,
                               -1,
                               type.min,
                               type.max,
                               2147483648.0L,
                               -2147483649.0L,
                               kTwo63,
                               -kTwo63,
                               kTwo64,
                               4294967295.5L,
                               300.7L,
                               -128.9L,
                               16777217,
                               1e20L,
                               infinity,
                               -infinity,
                               std::numeric_limits<Long>::quiet_NaN()};
    std::vector<Long> values;
    for (const Long value : candidates) {
        // A real type keeps a candidate if it survives the round trip through its bytes. Float
        // thus drops 16777217, which double keeps. A finite value beyond the range is replaced by
        // 0 before the cast, which would be undefined for it, and then fails the comparison. NaN
        // equals nothing and needs its own test.
        if (type.real) {
            // Only what the type holds exactly.
            const Long held = Decode(type, Encode(type, std::isnan(value) || std::isinf(value) ||
                                                                std::abs(value) <= type.max
                                                            ? value
                                                            : 0)
                                               .data());
            if (held == value || std::isnan(value))
                values.push_back(value);
        } else if (value == std::trunc(value) && value >= type.min && value <= type.max) {
            // Integer types get whole numbers within their limits. NaN fails the comparison with
            // its truncation, and infinities fail the limits.
            values.push_back(value);
        }
    }
    return values;
}

std::string Text(Long value)
{
    // 21 significant digits are enough to tell neighbouring 64-bit integers apart in a failure
    // message.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
    return buffer;
}

TEST(ScalarConversions, FollowTheirRulesAtTheEdges)
{
    const auto manager = ImageUtilGlobals::Instance()->GetImagingManager();
    // Counts the comparisons by value; byte copies under K are left out.
    int checked = 0;
    for (int i = 0; i < 11; ++i) {
        const ScalarType& from = kTypes[i];
        const DataTypeDescriptor& source = *manager->GetDataTypeDescriptor(from.code);
        for (int j = 0; j < 11; ++j) {
            const ScalarType& to = kTypes[j];
            const DataTypeDescriptor& destination = *manager->GetDataTypeDescriptor(to.code);
            const DataTypeConversion* conversion = manager->FindConversion(source, destination);
            ASSERT_NE(conversion, nullptr);
            const char rule = kRules[i][j];
            for (const Long value : EdgeValues(from)) {
                const std::vector<std::uint8_t> input = Encode(from, value);
                // The filler makes a conversion that writes too few bytes visible in the decoded
                // result.
                std::vector<std::uint8_t> output(static_cast<std::size_t>(to.bytes), 0xAA);
                // With a count of 1 there is no next element, so both strides can be 0.
                conversion->Convert(source, destination, 1, input.data(), 0, output.data(), 0);
                const Long got = Decode(to, output.data());
                SCOPED_TRACE(std::string(from.name) + " " + Text(value) + " to " + to.name +
                             " by " + rule);
                // Compared as bytes, because a copied NaN would fail a comparison by value.
                if (rule == 'K') {
                    EXPECT_EQ(output, input);
                    continue;
                }
                const Long expected = Expected(rule, from, to, value);
                ++checked;
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(got)) << Text(got);
                else
                    EXPECT_EQ(got, expected) << Text(got);
            }
        }
    }
    // Guards against a test that passes because the filter let too few values through.
    EXPECT_GT(checked, 800);
}

TEST(ScalarConversions, MatchTheWorkedValues)
{
    using rules::RoundedToFloat;
    // From here the expected results are literals and the conversion templates are called
    // directly, so an error in the reference above could not hide one here.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((ConvertValue<kTruncate, float, std::uint8_t>(300.7f)), 255);
    EXPECT_EQ((ConvertValue<kTruncate, float, std::int8_t>(-0.7f)), 0);
    EXPECT_EQ((ConvertValue<kTruncate, float, std::int8_t>(-128.9f)), -128);
    EXPECT_EQ((ConvertValue<kTruncate, float, std::int8_t>(nan)), -128);
    EXPECT_EQ((ConvertValue<kTruncate, float, std::uint16_t>(nan)), 0);
    EXPECT_EQ((ConvertValue<kTruncate, float, std::int32_t>(nan)), INT32_MIN);
    // This float is 2^32, one more than the largest uint32, and clamps. The next value is below
    // 2^32 and reaches the same result by truncation.
    EXPECT_EQ((ConvertValue<kTruncate, float, std::uint32_t>(4294967296.0f)), UINT32_MAX);
    EXPECT_EQ((ConvertValue<kTruncate, double, std::uint32_t>(4294967295.5)), UINT32_MAX);
    EXPECT_EQ((ConvertValue<kTruncate64, double, std::int64_t>(1e20)), INT64_MIN);
    EXPECT_EQ((ConvertValue<kTruncate64, double, std::uint64_t>(std::nan(""))), 1ull << 63);
    EXPECT_EQ((ConvertValue<kTruncate64, double, std::uint64_t>(-1.5)), UINT64_MAX);
    // The literal is the double 2^64, the first value beyond the uint64 range, so it gives 2^63
    // and not the maximum.
    EXPECT_EQ((ConvertValue<kTruncate64, double, std::uint64_t>(1.8446744073709552e19)),
              1ull << 63);
    EXPECT_EQ((ConvertValue<kFromUInt64, std::uint64_t, double>(UINT64_MAX)),
              18446744073709551616.0);
    EXPECT_EQ((ConvertValue<kRound, std::int32_t, float>(16777217)), 16777216.0f);
    EXPECT_EQ((ConvertValue<kSaturate, std::int16_t, std::uint32_t>(-5)), 0u);
    EXPECT_EQ((ConvertValue<kSaturate, std::uint16_t, std::int16_t>(40000)), 32767);
    EXPECT_EQ((ConvertValue<kSaturate, std::int64_t, std::int32_t>(-3000000000)), INT32_MIN);
    // Negative zero is false and NaN is true, the same as under the rule letter Z.
    EXPECT_EQ((ConvertValue<kToBinary, double, Binary8>(-0.0).value), 0);
    EXPECT_EQ((ConvertValue<kToBinary, double, Binary8>(std::nan("")).value), 1);
    EXPECT_EQ((ConvertValue<kFromBinary, Binary8, std::int8_t>(Binary8{7})), 1);
    EXPECT_EQ(RoundedToFloat(1e300), std::numeric_limits<float>::infinity());
}

TEST(ScalarConversions, WalkStridesAndCounts)
{
    const auto manager = ImageUtilGlobals::Instance()->GetImagingManager();
    const DataTypeDescriptor& int16 = *manager->GetDataTypeDescriptor(kTypeInt16);
    const DataTypeDescriptor& real8 = *manager->GetDataTypeDescriptor(kTypeDouble);
    const DataTypeConversion& conversion = *manager->FindConversion(int16, real8);
    const std::int16_t source[] = {1, 2, 3, 4};
    double destination[4] = {9, 9, 9, 9};
    // A count of zero must leave the destination untouched, hence the 9 that it was filled with.
    conversion.Convert(int16, real8, 0, source, 2, destination, 8);
    EXPECT_EQ(destination[0], 9);
    // Backwards through the source, into every other destination element.
    conversion.Convert(int16, real8, 2, source + 3, -2, destination, 16);
    // Strides are in bytes and may be negative. The source is read as 4 then 3, and a step of 16
    // bytes skips one double, so element 1 keeps its 9.
    EXPECT_EQ(destination[0], 4);
    EXPECT_EQ(destination[1], 9);
    EXPECT_EQ(destination[2], 3);
    // A destination stride of 0 sends all four results to the same place, and the last one, 4,
    // remains.
    double single = 0;
    conversion.Convert(int16, real8, 4, source, 2, &single, 0);
    EXPECT_EQ(single, 4);
    // Binary to binary copies the byte, so 7 stays 7 and is not normalised to 1 as it would be on
    // the way to another type.
    const Binary8 seven{7};
    Binary8 copied{};
    const DataTypeDescriptor& binary = *manager->GetDataTypeDescriptor(kTypeBinary);
    manager->FindConversion(binary, binary)->Convert(binary, binary, 1, &seven, 1, &copied, 1);
    EXPECT_EQ(copied.value, 7);
}

} // namespace
} // namespace hx::dm
