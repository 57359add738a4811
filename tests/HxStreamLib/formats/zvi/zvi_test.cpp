/*
 * Checks how the general stream class reads the properties of ZVI files, which the tests build
 * from scratch as compound files. Item describes one image plane, RecordOf and ScalingOf turn
 * descriptions into bytes, and ZviTest::FileOf places these in the storages and streams of a file.
 * The tests then look at the shape, frame labels, pixel size and thumbnail that come out, and at
 * the refusal of broken input.
 */
#include "interfaces/HxStreamLib/stream_info.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

// Fields are a 16-bit type tag followed by the value; tag 3 announces a 32-bit integer. Returning
// the writer lets calls be nested, and the inner one writes first.
ByteWriter& Integer(ByteWriter& out, std::int32_t value)
{
    return out.U16(3).I32(value);
}

// The defaults describe a valid plane, so a test names just the field it wants to change. The
// first member is the pixel format, which is why {3, {...}} gives a format and coordinates.
struct Item {
    std::int32_t pixelFormat = 3;
    // Position 2 holds z, position 3 the channel and position 4 the time, as the label test shows.
    std::vector<std::int32_t> coordinates = {0, 0, 0, 0, 0};
    std::int32_t width = 8;
    std::int32_t version = 0x30001003;
    /// The field that may be of any type: here an array of three bytes.
    Bytes anyField = {0, 0x20, 17, 0, 3, 0, 0, 0, 1, 2, 3};
};

// The order of the fields is the format, since the reader can tell them apart by position alone.
// Height is fixed at 4, right after the width. The coordinates come last, as a block with its size
// in bytes: five of them take 20.
Bytes RecordOf(const Item& item)
{
    ByteWriter out;
    Integer(out, item.version).U16(0).U16(8).U32(2).Text("ab").Append(item.anyField);
    Integer(Integer(out, item.width), 4).U16(5).F64(1);
    Integer(out, item.pixelFormat).U16(2).I16(0).U16(0x2000).U16(0x1000).U16(65).U32(0);
    const ByteSpan coordinates = AsBytes(item.coordinates);
    return out.U16(65).U32(coordinates.size()).Append(coordinates).Release();
}

// Writes a scale and a unit for each of three axes. The unit is passed as raw bytes with their
// count, so a test can supply it in one byte per character or in UTF-16.
Bytes ScalingOf(ByteSpan unit)
{
    ByteWriter out;
    out.Zeros(3 * 2);
    for (const double scale : {0.2, 0.4, 9.0})
        Integer(out.U16(5).F64(scale), 0).U16(8).U32(unit.size()).Append(unit).Zeros(2 * 2);
    return out.Release();
}

struct ZviTest : PropertiesTest {
    ZviTest() : PropertiesTest(u"HxStreamLib.HxStream") {}

    std::filesystem::path FileOf(const std::vector<Item>& items, const Bytes& scaling = {},
                                 const Bytes& bitmap = {}) const
    {
        return MakeFile("a.zvi", BuildCompoundFile([&](const Storage& root) {
                            // The bitmap, a whole BMP file, starts after 24 bytes of header.
                            // Without one the stream still exists but holds no picture.
                            root.WriteStream(u"Thumbnail",
                                             ByteWriter().Zeros(24).Append(bitmap).Data());
                            const Storage image = root.CreateStorage(u"Image");
                            // An empty scaling leaves the storage out altogether, which is the
                            // case of a file without a pixel size.
                            if (!scaling.empty())
                                image.CreateStorage(u"Scaling").WriteStream(u"Contents", scaling);
                            for (int i = 0; const Item& item : items) {
                                const Storage storage =
                                    image.CreateStorage(u"Item(" + FormatInteger(i++) + u")");
                                storage.WriteStream(u"Contents", RecordOf(item));
                            }
                        }));
    }
};

TEST_F(ZviTest, TheLargestItemDecidesTheShape)
{
    const std::tuple<int, std::string, hxPixelTypeCode> cases[] = {
        {1, "Unsigned Char of 8", hxptRGB8},
        {3, "Unsigned Char of 8", hxptGray8},
        {4, "Unsigned Short of 16", hxptGray16},
        {8, "Unsigned Short of 16", hxptRGB16},
    };
    for (const auto& [format, type, imageType] : cases) {
        // The second item is wider, 9 against 8, and sets the size. The sample type follows the
        // format of the first item: with format 3 the image is grey although the second item has
        // format 1.
        const api::Stream stream =
            OpenProperties(FileOf({{format}, {.pixelFormat = 1, .width = 9}}));
        EXPECT_EQ(ShapeOf(stream), "9 x 4 x 2, " + type + " bits");
        EXPECT_EQ(stream.Read().TypeCode(), imageType);
    }
}

TEST_F(ZviTest, OnlyIndicesThatVaryLabelTheFrames)
{
    // The third item has four coordinates instead of five and gets no labels at all. Channels are
    // counted from 1 in the label, so coordinate 1 becomes "Channel 2".
    const api::Image all = ReadProperties(FileOf({{}, {3, {0, 0, 7, 1, 30}}, {3, {0, 0, 7, 1}}}));
    EXPECT_EQ(LabelsOf(all, 0), "Channel 1, z=0, t=0");
    EXPECT_EQ(LabelsOf(all, 1), "Channel 2, z=7, t=30");
    EXPECT_EQ(LabelsOf(all, 2), "");
    // Channel 4 and time 1 are the same in both items, so z alone is left to label them.
    EXPECT_EQ(LabelsOf(ReadProperties(FileOf({{3, {0, 0, 0, 4, 1}}, {3, {0, 0, 1, 4, 1}}})), 1),
              "z=1");
}

TEST_F(ZviTest, TheScalingIsInMillimetresUnlessItSaysOtherwise)
{
    const std::pair<Bytes, std::string_view> cases[] = {
        {{}, ""},
        {ScalingOf({}), "0.2 x 0.4 mm"},
        {ScalingOf(Bytes{0xB5, 'm', 0}), "0.2 x 0.4 µm"},
        {ScalingOf(ToUtf16Le(u"µm")), "0.2 x 0.4 µm"},
    };
    for (const auto& [scaling, size] : cases)
        EXPECT_EQ(PixelSizeOf(ReadProperties(FileOf({{}}, scaling))), size);
}

// The thumbnail belongs to the file, index -1, and not to a frame. It comes back at its own 6 x 5
// although 2 x 2 is passed in, and fetching it must not alter the image that owns the stream.
TEST_F(ZviTest, GivesItsThumbnailAndLeavesItsOwnImageAlone)
{
    const api::Image picture = NoiseImage(hxptRGB8, 6, 5);
    const auto path = FileOf({{}}, {}, ReadWholeFile(Write("picture.bmp", picture)));
    const api::Image owner = NoiseImage(hxptRGB8, 8, 4);
    const auto file = MemberOf<api::Stream>(owner.Raw(), u"File");
    file.Open(PathText(path), hxSTREAM_READ_PROPERTIES);

    const auto info = file.As<api::StreamInfo>();
    EXPECT_EQ(info.GetThumbnailCount(-1), 1);
    EXPECT_EQ(info.GetThumbnailCount(0), 0);
    LONG width = 2, height = 2;
    EXPECT_TRUE(SameImage(info.GetThumbnail(-1, width, height), picture));
    // Relies on NoiseImage giving the same samples for the same arguments.
    EXPECT_TRUE(SameImage(owner, NoiseImage(hxptRGB8, 8, 4)));
    EXPECT_ERROR(E_NOTIMPL, info.GetThumbnail(-1, width, height, hxsgtAlwaysSynthesize));

    const auto without = OpenProperties(FileOf({{}})).As<api::StreamInfo>();
    EXPECT_EQ(without.GetThumbnailCount(-1), 0);
    EXPECT_ERROR(E_NOTIMPL, without.GetThumbnail(-1, width, height));
}

TEST_F(ZviTest, RefusesBrokenFiles)
{
    // In order: no items at all, a second item whose version is one below the default, a field
    // with type tag 99, and a block that claims 0xFFFFFFFF bytes, far more than the record has.
    const std::vector<Item> refused[] = {
        {},
        {{}, {.version = 0x30001002}},
        {{.anyField = {99, 0}}},
        {{.anyField = {65, 0, 0xFF, 0xFF, 0xFF, 0xFF}}},
    };
    // The pointer difference prints the index of the failing row.
    for (const auto& items : refused)
        EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(FileOf(items))) << &items - refused;
    EXPECT_REPORTED(stream::kInvalidSource, OpenProperties(MakeFile("b.zvi", Bytes(600))));
    ExpectOnlyProperties(FileOf({{}}));
}

TEST_F(ZviTest, SurvivesDamagedFiles)
{
    const Bytes bitmap = ReadWholeFile(Write("picture.bmp", NoiseImage(hxptRGB8, 2, 2)));
    ReadDamagedCopies({FileOf({{}, {3, {0, 0, 7, 1, 30}}}, ScalingOf(ToUtf16Le(u"µm")), bitmap)});
}

} // namespace
} // namespace hx::test
