/*
 * Tests the DeltaVision plugin through the host's interfaces, from a file on disk to the pixels of
 * the images. FileOf makes the bytes, Write stores them, Open returns a set that describes the
 * file, and Load then fills that set with one image for each wavelength. Load has to be given a
 * set that the same plugin instance opened. Planes are read either during Load or when their
 * pixels are first asked for, so a damaged plane fails at different moments. SectionSamples
 * repeats the numbering of FileOf and tells which section a frame really shows.
 */
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

#include <cstring>
#include <limits>

namespace hx::test {
namespace {

using imagesets::kCannotOpenSetFile;
using imagesets::kCorruptSetData;
using imagesets::kCorruptSetHeader;
using imagesets::kForeignImageSet;
using imagesets::kInvalidSourcePath;
using imagesets::kSetNotSupported;

constexpr std::u16string_view kPlugin = u"HxImageSetFileDvLib.HxImageSetFileDv";
// With this flag Load leaves the planes in the file; with 0 it reads them all before it returns.
constexpr LONG kOnDemand = hxicfFramesOnDemand;

/// The samples of section s as FileOf writes them in 16 bits.
Bytes SectionSamples(int section)
{
    ByteWriter out;
    // A section has 15 samples and sections start 100 apart, so no two sections share a value.
    for (int i = 0; i < kWidth * kHeight; ++i)
        out.U16(std::uint16_t(section * 100 + i));
    return out.Release();
}

struct DvPluginTest : SetPluginTest {
    DvPluginTest() : SetPluginTest(kPlugin) {}

    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "2019 run.dv") const
    {
        return WriteFile(name, bytes);
    }
};

TEST_F(DvPluginTest, DescribesTheFileAsOneSet)
{
    // In sequence 1 the wavelength changes with every section, so the second channel begins at
    // section 1, with 501 and 401 nm, and the second time at section 6, 60 seconds in.
    const api::ImageSet set = Open(NewPlugin(), Write(FileOf({.sequence = 1})));
    EXPECT_EQ(set.Name(), u"2019 run");
    EXPECT_EQ(set.SizeFrames(), 12);
    EXPECT_EQ(set.SizeBytes(), 2 * kWidth * kHeight * 12);
    // The set opens at the middle of its stack: index 1 of 3 here, and 8 of 17 in the sample.
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 1);
    EXPECT_EQ(set.Length(hxsdTime), 2);
    const api::ImageChannels channels = set.Channels();
    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(1).As<api::Channel>().Name(), u"501 nm");
    EXPECT_EQ(channels.Item(1).ExcitationWavelength(), 401);
    EXPECT_NE(channels.Item(1).Tint(), hxTintNone);
    EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 60.0 / 86400);
    EXPECT_EQ(set.ZPositions().Name(), u"2019 run Z positions");
}

TEST_F(DvPluginTest, LoadsEachWavelengthInEveryOrderOnDemandOrAtOnce)
{
    // In sequence 0 Z changes fastest, then time, then wavelength; in 1 wavelength, then Z, then
    // time; in 2 Z, then wavelength, then time.
    for (const std::int16_t sequence : {0, 1, 2}) {
        for (const LONG flags : {kOnDemand, LONG{0}}) {
            const api::ImageSetFile plugin = NewPlugin();
            const api::ImageSet set = Open(plugin, Write(FileOf({.sequence = sequence})));
            Load(plugin, set, flags);
            EXPECT_EQ(set.LoadedFrames(), 12);
            const std::vector<api::Image> images = ImagesOf(set);
            ASSERT_EQ(images.size(), 2U);
            // The channel's wavelength is that of its first section.
            const std::u16string_view names[] = {u"_2019 run_506 nm", u"_2019 run_501 nm",
                                                 u"_2019 run_503 nm"};
            // The image's name gets an underscore before a set name that starts with a digit; the
            // sample's "cells_525 nm" has none.
            EXPECT_EQ(images[1].Name(), names[sequence]);
            // Frame f of wave w holds the section of (w, z = f mod 3, t = f div 3).
            for (int f = 0; f < 6; ++f) {
                const int z = f % 3, t = f / 3;
                // The sections of the second wavelength, one formula for each sequence. Frame 4
                // has z = 1 and t = 1, which gives sections 10, 9 and 10.
                const int sections[3] = {6 + t * 3 + z, (t * 3 + z) * 2 + 1, (t * 2 + 1) * 3 + z};
                EXPECT_EQ(PixelBytes(images[1], f), SectionSamples(sections[sequence]))
                    << sequence << " " << flags << " " << f;
            }
        }
    }
}

TEST_F(DvPluginTest, SectionsBeyondTheLastWholeStackAreLeftOut)
{
    for (const std::int16_t sequence : {0, 1, 2}) {
        const api::ImageSetFile plugin = NewPlugin();
        // 13 sections over 2 wavelengths and 2 times make 3 whole Z positions with one section
        // over, so each image still has 3 * 2 = 6 frames.
        const api::ImageSet set =
            Open(plugin, Write(FileOf({.sequence = sequence, .sections = 13})));
        Load(plugin, set, 0);
        const std::vector<api::Image> images = ImagesOf(set);
        ASSERT_EQ(images.size(), 2U);
        EXPECT_EQ(images[1].FrameCount(), 6);
    }
}

TEST_F(DvPluginTest, LabelsTheImagesAndTheirFrames)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(FileOf({})));
    Load(plugin, set, kOnDemand);
    const api::Image image = ImagesOf(set)[1];
    EXPECT_EQ(image.Title(), u"506 nm");
    EXPECT_EQ(image.Description(), u"Image for channel '506 nm' for set '2019 run'");
    EXPECT_EQ(image.SpatialCalibration().ScaleY(), 0.5);
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), set.Channels().Item(1).Tint());
    // Frame 4 of the second wavelength is section 6 + 4 = 10. Its record puts the stage at (10, 0,
    // 20) and the time at 100 seconds, 40 after the 60 of section 6, which is frame 0.
    const api::Frame frame = image.Frame(4);
    EXPECT_EQ(frame.X(), 10);
    EXPECT_EQ(frame.Z(), 20);
    EXPECT_NEAR(frame.Time() - image.Frame(0).Time(), 40.0 / 86400, 1e-9);
    // A frame's time point is that of its time: the record of the time's first section, here 3.
    EXPECT_DOUBLE_EQ(frame.Attributes().Value(u"TimePoint").As<double>(), 30.0 / 86400);
    // Frame 2 is the last Z position of the first time, so its time point is 0 although its own
    // record is later.
    EXPECT_EQ(image.Frame(2).Attributes().Value(u"TimePoint").As<double>(), 0);
    const api::Frame first = ImagesOf(set)[0].Frame(0);
    EXPECT_EQ(first.X(), 0);
    EXPECT_EQ(first.Z(), 0);
}

TEST_F(DvPluginTest, APixelSizeOfNoneOrNoNumberGivesNoCalibration)
{
    for (const float size :
         {0.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(size);
        Bytes bytes = FileOf({});
        // Offset 40 is the pixel width. The height stays at 0.5, so one unusable side is enough to
        // drop the calibration.
        std::memcpy(bytes.data() + 40, &size, sizeof size);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(bytes));
        Load(plugin, set, kOnDemand);
        EXPECT_FALSE(ImagesOf(set)[0].SpatialCalibration());
    }
}

TEST_F(DvPluginTest, AZStepOrRecordOfNoNumberIsNone)
{
    // The header's Z step of no number leaves the stack at its origin, and a record's times and
    // stage of no number are none: at the start, and where the record leaves the stage unknown.
    for (const float value :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(value);
        Bytes bytes = FileOf({});
        // Offset 48 of the header is the Z step.
        std::memcpy(bytes.data() + 48, &value, sizeof value);
        // Within a 160-byte record, 36 is the elapsed time and 40, 44 and 48 are the stage's x, y
        // and z. The record spoiled is that of section 4.
        for (const std::size_t field : {36, 40, 44, 48})
            std::memcpy(bytes.data() + HXU::DvHeader::kSize + 4 * 160 + field, &value,
                        sizeof value);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(bytes));
        EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()), (std::vector<double>{0, 0}));
        Load(plugin, set, kOnDemand);
        // Frame 4 of the first wavelength is section 4.
        const api::Frame frame = ImagesOf(set)[0].Frame(4);
        EXPECT_FALSE(frame.HasXY());
        // With no Z in the record the frame takes the position from the stack, which is 0 here
        // because the step is unusable too.
        EXPECT_EQ(frame.Z(), 0);
        // Without an elapsed time the frame falls back to the start, which is also the time of
        // section 0.
        EXPECT_EQ(frame.Time(), ImagesOf(set)[0].Frame(0).Time());
    }
    // A stack that would end beyond single precision has no range.
    Bytes bytes = FileOf({});
    // Three positions end at twice the step, 6e38, while single precision reaches about 3.4e38.
    // The step itself is still a valid number.
    const float step = 3e38F;
    std::memcpy(bytes.data() + 48, &step, sizeof step);
    const api::ImageSet set = Open(NewPlugin(), Write(bytes));
    EXPECT_TRUE(HXU::ToVector<double>(set.ZPositions().Range()).empty());
}

TEST_F(DvPluginTest, ShowsTheIntensitiesThatTheHeaderGives)
{
    // A shape with the range its header gives, and the black and white levels expected for the
    // first image.
    struct RangeCase {
        DvShape shape;
        double black;
        double white;
    };
    // In mode 7 a negative minimum moves to 0 and the maximum with it: -20 and 4000 become 0 and
    // 4020, while 70000 is held at 65535. Mode 1 adds 32768, so -100 becomes 32668 and 4095.5
    // becomes 36863 with its fraction dropped. Mode 2 drops fractions toward zero, from -1.5 to -1
    // and from 2.5 to 2.
    const RangeCase cases[] = {
        {{.mode = 7, .minimum = -20, .maximum = 4000}, 0, 4020},
        {{.mode = 7, .minimum = 0, .maximum = 70000}, 0, 65535},
        {{.mode = 6, .minimum = 10, .maximum = 5000}, 10, 5000},
        // Signed samples and their range are raised by half the range of 16 bits.
        {{.mode = 1, .minimum = -100, .maximum = 4095.5F}, 32668, 36863},
        {{.mode = 1, .minimum = -8, .maximum = -1}, 32760, 32767},
        {{.mode = 2, .minimum = -1.5F, .maximum = 2.5F}, -1, 2},
        // A range left at 0, or reversed, is none: integers are shown over their type's range,
        // floats over that of the first plane's samples, 0 to 14.
        {{.mode = 6, .minimum = 0, .maximum = 0}, 0, 65535},
        {{.mode = 6, .minimum = 200, .maximum = 100}, 0, 65535},
        {{.mode = 1, .minimum = 0, .maximum = 0}, 0, 65535},
        {{.mode = 2, .minimum = 0, .maximum = 0}, 0, 14},
    };
    for (const RangeCase& test : cases) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(FileOf(test.shape)));
        Load(plugin, set, kOnDemand);
        const api::DisplayRange range = ImagesOf(set)[0].DisplayRange();
        EXPECT_EQ(range.Black(), test.black) << test.shape.mode;
        EXPECT_EQ(range.White(), test.white) << test.shape.mode;
    }
}

TEST_F(DvPluginTest, ClaimsTwelveBitsOnlyFromARangeInTheHeaderThatFitsThem)
{
    struct DepthCase {
        DvShape shape;
        LONG bits;
    };
    // 4095 is the largest 12-bit value, so 4096 already needs the full 16. A range that is empty
    // or reversed proves nothing about the samples. In the last case the first image has a fitting
    // range and still gets 16 bits, so every wavelength has to qualify.
    const DepthCase cases[] = {
        {{.waves = 1, .minimum = 10, .maximum = 4095}, 12},
        {{.waves = 1, .minimum = 10, .maximum = 4096}, 16},
        {{.waves = 1, .minimum = 0, .maximum = 0}, 16},
        {{.waves = 1, .minimum = 200, .maximum = 100}, 16},
        // The second wavelength's range is left at 0.
        {{.waves = 2, .minimum = 10, .maximum = 4000}, 16},
    };
    for (const DepthCase& test : cases) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(FileOf(test.shape)));
        Load(plugin, set, kOnDemand);
        // The pointer difference is the index of the case, which identifies it in a failure.
        EXPECT_EQ(ImagesOf(set)[0].BitsPerChannel(), test.bits) << &test - cases;
    }
}

TEST_F(DvPluginTest, CanOpenTellsWhyNot)
{
    const api::ImageSetFile plugin = NewPlugin();
    Bytes stranger = FileOf({});
    stranger[96] = 0;
    // CanOpen reports its own choice of codes: a missing file is kCannotOpenSetFile here, where
    // DvSetFile::Open gives kInvalidSourcePath, and that code stands for a file too short to be
    // judged.
    const std::pair<std::filesystem::path, HRESULT> cases[] = {
        {Write(FileOf({})), S_OK},
        {Write(FileOf({.order = ByteOrder::Big}), "big.dv"), S_OK},
        {folder / "missing.dv", HXU::ReportedCode(kCannotOpenSetFile)},
        {Write(Bytes(500), "short.dv"), HXU::ReportedCode(kInvalidSourcePath)},
        {Write(stranger, "stranger.dv"), HXU::ReportedCode(kCorruptSetHeader)},
    };
    for (const auto& [path, code] : cases) {
        bool result = false;
        EXPECT_EQ(CanOpenFailure(plugin, path, result), code) << path;
        EXPECT_EQ(result, code == S_OK) << path;
    }
}

TEST_F(DvPluginTest, LoadsOnlyItsOwnSetAndOnlyOnce)
{
    const api::ImageSetFile plugin = NewPlugin();
    const std::filesystem::path path = Write(FileOf({}));
    const api::ImageSet set = Open(plugin, path);
    // The same kind of file, but opened by another plugin instance. That alone makes the set
    // foreign to this one.
    const api::ImageSet foreign = Open(NewPlugin(), Write(FileOf({}), "other.dv"));
    EXPECT_ERROR(HXU::ReportedCode(kForeignImageSet), Load(plugin, foreign, kOnDemand));
    Load(plugin, set, 0);
    // The planes are already in memory. Cutting the file to 100 bytes proves that the second Load
    // does nothing, since reading again would fail.
    File(path, File::Mode::Update).Resize(100);
    Load(plugin, set, 0);
    EXPECT_EQ(set.ImageCount(), 2);
    EXPECT_ERROR(HXU::ReportedCode(kSetNotSupported),
                 plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), u"x.dv", Variant(), 0));

    const api::ImageSetFile gone = NewPlugin();
    const api::ImageSet removed = Open(gone, Write(FileOf({}), "gone.dv"));
    // The file disappears between Open and Load. Even a load on demand needs it, so Load fails and
    // adds no image to the set.
    std::filesystem::remove(folder / "gone.dv");
    EXPECT_REPORTED(kInvalidSourcePath, Load(gone, removed, kOnDemand));
    EXPECT_EQ(removed.ImageCount(), 0);
}

TEST_F(DvPluginTest, APixelModeBeyondSevenIsRefused)
{
    // Other kinds of file store half floats or packed samples so, which bytes would misread.
    for (const std::int32_t mode : {9, 12, -1}) {
        const api::ImageSetFile plugin = NewPlugin();
        EXPECT_ERROR(HXU::ReportedCode(kCorruptSetHeader),
                     Open(plugin, Write(FileOf({.mode = mode}), "mode.dv")))
            << mode;
    }
}

TEST_F(DvPluginTest, AFileCutShortFailsTheLoadAndTheLastView)
{
    Bytes bytes = FileOf({});
    // Takes the last 5 samples of section 11, which is frame 5 of the second image.
    bytes.resize(bytes.size() - 10);
    const std::filesystem::path path = Write(bytes);
    const api::ImageSetFile plugin = NewPlugin();
    // Loading everything at once reaches the damaged section, so Load itself fails.
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, Open(plugin, path), 0));

    const api::ImageSetFile lazy = NewPlugin();
    const api::ImageSet set = Open(lazy, path);
    // On demand, Load succeeds and the damage shows only when that frame's pixels are read; frame
    // 4, section 10, is intact.
    Load(lazy, set, kOnDemand);
    const api::Image last = ImagesOf(set)[1];
    EXPECT_EQ(PixelBytes(last, 4), SectionSamples(10));
    // The storage answers as storages do, 0x80030000 with the message identifier 52009, and its
    // text goes with it.
    EXPECT_THAT(DetailOfFailure(HRESULT(0x8003CB29), [&] { PixelBytes(last, 5); }),
                testing::HasSubstr("The set file image data is corrupt."));
}

TEST_F(DvPluginTest, ACancelledLoadStopsAfterThePlanesItPlaced)
{
    int steps = 0;
    const ProgressRecorder progress([&](const ProgressRecorder::Report& report) {
        // Only step events are counted, because the left side is tested first. The answer is true
        // for the third step alone, so the load must heed a single request to stop.
        return report.event == hxpeStepped && ++steps == 3;
    });
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(FileOf({})));
    EXPECT_ERROR(E_ABORT, Load(plugin, set, 0));
    const api::Image first = ImagesOf(set)[0];
    EXPECT_EQ(PixelBytes(first, 2), SectionSamples(2));
    // The plane of the step after the cancelled one was never placed and reads as zeros.
    EXPECT_EQ(PixelBytes(first, 3), Bytes(SectionSamples(0).size()));
    // A cancelled load counts no frame as loaded, although three planes hold their samples.
    EXPECT_EQ(set.LoadedFrames(), 0);
}

TEST_F(DvPluginTest, SurvivesDamagedFiles)
{
    ExpectSurvivesDamage(
        {FileOf({.sequence = 2}), FileOf({.mode = 2, .sequence = 1, .order = ByteOrder::Big})},
        [&](const Bytes& bytes) {
            const std::filesystem::path path = Write(bytes);
            for (const LONG flags : {kOnDemand, LONG{0}}) {
                // A set is loaded only once, so each way of loading needs a fresh plugin and set.
                const api::ImageSetFile plugin = NewPlugin();
                const api::ImageSet set = Open(plugin, path);
                AllowRefusal([&] {
                    Load(plugin, set, flags);
                    // Reading the pixels matters for the load on demand, which would otherwise
                    // never touch the damaged planes.
                    for (const api::Image& image : ImagesOf(set))
                        PixelBytes(image);
                });
            }
        });
}

TEST_F(DvPluginTest, ReadsTheSampleAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Sample("dv/cells.dv"));
    EXPECT_EQ(set.Length(hxsdZ), 17);
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 8);
    // 34 planes, 17 for each of 2 wavelengths, of 32768 bytes each.
    EXPECT_EQ(set.SizeBytes(), 1114112);
    EXPECT_EQ(set.Description(), u"IMGCORR:  Norm=on  Method=1\r\nBleach=on  Zline=on\r\n"
                                 u"DECON3D:  4    0.1010    5    0.3050    1.0000   11    0.0115");
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(images[0].Name(), u"cells_525 nm");
    EXPECT_EQ(images[1].Name(), u"cells_632 nm");
    EXPECT_FLOAT_EQ(images[0].SpatialCalibration().ScaleX(), 0.13262F);
    Bytes all = PixelBytes(images[0]);
    const Bytes second = PixelBytes(images[1]);
    // The hash is the one the DvSetFile test uses, over the first wavelength's planes and then the
    // second's.
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(Sha256(all), FactsOf("dv/cells.dv").pixelSha256);

    // The same plugin opens a second set after loading the first, and this one is loaded at once
    // instead of on demand.
    const api::ImageSet tiny = Open(plugin, Sample("dv/tiny-d3d.dv"));
    EXPECT_EQ(tiny.Length(hxsdZ), 5);
    EXPECT_EQ(tiny.Length(hxsdTime), 6);
    EXPECT_EQ(tiny.Channels().Item(0).EmissionWavelength(), 528);
    EXPECT_EQ(tiny.Channels().Item(0).ExcitationWavelength(), 490);
    Load(plugin, tiny, 0);
    const api::Image stack = ImagesOf(tiny).at(0);
    EXPECT_EQ(stack.Name(), u"tiny-d3d_528 nm");
    EXPECT_TRUE(MatchesSample(stack, "dv/tiny-d3d.dv"));
}

} // namespace
} // namespace hx::test
