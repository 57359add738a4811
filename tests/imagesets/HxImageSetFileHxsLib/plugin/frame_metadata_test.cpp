// What our own frame files say beside their pixels, packed here byte by byte from the records'
// tables, reaches the images and frames of a set loaded at once.

#include "common/tiff/info_records.h"
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cstring>

namespace hx::test {
namespace {

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

template <class Number>
void Put(std::vector<std::uint8_t>& record, std::size_t offset, Number value)
{
    std::memcpy(&record[offset], &value, sizeof(value));
}

const PrivateTag kMarker = TextTag(50288, "HX TIFF 4.0");

/// FRAME_INFO of version 1: magnification, exposure and the distance from the coverslip.
PrivateTag FrameInfo(double distance)
{
    std::vector<std::uint8_t> record(2504);
    Put(record, 0, std::int32_t{1});
    Put(record, 4, std::int32_t{1});
    Put(record, 8, 40.0);
    Put(record, 288, std::int32_t{1});
    Put(record, 292, 0.125);
    Put(record, 1520, std::int32_t{1});
    Put(record, 1524, distance);
    return {50296, TIFF_BYTE, record};
}

/// IMAGE_INFO in the 1349 bytes of version 1: emission wavelength and tint.
PrivateTag ImageInfo(std::size_t size, std::int32_t version)
{
    std::vector<std::uint8_t> record(size);
    Put(record, 0, version);
    Put(record, 4, std::int32_t{1});
    Put(record, 8, 509.0);
    Put(record, 376, std::int32_t{1});
    Put(record, 380, std::uint32_t{0x00FF00});
    return {50297, TIFF_BYTE, record};
}

/// The calibration record of tag 40001: calibrated, named, in a unit, 4 pixels per unit.
PrivateTag ScaleRecord(const std::string& name, const std::string& unit)
{
    std::vector<std::uint8_t> record(307);
    record[10] = 1;
    std::memcpy(&record[11], name.data(), name.size());
    std::memcpy(&record[139], unit.data(), unit.size());
    Put(record, 267, 4.0);
    Put(record, 275, 2.0);
    Put(record, 283, 3.0);
    Put(record, 291, 5.0);
    return {40001, TIFF_BYTE, record};
}

/// One channel of two Z planes, both in `file`.
std::string StackDocument(const std::string& file, int dataType = 1, int bits = 16)
{
    std::string sources;
    for (int z = 0; z < 2; ++z)
        sources += fmt::format(
            R"(<SourceData><Location dimIndex="0" location="{0}"/><FrameSource filePath="{1}" )"
            R"(fileFrame="{0}" xSize="8" ySize="6" dataType="{2}" interpretation="1" )"
            R"(bitDepth="{3}"/></SourceData>)",
            z, file, dataType, bits);
    return fmt::format(
        R"(<ImageSets fileID="Tervane Image Sets" fileVersion="1"><ImageSet name="stack">)"
        R"(<Dimensions><Dimension dimType="ZPositions" dimLength="2"/></Dimensions>)"
        R"(<ImageData>{}</ImageData></ImageSet></ImageSets>)",
        sources);
}

MATCHER_P(HoldsValue, value, "")
{
    return SameValue(arg, Variant(value));
}

struct FrameMetadataTest : HostTest {
    /// The image of the set over `pages`, loaded at once or on demand where the set stands at
    /// plane `z`.
    api::Image Load(const std::vector<PlaneFile>& pages, LONG flags = 0, LONG z = 0)
    {
        WritePlaneFile(folder / "frames.tif", pages);
        const std::filesystem::path path = folder / "stack.xml";
        const bool real = pages.front().format == SAMPLEFORMAT_IEEEFP;
        File(path, File::Mode::Create)
            .Write(BytesOf(StackDocument("frames.tif", real ? 2 : 1, pages.front().bits)));
        const auto plugin = api::ImageSetFile::Create(kPlugin);
        plugin.SetParent(engine);
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        set.SetCurrentLocation(SetLocation({{hxsdZ, z}}));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), flags);
        return set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    }

    const ScratchFolder folder;
};

TEST_F(FrameMetadataTest, OwnFilesGiveTheImageAndEachFrameTheirRecordedValues)
{
    PlaneFile first{.width = 8, .height = 6, .bits = 16};
    first.xResolution = 118.11f;
    first.yResolution = 118.11f;
    first.resolutionUnit = RESUNIT_CENTIMETER;
    first.tags = {kMarker,
                  TextTag(50293, "GFP"),
                  NumberTag(40002, TIFF_SHORT, std::vector<std::uint16_t>{1000, 3000}),
                  NumberTag(50292, TIFF_DOUBLE, std::vector{-1.0, 1.4, 1.33}),
                  NumberTag(50294, TIFF_DOUBLE, std::vector{488.0}),
                  NumberTag(50289, TIFF_DOUBLE, std::vector{10.5, 20.25}),
                  NumberTag(50295, TIFF_DOUBLE, std::vector{2.5}),
                  FrameInfo(7.5),
                  ImageInfo(1349, 1)};
    PlaneFile second = first;
    second.tags = {NumberTag(50289, TIFF_DOUBLE, std::vector{-3.0, 4.0}), FrameInfo(9.25)};
    const api::Image image = Load({first, second});
    ASSERT_TRUE(image);
    // The image of a set of one channel is named, titled and described after the set.
    EXPECT_EQ(image.Name(), u"stack");
    EXPECT_EQ(image.Title(), u"stack");
    EXPECT_EQ(image.Description(), u"Image for set 'stack'");
    // 118.11 dots per centimetre, truncated.
    EXPECT_EQ(image.DotsPerInchX(), 299);
    EXPECT_EQ(image.DisplayRange().Black(), 1000);
    EXPECT_EQ(image.DisplayRange().White(), 3000);
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0x00FF00);
    const api::Attributes attributes = image.Attributes();
    EXPECT_THAT(attributes.Value(u"ChannelName", u""), HoldsValue(u"GFP"));
    // IMAGE_INFO's wavelength is read after LENS, whose -1 gives none.
    EXPECT_THAT(attributes.Value(u"EmissionWavelength", u""), HoldsValue(509.0));
    EXPECT_THAT(attributes.Value(u"NumericalAperture", u""), HoldsValue(1.4));
    EXPECT_THAT(attributes.Value(u"ExcitationWavelength", u""), HoldsValue(488.0));
    EXPECT_THAT(attributes.Value(u"Magnification", u""), HoldsValue(40.0));
    EXPECT_THAT(attributes.Value(u"CaptureExposure", u""), HoldsValue(0.125));
    EXPECT_THAT(attributes.Value(u"Tint", u""), HoldsValue(LONG{0x00FF00}));

    const api::Frame frame0 = image.Frame(0);
    EXPECT_EQ(frame0.X(), 10.5);
    EXPECT_EQ(frame0.Y(), 20.25);
    EXPECT_THAT(frame0.Attributes().Value(u"TimePoint", u""), HoldsValue(2.5));
    EXPECT_THAT(frame0.Attributes().Value(u"DistanceFromCoverslip", u""), HoldsValue(7.5));
    const api::Frame frame1 = image.Frame(1);
    EXPECT_EQ(frame1.X(), -3);
    EXPECT_THAT(frame1.Attributes().Value(u"DistanceFromCoverslip", u""), HoldsValue(9.25));

    // Frames read on demand have theirs before their pixels are read.
    const api::Image onDemand = Load({first, second}, hxicfFramesOnDemand);
    EXPECT_EQ(onDemand.Frame(1).X(), -3);
    EXPECT_THAT(onDemand.Frame(0).Attributes().Value(u"TimePoint", u""), HoldsValue(2.5));
    EXPECT_THAT(onDemand.Attributes().Value(u"Magnification", u""), HoldsValue(40.0));

    // Where the set stands at the second plane, the image takes that plane's values, and the
    // first frame keeps its own.
    for (const LONG flags : {LONG{0}, LONG{hxicfFramesOnDemand}}) {
        const api::Image standing = Load({first, second}, flags, 1);
        EXPECT_EQ(standing.Frame(0).X(), 10.5) << flags;
        EXPECT_THAT(standing.Frame(0).Attributes().Value(u"DistanceFromCoverslip", u""),
                    HoldsValue(7.5));
        EXPECT_EQ(standing.Frame(1).X(), -3) << flags;
    }
}

/// The image record of 1352 bytes that the TIFF stream writes into the frame files of a save.
PrivateTag StreamImageInfo(double emission)
{
    const tiff::TiffTagEntry record =
        tiff::EncodeImageInfo([&](std::u16string_view name, tiff::FieldKind) {
            return name == u"EmissionWavelength" ? std::optional<tiff::FieldValue>(emission)
                                                 : std::nullopt;
        });
    const ByteSpan bytes = record.ByteValues();
    return {50297, TIFF_BYTE, {bytes.begin(), bytes.end()}};
}

TEST_F(FrameMetadataTest, RecordsOfAnotherFormOrInAnotherWritersFileSayNothing)
{
    // A lens record of two values is none, and neither is an image record of a version to come;
    // the image record that the set's own saves write gives its values.
    PlaneFile own{.width = 8, .height = 6, .bits = 16};
    own.tags = {kMarker, NumberTag(50292, TIFF_DOUBLE, std::vector{520.0, 1.4}),
                StreamImageInfo(509)};
    PlaneFile versionNine = own;
    versionNine.tags = {kMarker, ImageInfo(1349, 9)};
    const api::Attributes ofOwn = Load({own, own}).Attributes();
    EXPECT_EQ(ofOwn.Value(u"EmissionWavelength", u"").As<double>(), 509);
    EXPECT_FALSE(ofOwn.HasValue(u"NumericalAperture", u""));
    const api::Attributes ofNext = Load({versionNine, versionNine}).Attributes();
    EXPECT_FALSE(ofNext.HasValue(u"EmissionWavelength", u""));
    PlaneFile foreign{.width = 8, .height = 6, .bits = 16};
    foreign.tags = {NumberTag(50292, TIFF_DOUBLE, std::vector{520.0, 1.4, 1.33}),
                    NumberTag(50289, TIFF_DOUBLE, std::vector{10.5, 20.25})};
    const api::Image image = Load({foreign, foreign});
    EXPECT_FALSE(image.Attributes().HasValue(u"EmissionWavelength", u""));
    EXPECT_EQ(image.Frame(0).X(), 0);
    // The resolution that a file leaves out is 100 dots per inch.
    EXPECT_EQ(image.DotsPerInchX(), 100);
}

TEST_F(FrameMetadataTest, TheIntensityCalibrationSavedInAFrameFileCalibratesItsImage)
{
    const auto saved = api::IntensityCalib::Create(u"HxCalLib.HxIntensityCalib");
    saved.SetPoints(HXU::MakeArray({0.0, 0.0, 100.0, 300.0}));
    saved.As<api::Calibration>().SetName(u"dye");
    const Bytes bytes = SaveToBytes(*Query<IPersistStorage>(saved.Raw()));
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    page.tags = {kMarker, {40202, TIFF_BYTE, {bytes.begin(), bytes.end()}}};
    const api::IntensityCalib calibration = Load({page, page}).IntensityCalibration();
    ASSERT_TRUE(calibration);
    EXPECT_EQ(HXU::ToVector<double>(calibration.Points()), (std::vector<double>{0, 0, 100, 300}));
    EXPECT_EQ(calibration.As<api::Calibration>().Name(), u"dye");
}

TEST_F(FrameMetadataTest, FloatingPointFramesTakeTheValueRangeOfEitherForm)
{
    const std::vector<double> range{-2.5, 40.0};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(range.data());
    const std::vector<std::uint8_t> words(bytes, bytes + 16);
    std::vector<std::uint16_t> shorts(8);
    std::memcpy(shorts.data(), words.data(), 16);
    for (const PrivateTag& tag :
         {NumberTag(40003, TIFF_DOUBLE, range), NumberTag(40003, TIFF_SHORT, shorts)}) {
        PlaneFile page{.width = 8, .height = 6, .bits = 32, .format = SAMPLEFORMAT_IEEEFP};
        page.tags = {tag};
        const api::Image image = Load({page, page});
        ASSERT_TRUE(image);
        EXPECT_EQ(image.RangeMinimum(), -2.5);
        EXPECT_EQ(image.RangeMaximum(), 40);
    }
    // The display codes of a floating-point frame are shares of its value range, whether the
    // file gives the range or the image has its own.
    const std::vector<std::uint16_t> codes{13107, 52428};
    for (const bool ranged : {true, false}) {
        PlaneFile page{.width = 8, .height = 6, .bits = 32, .format = SAMPLEFORMAT_IEEEFP};
        page.tags = {NumberTag(40002, TIFF_SHORT, codes)};
        if (ranged)
            page.tags.push_back(NumberTag(40003, TIFF_DOUBLE, range));
        const api::Image image = Load({page, page});
        ASSERT_TRUE(image);
        const double minimum = image.RangeMinimum();
        const double span = image.RangeMaximum() - minimum;
        ASSERT_GT(span, 0) << ranged;
        EXPECT_DOUBLE_EQ(image.DisplayRange().Black(), minimum + 0.2 * span) << ranged;
        EXPECT_DOUBLE_EQ(image.DisplayRange().White(), minimum + 0.8 * span) << ranged;
    }
}

TEST_F(FrameMetadataTest, ACalibrationRecordGivesItsScaleNameAndUnit)
{
    const struct {
        std::string unit;
        hxLengthUnit code;
        std::u16string unitName;
    } kUnits[] = {
        {"microns", hxluMicrometer, {}},
        // As the files have always meant them.
        {"dm", hxluMillimeter, {}},
        {"mil", hxluInch, {}},
        {"furlongs", hxluCustom, u"furlongs"},
    };
    for (const auto& test : kUnits) {
        PlaneFile page{.width = 8, .height = 6, .bits = 16};
        page.tags = {kMarker, ScaleRecord("bench", test.unit)};
        const api::SpatialCalib calibration = Load({page, page}).SpatialCalibration();
        ASSERT_TRUE(calibration) << test.unit;
        EXPECT_EQ(calibration.ScaleX(), 0.25);
        EXPECT_EQ(calibration.ScaleY(), 0.5);
        EXPECT_EQ(calibration.OriginX(), 3);
        EXPECT_EQ(calibration.Name(), u"bench");
        EXPECT_EQ(calibration.Unit(), test.code) << test.unit;
        if (!test.unitName.empty()) {
            EXPECT_EQ(calibration.UnitName(), test.unitName);
        }
    }
    // A file's first frame calibrates them all, where the set stands at another.
    PlaneFile first{.width = 8, .height = 6, .bits = 16};
    first.tags = {kMarker, ScaleRecord("bench", "microns")};
    const PlaneFile second{.width = 8, .height = 6, .bits = 16};
    for (const LONG flags : {LONG{0}, LONG{hxicfFramesOnDemand}}) {
        const api::SpatialCalib calibration = Load({first, second}, flags, 1).SpatialCalibration();
        ASSERT_TRUE(calibration) << flags;
        EXPECT_EQ(calibration.Name(), u"bench");
    }
}

} // namespace
} // namespace hx::test
