// DM files as other writers lay them out, made byte by byte and read through the registered
// plug-in: pixels that a big-endian file declares as bytes or as a type of another width, labels
// that a group repeats, groups nested as deep as the reader goes and deeper, and DM2.5 records
// whose lengths say other than their content.

#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image_set_files.h"
#include "platform/automation/error_info.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/dm_layout.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"
#include "tests/support/errors.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

constexpr LONG kOnDemand = hxicfFramesOnDemand;

template <class Number>
Bytes BigEndian(std::initializer_list<Number> values)
{
    ByteWriter out(ByteOrder::Big);
    for (const Number value : values)
        out.Write(value);
    return out.Release();
}

/// A file of one image of 2 x 2 pixels whose "Data" holds `stored` as an array of `declared`.
Bytes OneImage(std::uint32_t version, std::int32_t dataType, std::uint64_t declared,
               std::size_t declaredBytes, Bytes stored)
{
    const ByteOrder order = ByteOrder::Big;
    DmTag data = DmArray("Data", declared, declaredBytes, std::move(stored));
    const DmTag root = DmGroup(
        "", {DmList("ImageList", {DmImageEntry(dataType, {2, 2}, std::move(data), order)})});
    return DmTagFile(root, version, order);
}

TEST_F(DmPluginTest, BigEndianPixelsAreSwappedByTheImagesType)
{
    struct SwapCase {
        const char* name;
        std::uint32_t version;
        std::int32_t dataType;
        std::uint64_t declared;
        std::size_t declaredBytes;
        Bytes stored;
        std::vector<double> expected;
    };
    const SwapCase cases[] = {
        // Version 2 has no code for the unsigned types: their pixels are bytes.
        {"version 2, unsigned 16 bits as bytes",
         2,
         10,
         kDmOctet,
         1,
         BigEndian<std::uint16_t>({1, 1001, 2001, 65535}),
         {1, 1001, 2001, 65535}},
        {"version 2, unsigned 32 bits as bytes",
         2,
         11,
         kDmOctet,
         1,
         BigEndian<std::uint32_t>({1, 100001, 4000000001, 65536}),
         {1, 100001, 4000000001, 65536}},
        // Signed values arrive raised by half their range.
        {"version 2, signed 16 bits by their code",
         2,
         1,
         kDmShort,
         2,
         BigEndian<std::int16_t>({-5, 0, 7, -32768}),
         {32763, 32768, 32775, 0}},
        {"version 3, unsigned 16 bits as bytes",
         3,
         10,
         kDmOctet,
         1,
         BigEndian<std::uint16_t>({1, 1001, 2001, 65535}),
         {1, 1001, 2001, 65535}},
        {"version 3, unsigned 16 bits as 32-bit words",
         3,
         10,
         kDmULong,
         4,
         BigEndian<std::uint16_t>({1, 1001, 2001, 3001}),
         {1, 1001, 2001, 3001}},
        {"version 4, floats as bytes",
         4,
         2,
         kDmOctet,
         1,
         BigEndian<float>({0.5F, -2, 1e6F, -0.25F}),
         {0.5, -2, 1e6, -0.25}},
    };
    for (const SwapCase& test : cases) {
        const std::filesystem::path path = Write(
            OneImage(test.version, test.dataType, test.declared, test.declaredBytes, test.stored));
        for (const LONG flags : {kOnDemand, LONG{0}}) {
            SCOPED_TRACE(testing::Message() << test.name << ", flags " << flags);
            const api::ImageSetFile plugin = NewPlugin();
            const api::ImageSet set = Open(plugin, path).at(0);
            Load(plugin, set, flags);
            EXPECT_EQ(Samples(ImagesOf(set).at(0)), test.expected);
        }
    }
}

TEST_F(DmPluginTest, AGroupThatRepeatsALabelReads)
{
    // Two notes and two groups of one name among an image's tags, as hyperspy reads them.
    const ByteOrder order = ByteOrder::Little;
    const DmTag tags = DmGroup("ImageTags", {DmText("Note", u"first", order),
                                             DmText("Note", u"second, longer", order),
                                             DmGroup("Acquisition", {DmLong("Frames", 1, order)}),
                                             DmGroup("Acquisition", {DmLong("Frames", 2, order)})});
    Bytes pixels;
    for (const std::uint16_t value : {7, 8, 9, 10})
        pixels.insert(pixels.end(), {std::uint8_t(value), 0});
    const DmTag image = DmImageEntry(10, {2, 2}, DmArray("", kDmUShort, 2, pixels), order, {tags});
    for (const std::uint32_t version : {3U, 4U}) {
        SCOPED_TRACE(version);
        const std::filesystem::path path =
            Write(DmTagFile(DmGroup("", {DmList("ImageList", {image})}), version, order));
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, path).at(0);
        Load(plugin, set, kOnDemand);
        EXPECT_EQ(Samples(ImagesOf(set).at(0)), (std::vector<double>{7, 8, 9, 10}));
    }
}

/// A file of one 2 x 2 image beside groups nested `depth` deep below the root.
Bytes NestedFile(std::uint32_t version, int depth)
{
    const ByteOrder order = ByteOrder::Little;
    const Bytes pixels = {7, 0, 8, 0, 9, 0, 10, 0};
    const DmTag image = DmImageEntry(10, {2, 2}, DmArray("", kDmUShort, 2, pixels), order);
    return DmTagFile(DmGroup("", {DmNestedGroups("Deep", depth), DmList("ImageList", {image})}),
                     version, order);
}

TEST_F(DmPluginTest, TagsNestedTooDeeplyAreRefusedForThat)
{
    using imagesets::kCorruptSetHeader;
    constexpr const char* kReason = "Tag groups nest too deeply.";
    for (const std::uint32_t version : {3U, 4U}) {
        SCOPED_TRACE(version);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(NestedFile(version, 256))).at(0);
        Load(plugin, set, kOnDemand);
        EXPECT_EQ(Samples(ImagesOf(set).at(0)), (std::vector<double>{7, 8, 9, 10}));

        // Its version names a tag stream, so the tags' reason is the one given, not the DM2.5
        // reading's that the file is then tried as.
        const std::filesystem::path deeper = Write(NestedFile(version, 257), "deeper.dm4");
        TakeThreadError();
        bool result = true;
        EXPECT_EQ(CanOpenFailure(NewPlugin(), deeper, result),
                  HXU::ReportedCode(kCorruptSetHeader));
        EXPECT_FALSE(result);
        const std::optional<ErrorDetails> report = TakeThreadError();
        ASSERT_TRUE(report.has_value());
        EXPECT_THAT(ToUtf8(report->description), testing::HasSubstr(kReason));
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(kCorruptSetHeader),
                                    [&] { Open(NewPlugin(), deeper); }),
                    testing::HasSubstr(kReason));
    }
}

/// A DM2.5 record: a code, a length that may be wrong, and the content.
void Dm25Record(ByteWriter& out, std::int16_t code, std::int32_t length, const Bytes& content)
{
    out.I16(code).I32(length).Append(content);
}

TEST_F(DmPluginTest, Dm25ValueRecordsAreReadByTheirContent)
{
    // Records of the image's values whose lengths are 0 or too long, as some writers leave them:
    // each is as long as its values.
    ByteWriter out(ByteOrder::Big);
    ByteWriter image(ByteOrder::Big);
    image.U16(2).U16(2).U16(0).U16(10);
    for (const std::uint16_t value : {1000, 1001, 1002, 1003})
        image.U16(value);
    Dm25Record(out, -1, std::int32_t(image.Size()), image.Data());
    ByteWriter calibration(ByteOrder::Big);
    calibration.I16(3).F32(0.5F).F32(0.25F).F32(1).F32(2);
    Dm25Record(out, 8, 0, calibration.Data());
    ByteWriter scale(ByteOrder::Big);
    scale.F32(0.75F);
    Dm25Record(out, 31, 0, scale.Data());
    Dm25Record(out, 33, 100, scale.Data());
    ByteWriter units(ByteOrder::Big);
    units.FixedText("nm", 16);
    Dm25Record(out, 53, 2, units.Data());
    ByteWriter description(ByteOrder::Big);
    description.U32(5).Text("cells");
    Dm25Record(out, 60, 0, description.Data());
    out.I16(0).I32(0);

    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(out.Release(), "old.dm")).at(0);
    Load(plugin, set, kOnDemand);
    const api::Image loaded = ImagesOf(set).at(0);
    EXPECT_EQ(Samples(loaded), (std::vector<double>{1000, 1001, 1002, 1003}));
    ASSERT_TRUE(loaded.SpatialCalibration());
    EXPECT_DOUBLE_EQ(loaded.SpatialCalibration().ScaleX(), 0.75);
    EXPECT_DOUBLE_EQ(loaded.SpatialCalibration().ScaleY(), 0.25);
    EXPECT_EQ(loaded.SpatialCalibration().Unit(), hxluNanometer);
}

} // namespace
} // namespace hx::test
