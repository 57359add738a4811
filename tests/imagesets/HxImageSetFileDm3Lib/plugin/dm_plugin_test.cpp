// DM files made in the test, opened and loaded through the registered plug-in.

#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/bstr.h"
#include "platform/automation/error_info.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_builder.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"
#include "tests/support/errors.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <thread>
#include <tuple>

namespace hx::test {
namespace {

using imagesets::kCannotOpenSetFile;
using imagesets::kForeignImageSet;
using imagesets::kNoSetFileName;
using imagesets::kSetFormatNotSupported;
using imagesets::kSetNotSupported;

constexpr LONG kOnDemand = hxicfFramesOnDemand;

/// An image whose stored values count up from 0.
DmTestImage Counting(std::vector<std::uint32_t> dimensions, std::int32_t dataType = 10,
                     std::size_t bytesPerPixel = 2)
{
    // Multiplies all dimensions, so an image with a 0 among them has no data, as the tests of
    // refused images need. The product is taken before the dimensions are moved into the result.
    std::size_t pixels = 1;
    for (const std::uint32_t size : dimensions)
        pixels *= size;
    return {.dimensions = std::move(dimensions),
            .dataType = dataType,
            .data = CountingBytes(pixels, bytesPerPixel)};
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count)
{
    // The range must lie within the bytes, since the iterators are not checked against the end.
    return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + count)};
}

// What one DM data type is stored as and what the host must make of it. The stored size is that of
// a whole pixel, so complex types count both parts.
struct TypeCase {
    std::int32_t dataType;
    std::size_t storedBytes;
    hxSampleClass sampleClass;
    hxColorClass colorClass;
    /// Of each value, the byte whose top bit the host flips; -1 for none.
    int signByte;
};

// Types 1, 7 and 9 are the signed ones. They are expected as unsigned because the host holds them
// raised, and their sign byte is the last of the little-endian value: byte 1 of 2, or byte 3 of 4.
const TypeCase kTypes[] = {
    {1, 2, hxpsUnsigned, hxpcGray, 1},   {2, 4, hxpsFloat, hxpcGray, -1},
    {3, 8, hxpsFloat, hxpcComplex, -1},  {6, 1, hxpsUnsigned, hxpcGray, -1},
    {7, 4, hxpsUnsigned, hxpcGray, 3},   {9, 1, hxpsUnsigned, hxpcGray, 0},
    {10, 2, hxpsUnsigned, hxpcGray, -1}, {11, 4, hxpsUnsigned, hxpcGray, -1},
    {12, 8, hxpsFloat, hxpcGray, -1},    {13, 16, hxpsFloat, hxpcComplex, -1},
    {14, 1, hxpsUnsigned, hxpcGray, -1}, {23, 4, hxpsUnsigned, hxpcBGR, -1},
};

/// What the host holds of stored values: signed ones raised by half their range, and colours
/// without their alpha.
Bytes HostBytes(const TypeCase& type, const Bytes& stored)
{
    Bytes host;
    // Walks pixel by pixel, so the data must be a whole number of pixels long.
    for (std::size_t at = 0; at < stored.size(); at += type.storedBytes) {
        Bytes value = Slice(stored, at, type.storedBytes);
        // Flipping the top bit adds half the range: the 16-bit value -5 is 0xFFFB and becomes
        // 0x7FFB, which is 32763.
        if (type.signByte >= 0)
            value[std::size_t(type.signByte)] ^= 0x80;
        // The alpha is the fourth byte of a colour pixel, so dropping the last byte leaves three.
        if (type.colorClass == hxpcBGR)
            value.pop_back();
        host.insert(host.end(), value.begin(), value.end());
    }
    return host;
}

TEST_F(DmPluginTest, EveryDataTypeArrivesAsTheHostHoldsIt)
{
    for (const TypeCase& type : kTypes) {
        // Two planes of 3 x 2 pixels, so that the frame count of 2 and the join between planes are
        // checked as well.
        const DmTestImage image = Counting({3, 2, 2}, type.dataType, type.storedBytes);
        // Covers version 3 in big-endian order and version 4 in both orders.
        for (const auto& [version, order] : {std::pair{3U, 0U}, {4U, 1U}, {4U, 0U}}) {
            const std::filesystem::path path =
                Write(DmFileBytes({.images = {image}, .version = version, .byteOrder = order}));
            for (const LONG flags : {kOnDemand, LONG{0}}) {
                SCOPED_TRACE(testing::Message() << type.dataType << " v" << version << " order "
                                                << order << " flags " << flags);
                const api::ImageSetFile plugin = NewPlugin();
                const api::ImageSet set = Open(plugin, path).at(0);
                Load(plugin, set, flags);
                const api::Image loaded = ImagesOf(set).at(0);
                EXPECT_EQ(loaded.PixelType().SampleClass(), type.sampleClass);
                EXPECT_EQ(loaded.PixelType().ColorClass(), type.colorClass);
                EXPECT_EQ(loaded.FrameCount(), 2);
                EXPECT_EQ(PixelBytes(loaded), HostBytes(type, image.data));
                // The loaded size counts bytes as the host holds them: 12 colour pixels take 48
                // bytes in the file and 36 here.
                EXPECT_EQ(set.LoadedBytes(), LONGLONG(HostBytes(type, image.data).size()));
            }
        }
    }
}

TEST_F(DmPluginTest, LargeSignedPlanesArriveRaisedInEitherByteOrder)
{
    // Planes of hundreds of kilobytes, of a size that is no multiple of any power of two beyond
    // the value's, and of values that repeat nowhere in them.
    std::mt19937 random(26);
    // The generator is seeded with a fixed number and shared by all cases, so a run repeats
    // exactly while each type gets values of its own.
    for (const TypeCase& type : kTypes) {
        if (type.signByte < 0)
            continue;
        // Counting is used for its size here, and the random bytes then replace its values. One
        // plane of a 16-bit type takes 1031 x 263 x 2 = 542306 bytes.
        DmTestImage image = Counting({1031, 263, 2}, type.dataType, type.storedBytes);
        std::ranges::generate(image.data, [&] { return std::uint8_t(random()); });
        for (const std::uint32_t order : {1U, 0U}) {
            SCOPED_TRACE(testing::Message() << type.dataType << " order " << order);
            const api::ImageSetFile plugin = NewPlugin();
            const api::ImageSet set =
                Open(plugin, Write(DmFileBytes({.images = {image}, .byteOrder = order}))).at(0);
            Load(plugin, set, kOnDemand);
            EXPECT_EQ(PixelBytes(ImagesOf(set).at(0)), HostBytes(type, image.data));
        }
    }
}

TEST_F(DmPluginTest, TypesThatTheHostCannotTakeAreRefusedWhenLoaded)
{
    // Sixteen bytes a pixel give these types ample data, so that the refusal is for the type and
    // not for missing pixels. The Open must succeed, and the Load must fail without leaving an
    // image in the set.
    for (const std::int32_t dataType : {4, 5, 8, 27, 39}) {
        SCOPED_TRACE(dataType);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set =
            Open(plugin, Write(DmFileBytes({.images = {Counting({4, 4}, dataType, 16)}}))).at(0);
        EXPECT_REPORTED(kSetFormatNotSupported, Load(plugin, set, kOnDemand));
        EXPECT_EQ(set.ImageCount(), 0);
    }
}

TEST_F(DmPluginTest, DisplayLimitsFollowTheRaisedValues)
{
    // Limits as the file gives them, with the black and white that should come of them.
    struct LimitCase {
        std::int32_t dataType;
        std::size_t bytes;
        double low;
        double high;
        /// What the display shows, or nothing for the host's own choice.
        std::optional<std::pair<double, double>> shown;
    };
    // Limits of signed types move with the pixels: -100 + 32768 = 32668 and 900 + 32768 = 33668.
    // Limits that are equal, in the wrong order or outside the type's range, as -5 and 70000 are
    // for unsigned 16 bits, give way to the host's choice.
    const LimitCase cases[] = {
        {1, 2, -100, 900, std::pair{32668.0, 33668.0}},
        {10, 2, 100, 900, std::pair{100.0, 900.0}},
        {10, 2, 5, 5, std::nullopt},
        {10, 2, -5, 900, std::nullopt},
        {10, 2, 5, 70000, std::nullopt},
        {2, 4, 0.25, 0.5, std::pair{0.25, 0.5}},
        {2, 4, 0.5, 0.25, std::nullopt},
    };
    for (const LimitCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.dataType << " " << test.low << " " << test.high);
        DmTestImage image = Counting({4, 4}, test.dataType, test.bytes);
        // The same pixels are loaded first without limits, to learn what the host chooses by
        // itself.
        const api::ImageSetFile plain = NewPlugin();
        const api::ImageSet without = Open(plain, Write(DmFileBytes({.images = {image}}))).at(0);
        Load(plain, without, kOnDemand);
        const api::DisplayRange chosen = ImagesOf(without).at(0).DisplayRange();

        image.displayLow = test.low;
        image.displayHigh = test.high;
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(DmFileBytes({.images = {image}}))).at(0);
        Load(plugin, set, kOnDemand);
        const api::DisplayRange range = ImagesOf(set).at(0).DisplayRange();
        // Where no range is expected, the one chosen for the plain file stands in, so both kinds
        // of case share the checks below.
        const auto [black, white] = test.shown.value_or(std::pair{chosen.Black(), chosen.White()});
        EXPECT_EQ(range.Black(), black);
        EXPECT_EQ(range.White(), white);
    }
}

TEST_F(DmPluginTest, ZPositionsAreInMicrometresFromTheOrigin)
{
    struct ZCase {
        DmTestAxis z;
        std::vector<double> positions;
    };
    // Positions are (plane - origin) x scale, turned into micrometres: the origin counts in
    // planes, so origin 1 and scale 2 give -2, 0 and 2. Steps of 200 nm give 0.2. The unit eV is
    // no length and its numbers are taken as they stand, while an axis without units gives no
    // positions.
    const ZCase cases[] = {
        {{0, 200, u"nm"}, {0, 0.2, 0.4}},
        {{0, 200, u"\u00B5m"}, {0, 200, 400}},
        {{0, 0.5, u"mm"}, {0, 500, 1000}},
        {{0, 1, u"cm"}, {0, 1e4, 2e4}},
        {{1, 2, u"um"}, {-2, 0, 2}},
        {{0, 3, u"eV"}, {0, 3, 6}},
        {{0, 3, u""}, {}},
    };
    for (const ZCase& test : cases) {
        SCOPED_TRACE(ToUtf8(test.z.units));
        DmTestImage image = Counting({2, 2, 3});
        image.axes = {{0, 0.5, u"nm"}, {0, 0.5, u"nm"}, test.z};
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(DmFileBytes({.images = {image}}))).at(0);
        EXPECT_EQ(set.ZPositions().PlaneCount(), 3);
        // The range is read before the Load, since opening the file must already have set it.
        const Variant range = set.ZPositions().Range();
        Load(plugin, set, kOnDemand);
        const api::Image loaded = ImagesOf(set).at(0);
        if (test.positions.empty()) {
            EXPECT_EQ(range.vt, VT_EMPTY);
            continue;
        }
        // The range is a pair of ends, compared with the first and last expected positions; the
        // loop below checks the plane between them too.
        const std::vector<double> ends = HXU::ToVector<double>(range);
        ASSERT_EQ(ends.size(), 2U);
        EXPECT_NEAR(ends[0], test.positions.front(), 1e-9);
        EXPECT_NEAR(ends[1], test.positions.back(), 1e-9);
        for (LONG k = 0; k < 3; ++k)
            EXPECT_NEAR(loaded.Frame(k).Z(), test.positions[std::size_t(k)], 1e-9);
        EXPECT_DOUBLE_EQ(loaded.SpatialCalibration().ScaleX(), 0.5);
        EXPECT_EQ(loaded.SpatialCalibration().Unit(), hxluNanometer);
    }
}

TEST_F(DmPluginTest, ImagesShareAnEqualCalibrationAndNeverAnotherOne)
{
    // One plane in each of two channels, so the set loads as two images that could share a
    // calibration.
    DmTestImage image = Counting({2, 2, 1, 2});
    image.axes = {{0, 0.5, u"nm"}, {0, 0.5, u"nm"}, {}, {}};
    const std::filesystem::path path = Write(DmFileBytes({.images = {image}}), "shared.dm3");
    // Every call uses a new plug-in object, so a calibration shared between two calls must have
    // been found through the host.
    const auto calibrationsOf = [&] {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, path).at(0);
        Load(plugin, set, kOnDemand);
        std::vector<api::SpatialCalib> calibrations;
        for (const api::Image& channel : ImagesOf(set))
            calibrations.push_back(channel.SpatialCalibration());
        return calibrations;
    };
    const std::vector<api::SpatialCalib> first = calibrationsOf();
    ASSERT_EQ(first.size(), 2U);
    // Comparing the raw pointers asks for the same object, where equal values would not be enough.
    EXPECT_EQ(first[1].Raw(), first[0].Raw());
    // The same file opened again: its calibration is the one that the host lists already.
    const std::vector<api::SpatialCalib> again = calibrationsOf();
    EXPECT_EQ(again.at(0).Raw(), first[0].Raw());

    // Of the same name but another scale, it is another.
    image.axes = {{0, 0.25, u"nm"}, {0, 0.25, u"nm"}, {}, {}};
    // Writing to the same file name keeps the set's name and with it the calibration's, so the
    // scale alone tells the two apart.
    Write(DmFileBytes({.images = {image}}), "shared.dm3");
    const std::vector<api::SpatialCalib> finer = calibrationsOf();
    EXPECT_NE(finer.at(0).Raw(), first[0].Raw());
    EXPECT_EQ(finer[0].Name(), first[0].Name());
    EXPECT_DOUBLE_EQ(finer[0].ScaleX(), 0.25);
    // The earlier calibration must keep its own scale and not be changed to suit the new file.
    EXPECT_DOUBLE_EQ(first[0].ScaleX(), 0.5);
}

TEST_F(DmPluginTest, ScalesThatAreNoStepGiveNoCalibrationAndUnitsEndAtTheirNul)
{
    struct CalibrationCase {
        DmTestAxis axis;
        bool calibrated;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The count of 3 keeps the NUL within the string; built from the pointer alone, the text would
    // end before it. The other cases have a scale of zero, NaN or infinity.
    const CalibrationCase cases[] = {
        {{0, 0.5, std::u16string(u"nm\0", 3)}, true},
        {{0, 0, u"nm"}, false},
        {{0, nan, u"nm"}, false},
        {{0, infinity, u"nm"}, false},
        {{0, -infinity, u"nm"}, false},
    };
    for (const CalibrationCase& test : cases) {
        SCOPED_TRACE(test.axis.scale);
        DmTestImage image = Counting({2, 2, 3});
        // One axis serves for width, height and depth, so each case tests the pixel size and the Z
        // range together.
        image.axes = {test.axis, test.axis, test.axis};
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(DmFileBytes({.images = {image}}))).at(0);
        const Variant range = set.ZPositions().Range();
        Load(plugin, set, kOnDemand);
        const api::Image loaded = ImagesOf(set).at(0);
        if (!test.calibrated) {
            EXPECT_FALSE(loaded.SpatialCalibration());
            EXPECT_EQ(range.vt, VT_EMPTY);
            continue;
        }
        ASSERT_TRUE(loaded.SpatialCalibration());
        EXPECT_EQ(loaded.SpatialCalibration().Unit(), hxluNanometer);
        EXPECT_DOUBLE_EQ(loaded.SpatialCalibration().ScaleX(), 0.5);
        // Plane 2 lies at 2 x 0.5 nm = 1 nm, which is 0.001 micrometres.
        EXPECT_NEAR(loaded.Frame(2).Z(), 0.001, 1e-12);
    }
    // A stack whose origin is no number has no place for its planes, and keeps its pixel size.
    for (const double origin : {nan, infinity}) {
        DmTestImage image = Counting({2, 2, 3});
        image.axes = {{0, 0.5, u"nm"}, {0, 0.5, u"nm"}, {origin, 0.5, u"nm"}};
        const api::ImageSet set = Open(NewPlugin(), Write(DmFileBytes({.images = {image}}))).at(0);
        EXPECT_EQ(set.ZPositions().Range().vt, VT_EMPTY) << origin;
    }
}

TEST_F(DmPluginTest, SetsAndImagesAreNamedForTheFile)
{
    // Two planes in each of three channels, of 4 x 2 pixels: 6 frames in all. The lengths differ,
    // so mixing up Z and channel would show.
    DmTestImage stack = Counting({4, 2, 2, 3});
    stack.axes = {{0, 0.5, u"nm"}, {0, 0.5, u"nm"}, {}, {}};
    const std::filesystem::path path =
        Write(DmFileBytes({.images = {Counting({2, 2}), stack}}), "2017run.dm3");
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, path);
    ASSERT_EQ(sets.size(), 2U);
    EXPECT_EQ(sets[0].Name(), u"2017run - Set 1");
    EXPECT_EQ(sets[1].Name(), u"2017run - Set 2");
    EXPECT_EQ(sets[1].FileName(), PathText(path));
    EXPECT_EQ(sets[1].Length(hxsdZ), 2);
    EXPECT_EQ(sets[1].Length(hxsdChannel), 3);
    EXPECT_EQ(sets[1].SizeFrames(), 6);
    EXPECT_EQ(sets[1].Channels().Count(), 3);
    EXPECT_EQ(sets[1].CurrentLocation().Index(hxsdZ), 1);
    Load(plugin, sets[0], kOnDemand);
    // The name has an underscore before the file's base name, whereas title and description use
    // the base name as it is.
    EXPECT_EQ(ImagesOf(sets[0]).at(0).Name(), u"_2017run");
    EXPECT_EQ(ImagesOf(sets[0]).at(0).Title(), u"2017run");
    EXPECT_EQ(ImagesOf(sets[0]).at(0).Description(), u"Image for set '2017run'");

    Load(plugin, sets[1], kOnDemand);
    const std::vector<api::Image> channels = ImagesOf(sets[1]);
    ASSERT_EQ(channels.size(), 3U);
    // In a set of several channels, the channel's number counts from 1 and takes over the title.
    EXPECT_EQ(channels[1].Name(), u"_2017run - Channel 2");
    EXPECT_EQ(channels[1].Title(), u"Channel 2");
    EXPECT_EQ(channels[1].Description(), u"Image for channel 'Channel 2' for set '2017run'");
    // The calibration that the image brings is named for its set.
    EXPECT_EQ(channels[1].SpatialCalibration().Name(), u"2017run - Set 2");
    // Planes are stored Z fastest, then channel: frame z of channel c is plane c x 2 + z.
    const std::size_t plane = 4 * 2 * 2;
    // Frame 1 of channel 2 is plane 2 x 2 + 1 = 5, which is bytes 80 to 95 of the stored data.
    EXPECT_EQ(PixelBytes(channels[2], 1), Slice(stack.data, (2 * 2 + 1) * plane, plane));
    EXPECT_EQ(sets[1].LoadedFrames(), 6);
    EXPECT_EQ(sets[1].LoadedBytes(), 6 * plane);
}

TEST_F(DmPluginTest, ASetThatCannotBeDescribedIsLeftOutAndToldOf)
{
    // Stored whole, but more planes than the host holds in a set.
    const DmTestImage tooDeep = Counting({1, 1, 17000000}, 6, 1);
    const api::ErrorLog log = engine.ErrorLog();
    // The log belongs to the host and may hold entries already, so it is emptied before its
    // entries are counted.
    log.Clear();
    const std::filesystem::path both = Write(DmFileBytes({.images = {Counting({2, 2}), tooDeep}}));
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, both);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].Name(), u"grid - Set 1");
    // The host logs its own refusal first.
    ASSERT_GE(log.Count(), 1);
    // The plug-in's own message is looked for at the end, because the host's entry comes before
    // it.
    const LONG last = log.Count() - 1;
    EXPECT_EQ(std::tuple(log.Severity(last), log.Audience(last), log.Code(last)),
              std::tuple(hxlsWarning, hxlaUser, HXU::ReportedCode(E_INVALIDARG)));
    EXPECT_THAT(ToUtf8(log.Text(last)),
                testing::StartsWith("Image set \"grid - Set 2\" of " + ToUtf8(PathText(both)) +
                                    " was left out: "));

    // With no set left, the Open fails for the reason, and the object can open another file.
    const std::filesystem::path alone = Write(DmFileBytes({.images = {tooDeep}}), "deep.dm4");
    const api::ImageSetFile another = NewPlugin();
    // The reason must be the same code as in the warning above, now as the failure of the whole
    // Open.
    EXPECT_REPORTED(E_INVALIDARG, Open(another, alone));
    EXPECT_EQ(Open(another, both).size(), 1U);
}

TEST_F(DmPluginTest, AnImageThatTheReaderRefusesIsLeftOutInTheFilesOrder)
{
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    // The second image is refused as it is scanned, the fourth as its set is described.
    const std::filesystem::path path =
        Write(DmFileBytes({.images = {Counting({2, 2}), Counting({0, 4}), Counting({2, 2}),
                                      Counting({1, 1, 17000000}, 6, 1)}}));
    const std::vector<api::ImageSet> sets = Open(NewPlugin(), path);
    ASSERT_EQ(sets.size(), 2U);
    // Sets keep the number of their image in the file, so leaving out the second does not make the
    // third into Set 2.
    EXPECT_EQ(std::tuple(sets[0].Name(), sets[1].Name()),
              std::tuple(u"grid - Set 1", u"grid - Set 3"));
    std::vector<std::tuple<std::string, LONG, LONG, HRESULT>> told;
    // Entries that the host writes for itself are passed over by their first words. The first 25
    // characters reach just past the quoted set name, which leaves the wording of the reason out
    // of the comparison.
    for (LONG i = 0; i < log.Count(); ++i)
        if (ToUtf8(log.Text(i)).starts_with("Image set"))
            told.emplace_back(ToUtf8(log.Text(i)).substr(0, 25), log.Severity(i), log.Audience(i),
                              log.Code(i));
    EXPECT_THAT(
        told, testing::ElementsAre(std::tuple("Image set \"grid - Set 2\" ", hxlsWarning, hxlaUser,
                                              HXU::ReportedCode(imagesets::kCorruptSetHeader)),
                                   std::tuple("Image set \"grid - Set 4\" ", hxlsWarning, hxlaUser,
                                              HXU::ReportedCode(E_INVALIDARG))));

    // With none left, the Open fails for the first image's reason, whichever way it failed.
    const std::filesystem::path none = Write(
        DmFileBytes({.images = {Counting({0, 4}), Counting({1, 1, 17000000}, 6, 1)}}), "none.dm4");
    // The first image has a dimension of 0 and the second has too many planes. The code expected
    // is the first one's, though the two are refused at different stages.
    EXPECT_REPORTED(imagesets::kCorruptSetHeader, Open(NewPlugin(), none));
}

TEST_F(DmPluginTest, ImagesAfterTheThousandthRefusedAreLeftOutTogether)
{
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    // The first and last images are good and the 1001 between them are refused, one more than are
    // told of singly.
    std::vector<DmTestImage> images(1003, Counting({0, 4}));
    images.front() = Counting({2, 2});
    images.back() = Counting({2, 2});
    const std::vector<api::ImageSet> sets =
        Open(NewPlugin(), Write(DmFileBytes({.images = images})));
    // The last image would make a set by itself, but it comes after the limit and is left out with
    // the rest.
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].Name(), u"grid - Set 1");
    std::vector<std::string> told;
    for (LONG i = 0; i < log.Count(); ++i)
        if (ToUtf8(log.Text(i)).starts_with("Image set"))
            told.push_back(ToUtf8(log.Text(i)));
    // The log keeps the last thousand.
    ASSERT_EQ(told.size() + log.Dropped(hxlsWarning, hxlaUser), 1001U);
    // Sets 2 to 1001 are the thousand with a message each. Set 1002 passes the limit, and its
    // message speaks for the one set after it as well.
    EXPECT_THAT(told[told.size() - 2], testing::StartsWith("Image set \"grid - Set 1001\" "));
    EXPECT_THAT(told.back(), testing::StartsWith("Image set \"grid - Set 1002\" "));
    EXPECT_THAT(told.back(), testing::HasSubstr("at most 1,000 images that cannot be described one "
                                                "by one. The set after this one is left out too."));
}

TEST_F(DmPluginTest, LoadsOnlyItsOwnSetsAndEachOnce)
{
    const std::filesystem::path path = Write(DmFileBytes({.images = {Counting({2, 2, 2})}}));
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, path).at(0);
    // Opened from the same file by another object: the set belongs to the object that made it, not
    // to the path.
    const api::ImageSet foreign = Open(NewPlugin(), path).at(0);
    EXPECT_REPORTED(kForeignImageSet, Load(plugin, foreign, kOnDemand));
    // An empty Variant holds no set at all, which is told apart from a set of another object.
    EXPECT_ERROR(E_INVALIDARG, plugin.LoadImageSet(Variant(), kOnDemand));
    Load(plugin, set, 0);
    // The second Load asks with other flags and must still add nothing: one image and two frames
    // remain.
    Load(plugin, set, kOnDemand);
    EXPECT_EQ(set.ImageCount(), 1);
    EXPECT_EQ(set.LoadedFrames(), 2);
    EXPECT_EQ(PixelBytes(ImagesOf(set).at(0)), CountingBytes(8, 2));
    // Save is called on the raw interface so that the returned code itself can be compared.
    EXPECT_EQ(plugin.Raw()->Save(Variant(ComPtr<IUnknown>(set.Raw())), Bstr(u"x.dm3").Get(),
                                 Variant(), 0),
              HXU::ReportedCode(kSetNotSupported));
}

TEST_F(DmPluginTest, EachOfManySetsLoadsItsOwnImageInAnyOrder)
{
    // More images than one byte can number, so each pixel holds its index in two bytes: image 300
    // is 0x2C, 0x01.
    constexpr std::uint16_t kImages = 600;
    std::vector<DmTestImage> images;
    for (std::uint16_t i = 0; i < kImages; ++i)
        images.push_back({.dimensions = {1, 1}, .data = {std::uint8_t(i), std::uint8_t(i >> 8)}});
    const std::filesystem::path path = Write(DmFileBytes({.images = images}));
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, path);
    ASSERT_EQ(sets.size(), kImages);
    // Sets described again take the place of the first ones, which are then another's.
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    std::vector<api::ImageSet> again(kImages);
    // Describes both ends and the middle of the list again; the other entries stay empty, and the
    // loop below tells the two kinds apart by that.
    for (const LONG i : {0, 1, 2, 299, 300, 598, 599})
        documents.OpenDocumentImageSets(u"", Variant(i), kOnDemand, again[std::size_t(i)]);
    std::vector<std::size_t> order(kImages);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed gives a shuffled order that a failing run can repeat.
    std::shuffle(order.begin(), order.end(), std::mt19937(44));
    for (const std::size_t i : order) {
        SCOPED_TRACE(i);
        if (again[i]) {
            // The earlier set of this image has been replaced and is refused as foreign, while the
            // new one loads the right pixel.
            EXPECT_REPORTED(kForeignImageSet, Load(plugin, sets[i], kOnDemand));
            Load(plugin, again[i], kOnDemand);
            EXPECT_EQ(PixelBytes(ImagesOf(again[i]).at(0)), images[i].data);
            continue;
        }
        Load(plugin, sets[i], kOnDemand);
        EXPECT_EQ(PixelBytes(ImagesOf(sets[i]).at(0)), images[i].data);
    }
}

TEST_F(DmPluginTest, TheFileIsHeldUntilItsLastImageLetsItGo)
{
    // Two channels of two planes, 8 bytes a plane. The last frame, read at the end, is plane 3 at
    // bytes 24 to 31.
    const DmTestImage image = Counting({2, 2, 2, 2});
    const std::filesystem::path path = Write(DmFileBytes({.images = {image}}));
    // Declared outside the block so that it outlives the plug-in object and the set.
    api::Image second;
    {
        const api::ImageSetFile plugin = NewPlugin();
        bool result = false;
        EXPECT_EQ(CanOpenFailure(plugin, path, result), S_OK);
        EXPECT_TRUE(result);
        const api::ImageSet set = Open(plugin, path).at(0);
        // A second scan is refused while the file is held, and leaves the sets as they are.
        EXPECT_EQ(CanOpenFailure(plugin, path, result), HXU::ReportedCode(kCannotOpenSetFile));
        EXPECT_FALSE(result);
        EXPECT_REPORTED(kCannotOpenSetFile, Open(plugin, path));
        Load(plugin, set, kOnDemand);
        second = ImagesOf(set).at(1);
        // The fixture keeps every collection that Open fills, which would keep the set alive past
        // the block.
        collections.clear();
    }
    // The set, the plug-in and the first channel's image are gone.
    EXPECT_EQ(PixelBytes(second, 1), Slice(image.data, 3 * 8, 8));
}

TEST_F(DmPluginTest, AnObjectScansAnotherFileOnceTheStoragesOfItsImagesClose)
{
    // Each channel loads as an image with a storage of its own, so the two can be closed one after
    // the other.
    const DmTestImage channels = Counting({2, 2, 1, 2});
    const std::filesystem::path first = Write(DmFileBytes({.images = {channels}}), "first.dm4");
    const std::filesystem::path second =
        Write(DmFileBytes({.images = {Counting({3, 1})}}), "second.dm4");
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, first).at(0);
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 2U);
    images[0].Close();
    // The other channel's storage still reads from the file, which the object still holds.
    EXPECT_REPORTED(kCannotOpenSetFile, Open(plugin, second));
    // The refused Open must leave the open channel readable: its pixels are bytes 8 to 15, after
    // the first channel's.
    EXPECT_EQ(PixelBytes(images[1]), Slice(channels.data, 8, 8));
    images[1].Close();
    // With both images closed, the same object takes the second file, although the first set still
    // exists.
    const api::ImageSet next = Open(plugin, second).at(0);
    Load(plugin, next, kOnDemand);
    EXPECT_EQ(PixelBytes(ImagesOf(next).at(0)), CountingBytes(3, 2));
}

/// A probe keeps what it found of a file for the open that follows, which must see the file as it
/// is then: unchanged, as the probe found it, and changed in place, afresh.
TEST_F(DmPluginTest, AnOpenAfterAProbeReadsTheFileAsItIsThen)
{
    // Rotating the data changes the pixels without changing their number: starting at 5, the
    // values run 5 to 11 and then 0 to 4. Each value has two bytes, hence twice the count.
    const auto stack = [](double zStep, std::size_t firstValue) {
        DmTestImage image = Counting({2, 2, 3});
        std::rotate(image.data.begin(), image.data.begin() + std::ptrdiff_t(2 * firstValue),
                    image.data.end());
        image.axes = {{0, 0.5, u"nm"}, {0, 0.5, u"nm"}, {0, zStep, u"nm"}};
        return image;
    };
    const DmTestImage before = stack(200, 0);
    const DmTestImage after = stack(400, 5);
    const std::filesystem::path path = Write(DmFileBytes({.images = {before}}));
    // Past the steps of the clock that stamps a change, so that a change after the probe shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The expected steps are in micrometres, so 200 nm and 400 nm become 0.2 and 0.4.
    const std::pair<const DmTestImage*, double> cases[] = {{&before, 0.2}, {&after, 0.4}};
    for (const auto& [image, zStep] : cases) {
        SCOPED_TRACE(zStep);
        const api::ImageSetFile plugin = NewPlugin();
        bool result = false;
        ASSERT_EQ(CanOpenFailure(plugin, path, result), S_OK);
        ASSERT_TRUE(result);
        // The addresses tell the cases apart: the second one rewrites the file between the probe
        // and the Open.
        if (image == &after) {
            const Bytes bytes = DmFileBytes({.images = {after}});
            // The sizes must be equal, or the change could be noticed by the file's length and the
            // test would prove less.
            ASSERT_EQ(bytes.size(), std::filesystem::file_size(path));
            Write(bytes);
        }
        const api::ImageSet set = Open(plugin, path).at(0);
        Load(plugin, set, kOnDemand);
        const api::Image loaded = ImagesOf(set).at(0);
        // Plane 2 holds the values 8 to 11 before the change and 1 to 4 after it, so stale pixels
        // would show.
        EXPECT_EQ(PixelBytes(loaded, 2), Slice(image->data, 2 * 8, 8));
        // The position comes from the tags, so this catches a description kept from the probe even
        // when the pixels are fresh.
        EXPECT_NEAR(loaded.Frame(2).Z(), 2 * zStep, 1e-9);
        EXPECT_DOUBLE_EQ(loaded.SpatialCalibration().ScaleX(), 0.5);
        EXPECT_EQ(loaded.SpatialCalibration().Unit(), hxluNanometer);
    }
}

TEST_F(DmPluginTest, CanOpenTellsWhyNot)
{
    const std::filesystem::path text = folder / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the probe opens it.
    std::ofstream(text) << "no image here";
    Bytes version5 = DmFileBytes({.images = {Counting({2, 2})}});
    // The version fills the first four bytes with its high byte first, so byte 3 turns version 4
    // into 5.
    version5[3] = 5;
    // DM2.5 records whose lengths would walk back, or skip past the end of the file.
    ByteWriter standstill(ByteOrder::Big);
    standstill.I16(1).I32(0).I16(0).I32(0);
    ByteWriter overlong(ByteOrder::Big);
    // The length claims 2147483647 bytes where 6 follow.
    overlong.I16(11).I32(0x7FFFFFFF).I16(0).I32(0);
    const std::pair<std::filesystem::path, HRESULT> cases[] = {
        {Write(DmFileBytes({.images = {Counting({2, 2})}})), S_OK},
        {Write(DmFileBytes({.thumbnails = 1}), "preview.dm3"), S_OK},
        {text, HXU::ReportedCode(kCannotOpenSetFile)},
        {Write(version5, "version5.dm4"), HXU::ReportedCode(kCannotOpenSetFile)},
        {Write(standstill.Release(), "standstill.dm"), HXU::ReportedCode(kCannotOpenSetFile)},
        {Write(overlong.Release(), "overlong.dm"), HXU::ReportedCode(kCannotOpenSetFile)},
        {folder / "missing.dm3", HXU::ReportedCode(kCannotOpenSetFile)},
    };
    // One object probes all the files in turn, so what it keeps of one must not get in the way of
    // the next.
    const api::ImageSetFile plugin = NewPlugin();
    for (const auto& [path, code] : cases) {
        // Clears any error left on the thread, so the report read below belongs to this probe.
        TakeThreadError();
        bool result = false;
        EXPECT_EQ(CanOpenFailure(plugin, path, result), code) << path;
        EXPECT_EQ(result, code == S_OK) << path;
        // A refusal is reported as every failure of the plug-in is.
        const std::optional<ErrorDetails> report = TakeThreadError();
        // A report must be there after a refusal and must be absent after a success.
        ASSERT_EQ(report.has_value(), code != S_OK) << path;
        if (report) {
            EXPECT_EQ(report->helpContext, 34966u);
            EXPECT_EQ(report->source, u"HxImageSetFileDm3Lib.HxImageSetFileDm3.1");
            EXPECT_FALSE(report->description.empty());
        }
    }
    // Thumbnails alone give no set.
    EXPECT_TRUE(Open(plugin, cases[1].first).empty());
}

TEST_F(DmPluginTest, APathWithoutADotIsRefused)
{
    // The dot is looked for in the whole path, so one in the scratch folder's own path would make
    // this case mean something else.
    if (PathText(folder.Path()).find(u'.') != std::u16string::npos)
        GTEST_SKIP() << "the scratch folder's name holds a '.'";
    const std::filesystem::path path = Write(DmFileBytes({.images = {Counting({2, 2})}}), "grid");
    // Starts as true, so that a false afterwards shows that the probe has set it.
    bool result = true;
    EXPECT_EQ(CanOpenFailure(NewPlugin(), path, result), HXU::ReportedCode(kNoSetFileName));
    EXPECT_FALSE(result);
    // A '.' in a folder's name only is taken as the file's, which leaves the base name empty.
    std::filesystem::create_directory(folder / "data.old");
    const std::filesystem::path inFolder =
        Write(DmFileBytes({.images = {Counting({2, 2})}}), "data.old/grid");
    // The dot of data.old satisfies the check, and the file opens with an empty set name.
    EXPECT_EQ(Open(NewPlugin(), inFolder).at(0).Name(), u"");
}

TEST_F(DmPluginTest, DocumentsAreTheImagesOfTheFile)
{
    const DmTestImage stack = Counting({2, 2, 3});
    const std::filesystem::path path =
        Write(DmFileBytes({.images = {Counting({2, 2}), stack, Counting({2, 2, 2})}}));
    const api::ImageSetFile plugin = NewPlugin();
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    Variant kinds;
    Variant indices;
    bool hasDocuments = false;
    documents.GetDocumentInfo(PathText(path), kinds, indices, hasDocuments);
    EXPECT_TRUE(hasDocuments);
    // An image of one plane is of kind 1 and an image of several planes is of kind 2.
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), (std::vector<LONG>{1, 2, 2}));
    EXPECT_EQ(HXU::ToVector<LONG>(indices), (std::vector<LONG>{0, 1, 2}));

    api::Image image;
    // Flags of 0 give no image and no failure here; the same call with frames on demand gives the
    // whole stack.
    documents.OpenDocument(u"", Variant(LONG{1}), 0, image);
    EXPECT_FALSE(image);
    documents.OpenDocument(u"", Variant(LONG{1}), kOnDemand, image);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelBytes(image), stack.data);
    EXPECT_TRUE(image.Visible());

    api::ImageSet set;
    // Index 2 is the last image, of two planes of 2 x 2 pixels, hence 2 frames and 8 counted
    // values.
    documents.OpenDocumentImageSets(u"", Variant(LONG{2}), kOnDemand, set);
    ASSERT_TRUE(set);
    EXPECT_EQ(set.LoadedFrames(), 2);
    EXPECT_EQ(PixelBytes(ImagesOf(set).at(0)), CountingBytes(8, 2));
    // The file has three images, so index 3 is the first one past the end.
    EXPECT_ERROR(E_INVALIDARG, documents.OpenDocument(u"", Variant(LONG{3}), kOnDemand, image));
}

} // namespace
} // namespace hx::test

namespace hx::test {
namespace {

using imagesets::kCorruptSetData;
using imagesets::kCorruptSetHeader;

TEST_F(DmPluginTest, Dm25RecordsOpenAsSetsOfTheirOwn)
{
    // The object reads records instead of a tag stream here, and the sets are numbered and named
    // as for other DM files.
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets =
        Open(plugin, Write(Dm25FileBytes({{4, 3}, {2, 2}}), "old.dm"));
    ASSERT_EQ(sets.size(), 2U);
    EXPECT_EQ(sets[1].Name(), u"old - Set 2");
    // Both sets are loaded before either is read, so the second must not disturb the pixels of the
    // first.
    for (const api::ImageSet& set : sets)
        Load(plugin, set, kOnDemand);
    const api::Image first = ImagesOf(sets[0]).at(0);
    // The 4 x 3 pixels of the first image hold 1000 to 1011.
    std::vector<double> expected(12);
    std::iota(expected.begin(), expected.end(), 1000.0);
    EXPECT_EQ(Samples(first), expected);
    EXPECT_DOUBLE_EQ(first.SpatialCalibration().ScaleX(), 0.75);
    EXPECT_EQ(first.SpatialCalibration().Unit(), hxluNanometer);
    // The black and white come from the records holding 100 and 900, which Dm25FileBytes writes
    // for the first image.
    EXPECT_EQ(first.DisplayRange().Black(), 100);
    EXPECT_EQ(first.DisplayRange().White(), 900);
    // The second image counts from 1000 again, so reading on from the first image's pixels would
    // give 1012 and fail.
    EXPECT_EQ(Samples(ImagesOf(sets[1]).at(0)), (std::vector<double>{1000, 1001, 1002, 1003}));
}

TEST_F(DmPluginTest, SizesThatCannotBeTrueAreRefused)
{
    // The dimensions claim 16 values, which is 32 bytes, while 8 are stored.
    DmTestImage shortData = Counting({4, 4});
    shortData.data.resize(8);
    // Data that falls short is told of as such, and so is what the reader refuses to describe.
    constexpr const char* kShort = "claims more pixels than the file stores";
    // The sizes include products that overflow: 65536 to the fourth power is 2 to the 64th, which
    // wraps to 0 in 64 bits and would then seem to need no data. Each case pairs the image with
    // the code expected and a part of the message.
    const std::tuple<DmTestImage, HRESULT, const char*> cases[] = {
        {Counting({0, 4}), kCorruptSetHeader, ""},
        {Counting({1, 1, 1, 1, 2}), kCorruptSetHeader, "Too many dimensions."},
        {{.dimensions = {4, 0x80000000U}}, kCorruptSetData, kShort},
        {{.dimensions = {65536, 65536, 65536, 65536}}, kCorruptSetData, kShort},
        {shortData, kCorruptSetData, kShort},
        // Without stored data, or of a packed layout, nothing else bounds the planes claimed.
        {{.dimensions = {1, 1, 2000000}, .dataType = 27}, kCorruptSetData, kShort},
        {{.dimensions = {1, 1, 2000000}, .stored = false}, kCorruptSetData, kShort},
    };
    for (const auto& [image, code, told] : cases) {
        const std::filesystem::path path = Write(DmFileBytes({.images = {image}}));
        // Starts as true, so that the refusal has to change it.
        bool result = true;
        EXPECT_EQ(CanOpenFailure(NewPlugin(), path, result), HXU::ReportedCode(code))
            << image.dimensions[1];
        EXPECT_FALSE(result);
        // Opening without a probe must fail with the same code, and its detail must carry the
        // reason.
        const std::string detail =
            DetailOfFailure(HXU::ReportedCode(code), [&] { Open(NewPlugin(), path); });
        EXPECT_THAT(detail, testing::HasSubstr(told)) << image.dimensions.size();
    }
}

TEST_F(DmPluginTest, DamagedFilesEndInSetsOrErrors)
{
    // A signed type with four dimensions, units of two lengths and display limits, so that damage
    // can strike the code that raises values, converts units and sets limits.
    DmTestImage signedStack = Counting({3, 2, 2, 2}, 1);
    signedStack.axes = {{0, 1, u"nm"}, {0, 1, u"nm"}, {0, 2, u"mm"}, {0, 1, u""}};
    signedStack.displayLow = -3;
    signedStack.displayHigh = 9;
    // One file for each form that the reader takes: version 4 little-endian with a thumbnail,
    // version 3 big-endian, and DM2.5 records.
    std::vector<Bytes> intact = {
        DmFileBytes({.images = {signedStack, Counting({2, 2}, 23, 4)}, .thumbnails = 1}),
        DmFileBytes({.images = {Counting({4, 2, 3}, 2, 4)}, .version = 3, .byteOrder = 0}),
        Dm25FileBytes({{4, 3}, {2, 2}}),
    };
    // The sample files are optional; without their folder, the files made here are damaged alone.
    if (std::filesystem::exists(Sample()))
        for (const char* name : {"image.dm3", "sequence.dm4"})
            intact.push_back(ReadWholeFile(Sample("dm") / name));
    ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        const std::filesystem::path path = Write(bytes, "damaged.dm4");
        const api::ImageSetFile plugin = NewPlugin();
        // The probe and the Open are each allowed to refuse on their own, so a refused probe does
        // not keep the Open from being tried.
        AllowRefusal([&] {
            bool result = false;
            plugin.CanOpen(PathText(path), result);
        });
        // Loading on demand leaves the pixels unread, so they are asked for as well, to take the
        // damaged data all the way through.
        AllowRefusal([&] {
            for (const api::ImageSet& set : Open(plugin, path)) {
                Load(plugin, set, kOnDemand);
                for (const api::Image& image : ImagesOf(set))
                    PixelBytes(image);
            }
        });
    });
}

} // namespace
} // namespace hx::test
