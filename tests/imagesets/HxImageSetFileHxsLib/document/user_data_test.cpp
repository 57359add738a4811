#include "imagesets/HxImageSetFileHxsLib/document/user_data.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

// The texts are Python's base64.b64encode of the bytes, with the '=' taken off.
struct EncodingCase {
    Bytes bytes;
    std::string text;
};

const EncodingCase kEncodings[] = {
    // "ab" as UTF-16LE, as a text tag travels.
    {{'a', 0, 'b', 0}, "YQBiAA"},
    {{0x00, 0x01, 0x02}, "AAEC"},
    {{0xFF, 0xFE, 0xFD, 0xFC, 0xFB}, "//79/Ps"},
    {{0x7F}, "fw"},
    {{}, ""},
};

TEST(SetUserDataTest, EncodesValuesAsBase64WithoutPaddingAndBack)
{
    for (const EncodingCase& each : kEncodings) {
        EXPECT_EQ(EncodeUserData(each.bytes), each.text);
        EXPECT_EQ(std::size_t(EncodedUserDataLength(each.bytes.size())), each.text.size());
        EXPECT_EQ(DecodeUserData(each.text), each.bytes) << each.text;
    }
    // The indentation after the text, or padding that another writer left, ends the value.
    EXPECT_EQ(DecodeUserData("YQBiAA\t\t\t"), (Bytes{'a', 0, 'b', 0}));
    EXPECT_EQ(DecodeUserData("fw=="), Bytes{0x7F});
}

TEST(SetUserDataTest, NamesTheTagAndTheVariantTypeOfItsFieldType)
{
    EXPECT_EQ(UserDataElementName(305), u"TIFFtag305");
    const std::pair<int, VARTYPE> types[] = {
        {1, VT_UI1}, {6, VT_UI1},   {2, VT_BSTR},   {3, VT_I2},  {8, VT_I2},
        {4, VT_I4},  {5, VT_I4},    {9, VT_I4},     {10, VT_I4}, {11, VT_R4},
        {12, VT_R8}, {7, VT_EMPTY}, {13, VT_EMPTY},
    };
    for (const auto& [tiffType, varType] : types)
        EXPECT_EQ(UserDataVarType(tiffType), varType) << tiffType;
}

} // namespace
} // namespace hx::imagesets
