// Tag streams written and read back in every version and byte order, the envelope's edge
// cases, and streams that are damaged or hostile.

#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_files.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_port.h"
#include "platform/base/byte_writer.h"
#include "platform/base/error.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace hx::dm::test {
namespace {

using testing::HasSubstr;

/// A tree with every kind of value: scalars, a point, text, an array, nested groups and a list.
TagGroupRef SampleTree()
{
    // Versions that store narrower integers must return the same tree as the wide ones, so every
    // integer here fits in 32 bits. The negative values and fractions make a lost sign or a
    // swapped byte show.
    TagGroupRef root = TagGroup::NewGroup();
    AddNumber<std::int16_t>(*root, "Short", Predefined::Short, -2);
    AddNumber<std::int32_t>(*root, "Long", Predefined::Long, -70000);
    AddNumber<double>(*root, "Double", Predefined::Double, 2.5);
    AddNumber<float>(*root, "Float", Predefined::Float, -0.25f);
    AddNumber<std::uint8_t>(*root, "Bool", Predefined::Bool, 1);
    const std::int64_t point[] = {3, -4};
    AddValue(*root, "Point", PredefinedType(Predefined::PointLongLong), AsBytes(point));
    const std::string text = "text";
    AddValue(*root, "Text", TagDataType::MakeArray(PredefinedType(Predefined::Text), 4),
             AsBytes(text));
    const std::int32_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    AddValue(*root, "Values", TagDataType::MakeArray(PredefinedType(Predefined::Long), 10),
             AsBytes(values));
    TagGroupRef inner = AddGroup(*root, "Inner");
    AddNumber<std::int16_t>(*inner, "Deep", Predefined::Short, 7);
    TagGroupRef list = AddGroup(*inner, "List", true);
    // Entries of a list carry no label. The empty group added after this number ends the list, so
    // a group with nothing in it has to survive the round trip too.
    AddNumber<double>(*list, "", Predefined::Double, 1.0);
    AddGroup(*list, "", false);
    return root;
}

// One pair of stream version and byte order. Order 1 stores values little-endian and order 0
// big-endian.
struct VersionCase {
    std::uint32_t version;
    std::uint32_t byteOrder;
};

// Versions 1 and 2 appear with order 0 alone because their envelope has no word for a byte order.
const VersionCase kVersions[] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}};

TEST(TagStreams, TreesReadBackInEveryVersionAndOrder)
{
    const TagGroupRef tree = SampleTree();
    const std::vector<std::string> expected = FlattenTree(*tree);
    for (const VersionCase version : kVersions) {
        SCOPED_TRACE(testing::Message()
                     << "version " << version.version << " order " << version.byteOrder);
        const TagStreamOps ops{version.version, version.byteOrder};
        const Bytes bytes = WriteTagBytes(*tree, ops);
        // The envelope, the body and the 8-byte trailer.
        const std::uint64_t envelope =
            (version.version >= 4 ? 12 : 8) + (version.version > 2 ? 4 : 0);
        // GetStreamSize counts the body alone. Versions 1 and 2 add 8 + 8 bytes around it, version
        // 3 adds 12 + 8, and version 4, whose length field has 64 bits, adds 16 + 8.
        EXPECT_EQ(bytes.size(), envelope + GetStreamSize(*tree, ops) + 8);
        const ReadTree read = ReadTagBytes(bytes);
        EXPECT_TRUE(read.hasRoot);
        EXPECT_EQ(FlattenTree(*read.root), expected);
        EXPECT_EQ(read.root->NumberOfElements(), tree->NumberOfElements());
    }
}

TEST(TagStreams, StoredValuesFollowTheByteOrderAndTheStructureIsBigEndian)
{
    TagGroupRef root = TagGroup::NewGroup();
    AddNumber<std::int32_t>(*root, "A", Predefined::Long, 0x01020304);
    const Bytes little = WriteTagBytes(*root, {3, 1});
    const Bytes big = WriteTagBytes(*root, {3, 0});
    // Header 12, group 6, kind, label length and label 4, type 12: then the value.
    const Bytes value(little.begin() + 34, little.begin() + 38);
    EXPECT_EQ(value, (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(Bytes(big.begin() + 34, big.begin() + 38), (Bytes{1, 2, 3, 4}));
    // The version word stays big-endian even where values are little-endian, so a reader can take
    // the version before it knows the byte order.
    EXPECT_EQ(Bytes(little.begin(), little.begin() + 4), (Bytes{0, 0, 0, 3}));
}

// Wraps a hand-written body in the envelope, by default that of version 3, and closes it with the
// 8 zero bytes of the trailer. The length field holds 1 instead of the true size: the reader needs
// it only to be other than 0, which would mean that there is no root. The byte order is 1, so a
// body must give its values little-endian although the writer itself is big-endian.
Bytes Version3File(const std::function<void(ByteWriter&)>& body, std::uint32_t version = 3)
{
    ByteWriter out(ByteOrder::Big);
    out.U32(version);
    if (version >= 4)
        out.U64(1);
    else
        out.U32(1);
    if (version > 2)
        out.U32(1);
    body(out);
    out.U64(0);
    return out.Release();
}

// Writes a data entry as version 3 lays it out: kind 21, a 16-bit label length, the label, the
// word-list code, a count of one type word, that word and the value. The value is appended as it
// comes, so the caller supplies bytes in the file's order. Version 4 differs, with a length after
// the label and 64-bit count and type.
void DataEntry(ByteWriter& out, std::string_view label, std::uint32_t code, ByteSpan data)
{
    out.U8(21).U16(static_cast<std::uint16_t>(label.size())).Text(label);
    out.U32(kWordListCode).U32(1).U32(static_cast<std::uint32_t>(code)).Append(data);
}

TEST(TagStreams, SortedGroupsKeepLabelOrderAndTheLaterOfEqualLabels)
{
    const std::uint8_t one[] = {1, 0};
    const std::uint8_t two[] = {2, 0};
    const ReadTree sorted = ReadTagBytes(Version3File([&](ByteWriter& out) {
        // The first byte, 1, makes the group sorted. The count of 4 covers every stored entry,
        // including the repeated label, although only three entries remain in memory.
        out.U8(1).U8(0).U32(4);
        DataEntry(out, "b", kWordShort, one);
        DataEntry(out, "a", kWordShort, one);
        DataEntry(out, "B", kWordShort, one);
        DataEntry(out, "a", kWordShort, two);
    }));
    // Letters are compared before case: "B" comes after "a", where plain byte order would put it
    // first, and case only parts "B" from "b". The second "a" replaces the value 1 with 2.
    EXPECT_THAT(FlattenTree(*sorted.root),
                testing::ElementsAre("a\tint:2", "B\tint:1", "b\tint:1"));

    const ReadTree list = ReadTagBytes(Version3File([&](ByteWriter& out) {
        // With a first byte of 0 the group is a list, which keeps the stored order and accepts
        // empty labels, even several of them.
        out.U8(0).U8(0).U32(2);
        DataEntry(out, "", kWordShort, two);
        DataEntry(out, "", kWordShort, one);
    }));
    EXPECT_THAT(FlattenTree(*list.root), testing::ElementsAre("Data0\tint:2", "Data1\tint:1"));
}

TEST(TagStreams, OnlyDataIsLeftInTheFile)
{
    const float values[] = {1, 2, 3, 4, 5, 6};
    const ReadTree tree = ReadTagBytes(Version3File([&](ByteWriter& out) {
        out.U8(1).U8(0).U32(3);
        // Three entries of the same type and size differ only in label, so the label alone
        // decides. A longer name or another case is not "Data" and is loaded at once.
        for (const char* label : {"Data", "Data2", "data"}) {
            out.U8(21).U16(static_cast<std::uint16_t>(std::strlen(label))).Text(label);
            out.U32(kWordListCode).U32(3).U32(kWordArray).U32(kWordFloat).U32(6);
            out.Append(AsBytes(values));
        }
    }));
    const std::int64_t data = tree.root->FindLabel("Data");
    ASSERT_GE(data, 0);
    EXPECT_FALSE(tree.root->IsDataLoaded(static_cast<std::uint64_t>(data)));
    EXPECT_TRUE(tree.root->IsDataLoaded(static_cast<std::uint64_t>(tree.root->FindLabel("Data2"))));
    EXPECT_TRUE(tree.root->IsDataLoaded(static_cast<std::uint64_t>(tree.root->FindLabel("data"))));
    // 12 bytes of header, 6 of the group, then the entry up to its values.
    EXPECT_EQ(tree.root->Entry(static_cast<std::uint64_t>(data)).dataPosition, 12u + 6 + 7 + 20);
}

TEST(TagStreams, DeferredDataIsReadAsStored)
{
    // Each byte equals its own offset, so a part read from the wrong place cannot match.
    Bytes values(256);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint8_t>(i);
    const Bytes file = Version3File([&](ByteWriter& out) {
        out.U8(1).U8(0).U32(1);
        out.U8(21).U16(4).Text("Data");
        out.U32(kWordListCode).U32(3).U32(kWordArray).U32(kWordLong).U32(64);
        out.Append(values);
    });
    auto sink = std::make_shared<MemorySink>(file);
    RawStream stream(sink);
    TagGroup root(true);
    TagReadResult result;
    ReadTagFile(root, stream, result);
    std::uint8_t part[16];
    // Offset and length are in bytes, not elements: 100 and 16 give bytes 100 to 115 of the value,
    // which start at element 25 of the 64.
    ASSERT_TRUE(ReadDeferredData(root, 0, part, stream, 100, 16));
    EXPECT_EQ(Bytes(part, part + 16), Bytes(values.begin() + 100, values.begin() + 116));
    // The root has one entry, so index 1 names none. That is answered with false, whereas a range
    // that runs out of data throws.
    EXPECT_FALSE(ReadDeferredData(root, 1, part, stream, 0, 1));
    // 250 + 16 is 266, beyond the 256 bytes of the value and also beyond the 8 trailer bytes
    // behind them, so the stream itself runs out.
    EXPECT_THROW(ReadDeferredData(root, 0, part, stream, 250, 16), StreamShortfall);
}

TEST(TagStreams, LabelsOf512BytesReadAsEmpty)
{
    const std::uint8_t one[] = {1, 0};
    // The second argument becomes the first byte of the group: 1 for a sorted group, 0 for a list.
    // It decides whether a label that reads as empty is acceptable.
    const auto withLabel = [&](std::size_t length, std::uint8_t sorted) {
        return ReadTagBytes(Version3File([&](ByteWriter& out) {
            out.U8(sorted).U8(0).U32(1);
            DataEntry(out, std::string(length, 'x'), kWordShort, one);
        }));
    };
    // 511 is the longest label that is kept. At 512 the label becomes empty, which a list allows
    // but a sorted group refuses, since its entries are found by label.
    EXPECT_EQ(withLabel(511, 1).root->GetLabel(0).size(), 511u);
    EXPECT_EQ(withLabel(512, 0).root->GetLabel(0), "");
    try {
        withLabel(512, 1);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kGroupError);
        EXPECT_EQ(error.Parameter(), kNoLabelInGroup);
    }
}

TEST(TagStreams, Version2ArraysFollowTheStoredLength)
{
    const auto version2 = [](std::uint32_t code, std::uint32_t length) {
        ByteWriter out(ByteOrder::Big);
        // The envelope is the version and the length only, and the group follows at once. In this
        // version an entry gives a four-character code and a length in bytes where later versions
        // have a word list.
        out.U32(2).U32(1).U8(1).U8(0).U32(1);
        out.U8(21).U16(1).Text("v").U32(code).U32(length).Zeros(length);
        out.U64(0);
        return out.Release();
    };
    // Ten bytes of this code become an array of ten numbers, not a string.
    EXPECT_THAT(FlattenTree(*ReadTagBytes(version2(FourCharCode("TEXT"), 10)).root),
                testing::ElementsAre("v\tlist:[0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"));
    // The element count is the byte length over the element size: 8 bytes of 4-byte elements make
    // 2. A length of 6 would leave half an element and is refused.
    const ReadTree pair = ReadTagBytes(version2(FourCharCode("long"), 8));
    EXPECT_EQ(pair.root->GetDataType(0).ArrayLength(), 2u);
    EXPECT_THROW(ReadTagBytes(version2(FourCharCode("long"), 6)), FoundationError);
    // An unknown code is the octet type.
    EXPECT_EQ(ReadTagBytes(version2(FourCharCode("zzzz"), 3)).root->GetDataType(0).ArrayLength(),
              3u);
}

TEST(TagStreams, TheEnvelopeChecksItsVersionAndReadsItsTrailer)
{
    // The values just outside the known versions, 1 to 4.
    for (const std::uint32_t version : {0u, 5u}) {
        ByteWriter out(ByteOrder::Big);
        out.U32(version).U32(8).U32(1).U64(0);
        try {
            ReadTagBytes(out.Release());
            FAIL();
        } catch (const FoundationError& error) {
            EXPECT_STREQ(error.what(), "Unknown tag version.");
        }
    }
    ByteWriter empty(ByteOrder::Big);
    // A length of 0 means that no root follows, so the trailer starts right after the byte order.
    // It holds record 600 with two bytes, record 500 with one, and the zero pair that closes it.
    empty.U32(3).U32(0).U32(1).U32(600).U32(2).U16(0).U32(500).U32(1).U8(0).U64(0);
    const ReadTree tree = ReadTagBytes(empty.Release());
    EXPECT_FALSE(tree.hasRoot);
    EXPECT_EQ(tree.root->NumberOfElements(), 0u);
    EXPECT_TRUE(tree.result.unrecognisedContent);

    // A file that ends with its tags, or inside the record that closes them, keeps them.
    for (const std::size_t cut : {8U, 3U}) {
        ByteWriter tags(ByteOrder::Big);
        tags.U32(3).U32(1).U32(1).U8(1).U8(0).U32(1);
        tags.U8(21).U16(1).Text("v").U32(kWordListCode).U32(1).U32(3).U32(7).U64(0);
        Bytes bytes = tags.Release();
        // Cutting 8 bytes removes the closing record whole; cutting 3 leaves five of its bytes.
        // The tag before it is complete in both cases.
        bytes.resize(bytes.size() - cut);
        const ReadTree cutTree = ReadTagBytes(bytes);
        ASSERT_EQ(cutTree.root->NumberOfElements(), 1U) << cut;
        // A trailer that is missing altogether counts as a normal end. Only the partial one is
        // reported as unrecognised content.
        EXPECT_EQ(cutTree.result.unrecognisedContent, cut != 8) << cut;
    }
}

TEST(TagStreams, APointOf32BitsIsWidened)
{
    ByteWriter out(ByteOrder::Big);
    out.U32(3).U32(1).U32(1).U8(1).U8(0).U32(1);
    out.U8(21).U16(1).Text("p").U32(kWordListCode).U32(7);
    // The seven words describe a structure: code 15, a 0, a count of 2 fields, then the pair 0 and
    // 3 for each field, where 3 is the 32-bit integer.
    for (const std::uint32_t word : {15, 0, 2, 0, 3, 0, 3})
        out.U32(word);
    // The writer is big-endian but the file declares order 1, so the coordinates are swapped first
    // to land in the file little-endian.
    out.I32(ByteSwapped(-5)).I32(ByteSwapped(6)).U64(0);
    const ReadTree widened = ReadTagBytes(out.Release());
    // The 8 stored bytes become 16, because a point is held in memory as two 64-bit coordinates.
    EXPECT_EQ(widened.root->GetDataLength(0), 16u);
    EXPECT_TRUE(widened.root->GetDataType(0).SameType(PredefinedType(Predefined::PointLongLong)));
    EXPECT_THAT(FlattenTree(*widened.root), testing::ElementsAre("p\ttuple:(-5, 6)"));
}

TEST(TagStreams, AVersion4GroupLengthMustMatchTheBytesOfTheGroup)
{
    TagGroupRef root = TagGroup::NewGroup();
    AddNumber<std::int16_t>(*AddGroup(*root, "G"), "v", Predefined::Short, 1);
    Bytes bytes = WriteTagBytes(*root, {4, 1});
    // The group length follows the header (16), the group (10), kind and label (4).
    bytes[16 + 10 + 4 + 7] += 1;
    try {
        ReadTagBytes(bytes);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_THAT(error.what(), HasSubstr("groupsize == raw.GetPos() - current_pos"));
    }

    // A label that a stored group repeats is held once, so the group in memory is shorter.
    const std::uint8_t one[] = {1, 0};
    const std::uint8_t two[] = {2, 0};
    ByteWriter group(ByteOrder::Big);
    // The group is built apart so that its size is known before it is written. It takes 10 bytes
    // and 34 for each of two entries, 78 in all, while the one entry that memory keeps would
    // account for only 44. The check must therefore count bytes read, not the size of the result.
    group.U8(1).U8(0).U64(2);
    for (const auto* value : {one, two}) {
        // The entry's length covers what follows it: the list code, the word count, the type word
        // and the 2-byte value, 22 bytes.
        group.U8(21).U16(1).Text("n").U64(4 + 8 + 8 + 2);
        group.U32(kWordListCode).U64(1).U64(kWordShort).Append(ByteSpan(value, 2));
    }
    const ReadTree repeated = ReadTagBytes(Version3File(
        [&](ByteWriter& out) {
            out.U8(1).U8(0).U64(1);
            out.U8(20).U16(1).Text("G").U64(group.Size()).Append(group.Data());
        },
        4));
    EXPECT_THAT(FlattenTree(*repeated.root), testing::ElementsAre("G:n\tint:2"));
}

TEST(TagStreams, ACheckedVersionTellsWhatCannotBeWritten)
{
    TagGroupRef root = TagGroup::NewGroup();
    // Above 2147483647, the largest 32-bit signed integer, so version 3 can store it only clamped
    // while version 4 has room for it.
    AddNumber<std::int64_t>(*root, "big", Predefined::LongLong, 3000000000);
    EXPECT_EQ(CheckStreamVersion(*root, {3, 1}), StreamFit::Clamps);
    EXPECT_EQ(CheckStreamVersion(*root, {4, 1}), StreamFit::Fits);
    // Changes the tree itself to what version 3 would hold, so the value is already clamped when
    // it is flattened.
    NarrowCoordinates(*root, 3);
    EXPECT_THAT(FlattenTree(*root), testing::ElementsAre("big\tint:2147483647"));
    // An entry without a data type has no form in the stream, which even the widest version cannot
    // help.
    AddValue(*root, "none", TagDataType(), {});
    EXPECT_EQ(CheckStreamVersion(*root, {4, 1}), StreamFit::DoesNotFit);
}

TEST(TagStreams, APathSelectsOneSubtree)
{
    const TagGroupRef tree = SampleTree();
    for (const std::uint32_t version : {3u, 4u}) {
        SCOPED_TRACE(version);
        Bytes bytes = WriteTagBytes(*tree, {version, 1});
        // The body follows the envelope's header.
        const std::size_t header = version >= 4 ? 16 : 12;
        // The header is cut off, so the version and byte order it carried have to be passed to
        // ReadFromStream. The trailer stays at the end of the sink.
        auto sink = std::make_shared<MemorySink>(Bytes(bytes.begin() + header, bytes.end()));
        RawStream stream(sink);
        TagGroup root(true);
        TagReadResult result;
        // The colon separates the levels of the path. The groups on the way are kept, so the value
        // appears under "Inner", but the neighbouring "List" is left out.
        ReadFromStream(root, stream, version, 1, result, "Inner:Deep");
        EXPECT_TRUE(result.found);
        EXPECT_THAT(FlattenTree(root), testing::ElementsAre("Inner:Deep\tint:7"));
    }
}

TEST(TagStreams, TextTrailersGoToTheirSink)
{
    ByteWriter out(ByteOrder::Big);
    // There is no root, only record 500 with five bytes of text and the closing zeros.
    out.U32(3).U32(0).U32(1).U32(500).U32(5).Text("notes").U64(0);
    RawStream stream(std::make_shared<MemorySink>(out.Release()));
    TagGroup root(true);
    TagReadResult result;
    std::string notes;
    // The port writes into this string, which must outlive it and is therefore declared first.
    TextPort port(notes);
    ReadTagFile(root, stream, result, &port);
    EXPECT_EQ(notes, "notes");
    EXPECT_FALSE(result.unrecognisedContent);
}

/// Reads bytes as the DM file reader does, with what it throws seen as an hx::Error.
void ReadAsTheReaderDoes(const Bytes& bytes)
{
    // Any standard exception becomes an E_FAIL error with the same text; anything else passes
    // through unchanged.
    try {
        ReadTagBytes(bytes);
    } catch (const std::exception& error) {
        throw Error(E_FAIL, error.what());
    }
}

// Builds groups of 100 numbers each, so the count is rounded down to whole hundreds: 2000 gives 20
// groups, and 250 would give 2.
Bytes GeneratedDm4(int tags)
{
    TagGroupRef root = TagGroup::NewGroup();
    for (int g = 0; g < tags / 100; ++g) {
        TagGroupRef group = AddGroup(*root, "Group " + std::to_string(g));
        for (int t = 0; t < 100; ++t)
            AddNumber<double>(*group, "Tag " + std::to_string(t), Predefined::Double, t * 0.5);
    }
    return WriteTagBytes(*root, {4, 1});
}

TEST(TagStreams, SurviveDamage)
{
    std::vector<Bytes> intact = {GeneratedDm4(2000)};
    // The generated file is damaged in every run; real files join it only where the sample folder
    // exists.
    if (std::filesystem::exists(::hx::test::Sample()))
        for (const char* name : {"image.dm3", "sequence.dm4"})
            intact.push_back(ReadWholeFile(::hx::test::Sample("dm") / name));
    ::hx::test::ExpectSurvivesDamage(intact, ReadAsTheReaderDoes);
}

// The name labels a failure and also selects the one case that is expected to be read without an
// exception, so it must match the text compared in the test.
struct HostileCase {
    const char* name;
    Bytes bytes;
};

std::vector<HostileCase> HostileCases()
{
    std::vector<HostileCase> cases;
    {
        ByteWriter out(ByteOrder::Big);
        out.U32(3).U32(1).U32(1).U8(1).U8(0).U32(1);
        // Each group announces one entry, the next group, and takes 10 bytes. A megabyte is thus
        // enough for a depth of 100,000, and the innermost group announces an entry that never
        // comes.
        for (int i = 0; i < 100000; ++i)
            out.U8(20).U16(1).Text("g").U8(1).U8(0).U32(1);
        cases.push_back({"100,000 nested groups", out.Release()});
    }
    // The count asks for almost 16 GiB of type words while 12 bytes follow it, so it cannot be
    // taken as a size to allocate.
    cases.push_back({"a word count of 2^32 - 1", Version3File([](ByteWriter& out) {
                         out.U8(1).U8(0).U32(1).U8(21).U16(1).Text("w");
                         out.U32(kWordListCode).U32(0xFFFFFFFF).U32(7);
                     })});
    cases.push_back({"a type [20, 7, 2^61 + 1]",
                     Version3File(
                         [](ByteWriter& out) {
                             out.U8(1).U8(0).U32(1).U8(21).U16(1).Text("w");
                             out.U32(kWordListCode).U64(4);
                             out.U64(kWordArray).U64(kWordDouble).U64((1ull << 61) + 1);
                             out.Zeros(8);
                         },
                         4)});
    {
        ByteWriter out(ByteOrder::Big);
        // A record starts with 8 bytes, its number and its length. A length of -8, if followed,
        // would lead back to the start of the same record without end.
        out.U32(3).U32(0).U32(1).U32(600).U32(static_cast<std::uint32_t>(-8)).U64(0);
        cases.push_back({"a trailer length of -8", out.Release()});
    }
    {
        ByteWriter out(ByteOrder::Big);
        // The 16-bit length is 65535, or -1 if taken as signed, and only 8 bytes follow it.
        out.U32(2).U32(1).U8(1).U8(0).U32(1).U8(21).U16(0xFFFF).U64(0);
        cases.push_back({"a short-string length of -1", out.Release()});
    }
    {
        Bytes file = Version3File(
            [](ByteWriter& out) {
                out.U8(1).U8(0).U32(1).U8(21).U16(1).Text("x").U64(1ull << 40);
                out.U32(kWordListCode).U64(1).U64(kWordOctet);
            },
            4);
        file.resize(100);
        cases.push_back({"a data length of 2^40 in 100 bytes", file});
    }
    {
        ByteWriter out(ByteOrder::Big);
        out.U32(3).U32(1).U32(1).U8(1).U8(0).U32(1).U8(21).U16(1).Text("d");
        // Each array needs two words, its code and its length, and the innermost element one: 1 +
        // 2 * 70 = 141. The lengths come after all the codes because an array's length follows its
        // element type.
        out.U32(kWordListCode).U32(1 + 2 * 70);
        for (int i = 0; i < 70; ++i)
            out.U32(kWordArray);
        out.U32(kWordOctet);
        for (int i = 0; i < 70; ++i)
            out.U32(1);
        // With every length 1 the whole value is a single byte, so the sizes agree and depth is
        // the only ground for refusal.
        out.U8(0).U64(0);
        cases.push_back({"arrays nested 70 deep", out.Release()});
    }
    return cases;
}

TEST(TagStreams, HostileStreamsFailBeforeTheyCostAnything)
{
    for (const HostileCase& hostile : HostileCases()) {
        SCOPED_TRACE(hostile.name);
        // A bad trailer comes after the tags and does not fail the read; it is only reported in
        // the result.
        if (std::string_view(hostile.name) == "a trailer length of -8") {
            const ReadTree tree = ReadTagBytes(hostile.bytes);
            EXPECT_TRUE(tree.result.unrecognisedContent);
            continue;
        }
        EXPECT_THROW(ReadTagBytes(hostile.bytes), std::exception);
    }
}

} // namespace
} // namespace hx::dm::test
