/*
 * Checks how the tag functions report and copy the tags of one small TIFF file. SetUp writes the
 * file in the mode that the test parameter names and opens it with the reader, so each test runs
 * against a classic file and a big one. The tests reach the tags through Tags(), which needs the
 * file that SetUp opened. Folder, file and reader are made anew for each test, so no test sees
 * what another did.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiff/tag_access.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hx::tifset {
namespace {

using testing::ElementsAre;

constexpr std::uint32_t kTwoDoubles = 65000;
constexpr std::uint32_t kThreeDoubles = 65001;
constexpr std::uint32_t kText = 65002;
constexpr std::uint32_t kUndefined = 65003;
constexpr std::uint32_t kTwoShorts = 65004;
constexpr std::uint32_t kOneLong = 65005;
constexpr std::uint32_t kOneSignedShort = 65006;
constexpr std::uint32_t kRational = 65007;
// SetUp never writes this tag, so it stands for a lookup that finds nothing.
constexpr std::uint32_t kAbsent = 65100;

class TagAccess : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        test::WritePlaneFile(
            folder_ / "tags.tif",
            {{.tags = {test::NumberTag(kTwoDoubles, TIFF_DOUBLE, std::vector{1.5, -2.25}),
                       test::NumberTag(kThreeDoubles, TIFF_DOUBLE, std::vector{1.0, 2.0, 3.0}),
                       test::TextTag(kText, "eleven char"),
                       test::NumberTag(kUndefined, TIFF_UNDEFINED, std::vector<std::uint8_t>{1, 2}),
                       test::NumberTag(kTwoShorts, TIFF_SHORT, std::vector<std::uint16_t>{7, 9}),
                       test::NumberTag(kOneLong, TIFF_LONG, std::vector<std::uint32_t>{70000}),
                       test::NumberTag(kOneSignedShort, TIFF_SSHORT, std::vector<std::int16_t>{-3}),
                       test::NumberTag(kRational, TIFF_RATIONAL, std::vector{1.5f})},
              .description = "abc"}},
            GetParam());
        reader_.Open(folder_ / "tags.tif");
    }

    // Gives a reference into the reader's open file, so it must not outlive reader_.
    const tiff::DirectoryTags& Tags() { return reader_.File().Tags(); }

    test::ScratchFolder folder_;
    // Declared after folder_ and so destroyed before it: the reader lets go of the file first.
    CHxBigTiffReader reader_;
};

TEST_P(TagAccess, GivesTypesAndCountsAlikeInClassicAndBigFiles)
{
    // Turns "no entry" into type -1 and count 0, so that one comparison covers both outcomes.
    const auto shape = [&](std::uint32_t tag) {
        const std::optional<TagShape> found = GetTiffTagEntry(Tags(), tag);
        return found ? std::pair(int(found->type), found->count) : std::pair(-1, std::uint64_t{0});
    };
    EXPECT_EQ(shape(kTwoDoubles), std::pair(int(TIFF_DOUBLE), std::uint64_t{2}));
    // The count of a text takes in its final null: "eleven char" has 11 characters and counts 12.
    EXPECT_EQ(shape(kText), std::pair(int(TIFF_ASCII), std::uint64_t{12}));
    EXPECT_EQ(shape(kUndefined), std::pair(int(TIFF_UNDEFINED), std::uint64_t{2}));
    EXPECT_EQ(shape(TIFFTAG_IMAGEDESCRIPTION), std::pair(int(TIFF_ASCII), std::uint64_t{4}));
    // A field of libtiff's that the directory lacks, and a tag that nothing knows.
    EXPECT_EQ(shape(TIFFTAG_DOCUMENTNAME), std::pair(int(TIFF_ASCII), std::uint64_t{1}));
    EXPECT_EQ(shape(kAbsent), std::pair(-1, std::uint64_t{0}));

    EXPECT_EQ(GetTiffTagInfo(Tags(), kTwoShorts), std::pair(VARTYPE(VT_I2), std::uint64_t{2}));
    EXPECT_EQ(GetTiffTagInfo(Tags(), TIFFTAG_XRESOLUTION),
              std::pair(VARTYPE(VT_I4), std::uint64_t{1}));
    // An undefined tag has a type and count, as checked above, yet no variant type.
    EXPECT_EQ(GetTiffTagInfo(Tags(), kUndefined), std::nullopt);
    EXPECT_EQ(GetTiffTagText(Tags(), TIFFTAG_IMAGEDESCRIPTION), "abc");
    EXPECT_EQ(GetTiffTagText(Tags(), kText), "eleven char");
}

TEST_P(TagAccess, CopiesWholeTagsThatFitTheirRoom)
{
    // Two doubles need 16 bytes. The 0xEE in `eight` shows that a refused read leaves the room as
    // it was, with no part of the tag copied.
    std::vector<std::uint8_t> sixteen(16), eight(8, 0xEE), four(4);
    EXPECT_TRUE(ReadTiffTagData(Tags(), kTwoDoubles, sixteen));
    EXPECT_EQ(Load<double>(&sixteen[8]), -2.25);
    EXPECT_FALSE(ReadTiffTagData(Tags(), kTwoDoubles, eight));
    EXPECT_THAT(eight, testing::Each(0xEE));
    EXPECT_FALSE(ReadTiffTagData(Tags(), kUndefined, sixteen));
    EXPECT_FALSE(ReadTiffTagData(Tags(), kAbsent, sixteen));
    EXPECT_TRUE(ReadTiffTagData(Tags(), TIFFTAG_IMAGEDESCRIPTION, four));
    EXPECT_THAT(four, ElementsAre('a', 'b', 'c', 0));
    // A rational is held as a float.
    EXPECT_TRUE(ReadTiffTagData(Tags(), kRational, four));
    EXPECT_EQ(Load<float>(four.data()), 1.5f);

    std::vector<std::uint8_t> room(256);
    EXPECT_TRUE(ReadTiffTagBytes(Tags(), kText, room));
    // The length 12 is given because a string made from the literal alone would stop at the null.
    EXPECT_EQ(std::string(room.begin(), room.begin() + 12), std::string("eleven char\0", 12));
}

TEST_P(TagAccess, TypedReadersTakeOnlyTheirTypes)
{
    std::vector<std::int16_t> shorts(8, 5);
    // Two values go in, and the six places after them keep their 5.
    EXPECT_TRUE(ReadTiffTagShorts(Tags(), kTwoShorts, shorts));
    EXPECT_THAT(shorts, ElementsAre(7, 9, 5, 5, 5, 5, 5, 5));
    // Shorts take a long and narrow it: 70000 - 65536 = 4464.
    EXPECT_TRUE(ReadTiffTagShorts(Tags(), kOneLong, shorts));
    EXPECT_EQ(shorts[0], 4464) << "the low 16 bits of 70000";

    std::vector<std::int32_t> longs(4, 5);
    // Longs do not take unsigned shorts, though they widen a signed one below. A refusal sets the
    // first value to 0.
    EXPECT_FALSE(ReadTiffTagLongs(Tags(), kTwoShorts, longs));
    EXPECT_EQ(longs[0], 0);
    EXPECT_TRUE(ReadTiffTagLongs(Tags(), kOneSignedShort, longs));
    EXPECT_EQ(longs[0], -3);
    EXPECT_TRUE(ReadTiffTagLongs(Tags(), kOneLong, longs));
    EXPECT_EQ(longs[0], 70000);

    std::vector<double> doubles(2, 5);
    // Three doubles do not fit in two places, so none is copied. The first place becomes 0 and the
    // second keeps its 5.
    EXPECT_FALSE(ReadTiffTagDoubles(Tags(), kThreeDoubles, doubles));
    EXPECT_THAT(doubles, ElementsAre(0, 5));
    EXPECT_TRUE(ReadTiffTagDoubles(Tags(), kTwoDoubles, doubles));
    EXPECT_THAT(doubles, ElementsAre(1.5, -2.25));
    EXPECT_FALSE(ReadTiffTagDoubles(Tags(), kAbsent, doubles));
    EXPECT_EQ(doubles[0], 0);

    for (const std::uint32_t tag : {kUndefined, kAbsent}) {
        EXPECT_FALSE(ReadTiffTagShorts(Tags(), tag, shorts));
        EXPECT_FALSE(ReadTiffTagLongs(Tags(), tag, longs));
        // The doubles serve here as plain bytes to write to.
        EXPECT_FALSE(ReadTiffTagBytes(Tags(), tag, AsMutableBytes(doubles)));
    }
}

// In libtiff's modes "w" writes a classic file and "w8" a BigTIFF one.
INSTANTIATE_TEST_SUITE_P(Files, TagAccess, testing::Values("w", "w8"));

} // namespace
} // namespace hx::tifset
