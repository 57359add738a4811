// The catalogue of element types: properties, components, fills, equality, text and doubles.

#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace hx::dm {
namespace {

// Fixture whose helpers look types up by numeric code in the one shared manager, so the
// descriptors are shared between tests and can be compared by address.
class DataTypes : public testing::Test {
protected:
    // The code must be one that the catalogue holds, because a reference is returned; lookups that
    // should give null go to the manager directly.
    const DataTypeDescriptor& Type(std::uint32_t code) const
    {
        const DataTypeDescriptor* type = manager_->GetDataTypeDescriptor(code);
        EXPECT_NE(type, nullptr) << code;
        return *type;
    }

    // FormatText moves the cursor past what it wrote, so the text is the range from the buffer's
    // start to the cursor and needs no terminator.
    std::u16string Format(std::uint32_t code, const void* element) const
    {
        // 128 units leave room for the widest text width in the catalogue, which is 105.
        char16_t buffer[128];
        char16_t* cursor = buffer;
        EXPECT_TRUE(Type(code).FormatText(element, cursor, buffer + 128));
        return {buffer, cursor};
    }

    std::shared_ptr<ImagingManager> manager_ = ImageUtilGlobals::Instance()->GetImagingManager();
};

TEST_F(DataTypes, TheCatalogueHas35Types)
{
    // The enumerations are held as plain numbers, so the table pins their numeric values too. For
    // a scalar, componentCode is its own code.
    struct Row {
        std::uint32_t code;
        const char* name;
        std::uint32_t category, kind, layout, components, componentCode, bytes, bits, text;
    };
    // The columns depend on each other. Bytes are the component count times the component's bytes,
    // and bits are eight times that: code 18 has 3 x 4 = 12 bytes and 96 bits. For RGB, point and
    // rect types the text width is the sum of the component widths plus one unit per component and
    // one more, as the parentheses and commas need: code 15 gives 3 x 3 + 4 = 13. A complex type
    // adds two units instead, so code 3 gives 2 x 14 + 2 = 30. Types that share a name, such as 15
    // and 16, differ in layout.
    const Row rows[] = {
        {14, "Binary", 1, 4, 0, 1, 14, 1, 8, 5},
        {9, "Integer 1 Signed", 1, 1, 0, 1, 9, 1, 8, 4},
        {6, "Integer 1 Unsigned", 1, 2, 0, 1, 6, 1, 8, 3},
        {1, "Integer 2 Signed", 1, 1, 0, 1, 1, 2, 16, 6},
        {10, "Integer 2 Unsigned", 1, 2, 0, 1, 10, 2, 16, 5},
        {7, "Integer 4 Signed", 1, 1, 0, 1, 7, 4, 32, 11},
        {11, "Integer 4 Unsigned", 1, 2, 0, 1, 11, 4, 32, 10},
        {39, "Integer 8 Signed", 1, 1, 0, 1, 39, 8, 64, 20},
        {40, "Integer 8 Unsigned", 1, 2, 0, 1, 40, 8, 64, 20},
        {2, "Real 4", 1, 3, 0, 1, 2, 4, 32, 14},
        {12, "Real 8", 1, 3, 0, 1, 12, 8, 64, 25},
        {3, "Complex 8", 2, 3, 0, 2, 2, 8, 64, 30},
        {13, "Complex 16", 2, 3, 0, 2, 12, 16, 128, 52},
        {15, "RGB UInt8", 3, 2, 0, 3, 6, 3, 24, 13},
        {16, "RGB UInt8", 3, 2, 1, 3, 6, 3, 24, 13},
        {17, "RGB UInt16", 3, 2, 0, 3, 10, 6, 48, 19},
        {18, "RGB Real 4", 3, 3, 0, 3, 2, 12, 96, 46},
        {19, "RGB Real 8", 3, 3, 0, 3, 12, 24, 192, 79},
        {20, "RGB", 4, 2, 0, 4, 6, 4, 32, 17},
        {21, "RGB", 4, 2, 1, 4, 6, 4, 32, 17},
        {22, "RGB", 4, 2, 2, 4, 6, 4, 32, 17},
        {23, "RGB", 4, 2, 3, 4, 6, 4, 32, 17},
        {24, "RGBA UInt16", 4, 2, 0, 4, 10, 8, 64, 25},
        {25, "RGBA Real 4", 4, 3, 0, 4, 2, 16, 128, 61},
        {26, "RGBA Real 8", 4, 3, 0, 4, 12, 32, 256, 105},
        {29, "Point SInt16", 5, 1, 0, 2, 1, 4, 32, 15},
        {30, "Point SInt16", 5, 1, 1, 2, 1, 4, 32, 15},
        {31, "Point SSIZE_T", 5, 1, 0, 2, 39, 16, 128, 43},
        {32, "Point Float32", 5, 3, 0, 2, 2, 8, 64, 31},
        {33, "Point Float64", 5, 3, 0, 2, 12, 16, 128, 53},
        {34, "Rect SInt16", 6, 1, 1, 4, 1, 8, 64, 29},
        {35, "Rect SSIZE_T", 6, 1, 1, 4, 39, 32, 256, 85},
        {36, "Rect Float32", 6, 3, 1, 4, 2, 16, 128, 61},
        {37, "Rect Float32", 6, 3, 0, 4, 2, 16, 128, 61},
        {38, "Rect Float64", 6, 3, 0, 4, 12, 32, 256, 105},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const DataTypeDescriptor& type = Type(row.code);
        EXPECT_EQ(type.GetDataTypeCode(), row.code);
        EXPECT_STREQ(type.GetName(), row.name);
        EXPECT_EQ(static_cast<std::uint32_t>(type.GetCategory()), row.category);
        EXPECT_EQ(static_cast<std::uint32_t>(type.GetNumericKind()), row.kind);
        EXPECT_EQ(type.GetLayoutVariant(), row.layout);
        EXPECT_EQ(type.GetComponentCount(), row.components);
        // Index 7 lies beyond the components of each row, yet the component type must still come
        // back, so this getter does not answer null for a large index.
        EXPECT_EQ(type.GetComponentType(7)->GetDataTypeCode(), row.componentCode);
        EXPECT_EQ(type.GetBytesPerElement(), row.bytes);
        EXPECT_EQ(type.GetBitsPerElement(), row.bits);
        EXPECT_EQ(type.GetTextWidth(), row.text);
    }
    // These codes are the gaps inside the numbering, the values just outside it (0 and 41) and the
    // largest 32-bit code. Each must give null.
    for (const std::uint32_t code : {0u, 4u, 5u, 8u, 27u, 28u, 41u, 4294967295u})
        EXPECT_EQ(manager_->GetDataTypeDescriptor(code), nullptr) << code;
}

TEST_F(DataTypes, ComponentsLieByTheirLayout)
{
    // Layout 3 keeps component 0 at byte 2 and alpha at byte 3, so a component's index is not its
    // byte position.
    const DataTypeDescriptor& rgba3 = Type(23);
    EXPECT_EQ(rgba3.GetComponentOffset(0), 2u);
    EXPECT_EQ(rgba3.GetComponentOffset(3), 3u);
    EXPECT_STREQ(rgba3.GetComponentName(3), "Alpha");
    // Index 4 is one past the last component. It yields an empty name and offset 0, so offset 0
    // alone does not prove that a component exists.
    EXPECT_STREQ(rgba3.GetComponentName(4), "");
    EXPECT_EQ(rgba3.GetComponentOffset(4), 0u);
    EXPECT_STREQ(Type(12).GetComponentName(0), "");
    // A scalar is its own component type, down to the same descriptor object.
    EXPECT_EQ(Type(12).GetComponentType(0), &Type(12));
    // Layout 1 of a rect swaps the components within each pair. With 8-byte components, component
    // 0 sits at 8 and component 1 at 0, then component 2 at 24 and component 3 at 16.
    const DataTypeDescriptor& rect = Type(35);
    EXPECT_THAT(
        (std::vector<std::uint32_t>{rect.GetComponentOffset(0), rect.GetComponentOffset(1),
                                    rect.GetComponentOffset(2), rect.GetComponentOffset(3)}),
        testing::ElementsAre(8, 0, 24, 16));
    EXPECT_STREQ(rect.GetComponentName(2), "Bottom");
}

TEST_F(DataTypes, FillWithZeroTheExtremesOrZero)
{
    // The numbers after the pointer are the element count and the element's size in bytes. The
    // minimum of a real type is negative infinity, not its lowest finite value.
    float reals[2] = {5, 5};
    Type(2).FillValues(FillValue::Minimum, reals, 2, 4);
    EXPECT_EQ(reals[1], -std::numeric_limits<float>::infinity());
    // The maximum of a binary is 1, although its byte could hold 255.
    std::uint8_t binary = 9;
    Type(14).FillValues(FillValue::Maximum, &binary, 1, 1);
    EXPECT_EQ(binary, 1);
    std::uint8_t rgb[6] = {};
    Type(15).FillValues(FillValue::Maximum, rgb, 2, 3);
    EXPECT_THAT(rgb, testing::Each(255));
    // Selectors 3 and 99 both fill with zero. The value starts at 7 so that a fill that wrote
    // nothing would show.
    for (const auto which : {FillValue(3), FillValue(99)}) {
        std::int16_t value = 7;
        Type(1).FillValues(which, &value, 1, 2);
        EXPECT_EQ(value, 0);
    }
    float complex[2] = {};
    Type(3).FillValues(FillValue::Maximum, complex, 1, 8);
    EXPECT_EQ(complex[1], std::numeric_limits<float>::infinity());
}

TEST_F(DataTypes, CompareByValue)
{
    // Binaries compare by truth, so 2 equals 255 because both are nonzero.
    const std::uint8_t two = 2;
    const std::uint8_t many = 255;
    const std::uint8_t none = 0;
    EXPECT_TRUE(Type(14).ElementsEqual(&two, &many));
    EXPECT_FALSE(Type(14).ElementsEqual(&two, &none));
    // Comparing bytes would call these equal; comparing as floats keeps NaN unequal to itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Type(2).ElementsEqual(&nan, &nan));
    // Negative zero has another bit pattern than zero, yet the elements must match.
    const float negativeZero[2] = {0, -0.0f};
    const float zero[2] = {0, 0};
    EXPECT_TRUE(Type(3).ElementsEqual(negativeZero, zero));
}

TEST_F(DataTypes, WriteTheirTextForms)
{
    // The sign of the imaginary part stands between the parts, and its magnitude follows the i.
    const float complex[2] = {1.5f, -2};
    EXPECT_EQ(Format(3, complex), u"1.5-i2");
    // A negative zero imaginary part is written with a plus sign and as 0.0, while the real part 3
    // has no decimals.
    const double zeroImaginary[2] = {3, -0.0};
    EXPECT_EQ(Format(13, zeroImaginary), u"3+i0.0");
    const std::uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(Format(15, rgb), u"(1,2,3)");
    // The text lists component 1 before 0 and 3 before 2, so the values 1 to 4 come out as
    // 2,1,4,3.
    const std::int16_t rect[4] = {1, 2, 3, 4};
    for (const std::uint32_t code : {34u}) {
        // Components 0 to 3 hold 1 to 4, wherever the layout keeps them.
        std::int16_t element[4];
        const DataTypeDescriptor& type = Type(code);
        for (std::uint32_t k = 0; k < 4; ++k)
            std::memcpy(reinterpret_cast<std::uint8_t*>(element) + type.GetComponentOffset(k),
                        &rect[k], 2);
        EXPECT_EQ(Format(code, element), u"(2,1,4,3)");
    }
    const double value = 0.1;
    EXPECT_EQ(Format(12, &value), u"0.1");
    const std::uint8_t truth = 1;
    EXPECT_EQ(Format(14, &truth), u"true");
    // The text -120 needs four units and the buffer has three. The call must fail and leave the
    // cursor at its start.
    char16_t small[3];
    char16_t* cursor = small;
    const std::int32_t negative = -120;
    EXPECT_FALSE(Type(7).FormatText(&negative, cursor, small + 3));
    EXPECT_EQ(cursor, small);
}

TEST_F(DataTypes, ReadTheirTextForms)
{
    // Gives the number of units consumed, or -1 when the read fails.
    const auto parse = [&](std::uint32_t code, std::u16string_view text, void* destination) {
        const char16_t* cursor = text.data();
        const bool read = Type(code).ParseText(destination, cursor, text.data() + text.size());
        return read ? static_cast<std::ptrdiff_t>(cursor - text.data()) : -1;
    };
    // Integers out of range are clamped, not refused: 300 is read through all three digits and
    // stored as 255.
    std::uint8_t u8 = 0;
    EXPECT_EQ(parse(6, u"300", &u8), 3);
    EXPECT_EQ(u8, 255);
    std::int8_t i8 = 0;
    parse(9, u"-200", &i8);
    EXPECT_EQ(i8, -128);
    std::uint16_t u16 = 0;
    parse(10, u"70000", &u16);
    EXPECT_EQ(u16, 65535);

    // Leading spaces are skipped but counted, so two spaces and seven units of text give 9. A
    // missing component or closing parenthesis fails the read and leaves the earlier 4, 5, 6 in
    // place.
    std::uint8_t rgb[3] = {9, 9, 9};
    EXPECT_EQ(parse(15, u"(1,2,3)", rgb), 7);
    EXPECT_THAT(rgb, testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(parse(15, u"  (4,5,6)", rgb), 9);
    EXPECT_EQ(parse(15, u"(7,8)", rgb), -1);
    EXPECT_EQ(parse(15, u"(7,8,9", rgb), -1);
    EXPECT_THAT(rgb, testing::ElementsAre(4, 5, 6));

    float complex[2] = {};
    // Spaces may surround the sign, which becomes the sign of the imaginary part.
    EXPECT_EQ(parse(3, u"1.5 - i2", complex), 8);
    EXPECT_EQ(complex[0], 1.5f);
    EXPECT_EQ(complex[1], -2.0f);
    EXPECT_EQ(parse(3, u"1.5*i2", nullptr), -1);
    EXPECT_TRUE(Type(3).AcceptsTextCharacter(u'i'));
    EXPECT_FALSE(Type(7).AcceptsTextCharacter(u'.'));
    EXPECT_TRUE(Type(2).AcceptsTextCharacter(u'e'));
    // Superscript two is a digit-like character outside ASCII, and a real type must refuse it.
    EXPECT_FALSE(Type(2).AcceptsTextCharacter(u'\u00B2'));
}

TEST_F(DataTypes, ExportAndImportDoubles)
{
    // The largest 64-bit unsigned value has no exact double and rounds up to 2^64.
    const std::uint64_t big = 18446744073709551615ull;
    double out[4] = {};
    double* cursor = out;
    EXPECT_EQ(Type(40).ExportDoubles(&big, cursor, out + 4), 1u);
    EXPECT_EQ(out[0], 18446744073709551616.0);
    const std::uint8_t rgb[3] = {1, 2, 3};
    // The cursor starts at the end, so there is no room. The result is still 3, the number of
    // doubles the element needs, and the cursor stays put.
    cursor = out + 4;
    EXPECT_EQ(Type(15).ExportDoubles(rgb, cursor, out + 4), 3u);
    EXPECT_EQ(cursor, out + 4);
    // Import drops the fraction, so 300.5 becomes 300, and NaN becomes the minimum of the 16-bit
    // type.
    const double in[2] = {300.5, std::nan("")};
    const double* reader = in;
    std::int16_t point[2];
    EXPECT_EQ(Type(29).ImportDoubles(point, reader, in + 2), 2u);
    EXPECT_EQ(point[0], 300);
    EXPECT_EQ(point[1], -32768);
    // The reader starts at the NaN, which counts as true for a binary.
    std::uint8_t binary = 0;
    reader = in + 1;
    Type(14).ImportDoubles(&binary, reader, in + 2);
    EXPECT_EQ(binary, 1);
}

} // namespace
} // namespace hx::dm
