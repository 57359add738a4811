// Tag values read in other types, set from other forms, and as text.

#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_files.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_port.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_path_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace hx::dm::test {
namespace {

// Copies the predefined type, so a test may change its code or words without touching the shared
// one.
TagDataType Type(Predefined which)
{
    return PredefinedType(which);
}

// The count is in elements, not bytes: fourteen UShort make 28 bytes.
TagDataType ArrayOf(Predefined which, std::uint64_t count)
{
    return TagDataType::MakeArray(PredefinedType(which), count);
}

// Gives a group whose single entry, at index 0, holds the text as a UShort array. The UTF-16 units
// are copied as they lie in memory with no terminator, so the byte length is twice the number of
// units.
TagGroupRef WithText(std::u16string_view text)
{
    TagGroupRef group = TagGroup::NewGroup();
    AddValue(*group, "t", ArrayOf(Predefined::UShort, text.size()),
             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * 2});
    return group;
}

// Reads entry 0 into a plain value. A read counts as a success only if it filled the whole value,
// so a conversion that wrote fewer bytes gives false here even when GetAs itself returned true.
template <class Value>
bool Get(TagGroup& group, const TagDataType& type, Value& value)
{
    MoveConverter copy;
    std::uint64_t written = 0;
    return GetAs(group, 0, type, &value, sizeof value, copy, written) && written == sizeof value;
}

TEST(TagConversion, ValuesConvertToTheTypesAskedFor)
{
    TagGroupRef group = TagGroup::NewGroup();
    AddNumber<std::int16_t>(*group, "v", Predefined::Short, -3);
    double real = 0;
    EXPECT_TRUE(Get(*group, Type(Predefined::Double), real));
    EXPECT_EQ(real, -3.0);
    MoveConverter copy;
    std::uint64_t written = 0;
    std::int16_t small = 0;
    // Too small a buffer shows in two ways. One byte for a stored Short read as a Short gives
    // false, while four bytes for a Short converted to an eight-byte Double raises an error.
    EXPECT_FALSE(GetAs(*group, 0, Type(Predefined::Short), &small, 1, copy, written));
    EXPECT_THROW(GetAs(*group, 0, Type(Predefined::Double), &real, 4, copy, written),
                 FoundationError);
    // A single number converts to another number type but not to a point, which has two fields.
    EXPECT_TRUE(CanGetAs(*group, 0, Type(Predefined::Float)));
    EXPECT_FALSE(CanGetAs(*group, 0, Type(Predefined::PointFloat)));
    EXPECT_EQ(GetConvertedLength(*group, 0, Type(Predefined::Double)), 8u);
    // CanGetAs answers false for this pair of types, but the length query has no such answer to
    // give and raises kNotConvertible instead.
    try {
        GetConvertedLength(*group, 0, Type(Predefined::PointFloat));
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Parameter(), kNotConvertible);
    }
}

TEST(TagConversion, ArraysConvertElementByElementWhenTheirLengthsAgree)
{
    TagGroupRef group = TagGroup::NewGroup();
    const std::int32_t values[10] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
    AddValue(*group, "a", ArrayOf(Predefined::Long, 10), AsBytes(values));
    double reals[10] = {};
    EXPECT_TRUE(Get(*group, ArrayOf(Predefined::Double, 10), reals));
    EXPECT_EQ(reals[9], -10.0);
    double eleven[11] = {};
    // Ten stored values do not fill eleven. Number arrays need equal lengths and are neither cut
    // nor padded.
    EXPECT_FALSE(Get(*group, ArrayOf(Predefined::Double, 11), eleven));

    const TagGroupRef text = WithText(u"abcdefgh");
    char16_t four[4];
    // Eight units of text do not fit in four, so the text is refused, not cut short.
    EXPECT_FALSE(CanGetAs(*text, 0, ArrayOf(Predefined::UShort, 4)));
    char16_t sixteen[16] = {};
    MoveConverter copy;
    std::uint64_t written = 0;
    // Text may go into a longer array, unlike the numbers above. Only the eight units held are
    // reported, 8 * 2 = 16 bytes of the 32 in the buffer.
    EXPECT_TRUE(
        GetAs(*text, 0, ArrayOf(Predefined::UShort, 16), sixteen, sizeof sixteen, copy, written));
    EXPECT_EQ(written, 16u);
    (void)four;
}

TEST(TagConversion, TextReadsAsNumbersAndNumbersAsText)
{
    double value = 0;
    // Spaces after the number are accepted, but another character there makes the whole read fail,
    // as the next case shows.
    EXPECT_TRUE(Get(*WithText(u"12.5  "), Type(Predefined::Double), value));
    EXPECT_EQ(value, 12.5);
    EXPECT_FALSE(Get(*WithText(u"12.5x"), Type(Predefined::Double), value));
    std::int32_t whole = 0;
    // The text is read as a real number first, and the fraction is then dropped: "12.5" gives 12,
    // not a failure.
    EXPECT_TRUE(Get(*WithText(u"12.5"), Type(Predefined::Long), whole));
    EXPECT_EQ(whole, 12);

    TagGroupRef group = TagGroup::NewGroup();
    AddNumber<float>(*group, "f", Predefined::Float, 0.25f);
    std::u16string text;
    EXPECT_TRUE(GetTagAsText(*group, 0, text));
    EXPECT_EQ(text, u"0.25");
    // The length asked for is only room for the text. The float becomes "0.25", so the entry ends
    // up with four units and eight bytes, not fourteen units.
    EXPECT_TRUE(ChangeType(*group, 0, ArrayOf(Predefined::UShort, 14)));
    EXPECT_EQ(group->GetDataLength(0), 8u);
    EXPECT_EQ(group->GetDataType(0).ArrayLength(), 4u);
}

TEST(TagConversion, TextIsStoredAsUtf16)
{
    TagGroupRef group = TagGroup::NewGroup();
    // The setter fills an entry that exists, so the entry is made first, with no value.
    group->AddLabelledEntry("t");
    SetTagAsText(*group, 0, u"abc");
    // Three units of two bytes each; no terminator is stored.
    EXPECT_EQ(group->GetDataLength(0), 6u);
    EXPECT_TRUE(group->GetDataType(0).Equals(ArrayOf(Predefined::UShort, 3)));
    std::u16string back;
    EXPECT_TRUE(GetTagAsText(*group, 0, back));
    EXPECT_EQ(back, u"abc");

    std::string narrow = "a\r\nb";
    TextPort port(narrow);
    StringProxyTextAdapter adapter(kCodePageWindows1252, port);
    SetTagAsText(kCodePageWindows1252, *group, 0, adapter);
    EXPECT_TRUE(GetTagAsText(*group, 0, back));
    // The pair CR LF turns into one line separator, U+2028, so four narrow characters come back as
    // three units.
    EXPECT_EQ(back, u"a\u2028b");

    // The byte E9 is é in Windows-1252 and becomes the two bytes C3 A9 in UTF-8.
    const std::string label = "caf\xE9";
    AddValue(*group, "u", ArrayOf(Predefined::Text, label.size()), AsBytes(label));
    std::string out;
    TextPort outPort(out);
    StringProxyTextAdapter outAdapter(kCodePageUtf8, outPort);
    // The code page passed first is that of the stored bytes, and the adapter carries the one for
    // the output. The entry is at index 1 because "u" sorts after "t".
    EXPECT_TRUE(GetTagAsText(kCodePageWindows1252, *group, 1, outAdapter));
    EXPECT_EQ(out, "caf\xC3\xA9");
}

TEST(TagConversion, SettersMakeArraysOfWholeValues)
{
    TagGroupRef group = TagGroup::NewGroup();
    group->AddLabelledEntry("v");
    const std::uint8_t twelve[12] = {};
    MoveConverter copy;
    // Twelve bytes of a four-byte type make an array of 12 / 4 = 3 elements.
    SetDataConverted(*group, 0, Type(Predefined::Long), twelve, twelve + 12, copy);
    EXPECT_EQ(group->GetDataType(0).ArrayLength(), 3u);
    try {
        // Ten bytes leave a remainder of two, and the setter refuses them instead of dropping the
        // rest. The message quotes the condition that failed.
        SetDataConverted(*group, 0, Type(Predefined::Long), twelve, twelve + 10, copy);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("( out_size % type_size ) == 0"));
    }
    std::vector<std::uint8_t> seen;
    // The entry is now an array of Long, yet asking with the element type matches, and the
    // callback gets the bytes of all three elements. Another element type gives false.
    EXPECT_TRUE(GetDataIfType(
        *group, 0, Type(Predefined::Long),
        [&](const std::uint8_t* data, std::uint64_t length) { seen.assign(data, data + length); }));
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_FALSE(GetDataIfType(*group, 0, Type(Predefined::Short), [](auto, auto) {}));
}

TEST(TagConversion, TagTypesMapToImagingTypes)
{
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::Bool)), 0x14008u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::Text)), 0x11008u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::Tr08)), 0x42308u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::Long)), 0x11020u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::RectShort)), 0x61110u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::ComplexDouble)), 0x23040u);
    // An array has no imaging type, even if its element has one, and gives 0.
    EXPECT_EQ(ImagingTypeCode(ArrayOf(Predefined::Short, 3)), 0u);
    // Read with its words, a type matches the first row with those words.
    TagDataType read = Type(Predefined::PointLongLong);
    read.SetTypeCode(kWordListCode);
    EXPECT_EQ(ImagingTypeCode(read), 0x51040u);
    TagDataType twoFloats = Type(Predefined::PointFloat);
    twoFloats.SetTypeCode(kWordListCode);
    // The words of two floats first match the row for 0x23020. With its own code kept, as in the
    // next check, the same type gives 0x53020, so the code tells apart types whose words are
    // equal.
    EXPECT_EQ(ImagingTypeCode(twoFloats), 0x23020u);
    EXPECT_EQ(ImagingTypeCode(Type(Predefined::PointFloat)), 0x53020u);
    TagDataType other = Type(Predefined::PointFloat);
    // An unknown code gives 0; the words are not tried as a fallback.
    other.SetTypeCode(FourCharCode("zzzz"));
    EXPECT_EQ(ImagingTypeCode(other), 0u);

    const auto manager = ImageUtilGlobals::Instance()->GetImagingManager();
    EXPECT_TRUE(
        TypeFromImagingType(*manager->GetDataTypeDescriptor(12)).Equals(Type(Predefined::Double)));
    EXPECT_TRUE(
        TypeFromImagingType(*manager->GetDataTypeDescriptor(23)).Equals(Type(Predefined::Tr08)));
    const TagDataType rgb = TypeFromImagingType(*manager->GetDataTypeDescriptor(16));
    // Three fields, with their types at words 4, 6 and 8. Each is the one-byte type 10, which
    // gives the size of 3.
    EXPECT_THAT(std::vector<std::uint64_t>(rgb.Words().begin(), rgb.Words().end()),
                testing::ElementsAre(15, 3, 3, 2, 10, 1, 10, 0, 10));
    EXPECT_EQ(rgb.ByteSize(), 3u);
}

TEST(TagConversion, PathsNameTheEntriesToWorkOn)
{
    TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef inner = AddGroup(*root, "G");
    AddNumber<std::int32_t>(*inner, "v", Predefined::Long, 7);
    double value = 0;
    MoveConverter copy;
    std::uint64_t written = 0;
    EXPECT_TRUE(GetAsAtPath(root, "G:v", Type(Predefined::Double), &value, 8, copy, written));
    EXPECT_EQ(value, 7.0);
    // A path whose last label is missing gives false, and the type query below gives a null type;
    // neither raises an error.
    EXPECT_FALSE(GetAsAtPath(root, "G:w", Type(Predefined::Double), &value, 8, copy, written));
    EXPECT_TRUE(GetDataTypeAtPath(root, "G:v").Equals(Type(Predefined::Long)));
    EXPECT_TRUE(GetDataTypeAtPath(root, "G:w").IsNull());
    EXPECT_TRUE(IsDataLoadedAtPath(root, "G:v"));
    EXPECT_EQ(GetGroupAtPath(root, "G"), inner);
    // The value is converted along with the type, so the four-byte Long shrinks to two bytes.
    EXPECT_TRUE(ChangeTypeAtPath(root, "G:v", Type(Predefined::Short)));
    EXPECT_EQ(inner->GetDataLength(0), 2u);
    // Taking the data also removes the entry from its group, so the group is then empty and a
    // second take finds nothing and gives null.
    EXPECT_EQ(TakeEntryDataAtPath(root, "G:v")->GetSize(), 2u);
    EXPECT_EQ(inner->NumberOfElements(), 0u);
    EXPECT_EQ(TakeEntryDataAtPath(root, "G:v"), nullptr);
}

TEST(TagConversion, GroupsAndDeferredDataGiveNothing)
{
    TagGroupRef group = TagGroup::NewGroup();
    AddGroup(*group, "g");
    double value = 0;
    // A group entry has no value to convert. Each of these calls answers false and does not raise.
    EXPECT_FALSE(Get(*group, Type(Predefined::Double), value));
    EXPECT_FALSE(CanGetAs(*group, 0, Type(Predefined::Double)));
    std::u16string text;
    EXPECT_FALSE(GetTagAsText(*group, 0, text));
}

} // namespace
} // namespace hx::dm::test
