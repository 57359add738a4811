// The sample DM files through the plug-in and the host, with the values of an independent reader.

#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

struct SampleSet {
    const char* name;
    std::vector<std::u16string> sets;
    LONG zPlanes;
    double scaleX;
    hxLengthUnit unit;
    const char16_t* unitName;
    /// The host raises signed values by this much.
    std::uint32_t signBit;
};

const SampleSet kSamples[] = {
    {"image.dm3", {u"image"}, 0, 2.2, hxluCustom, u"\u00B5n", 0},
    {"sequence.dm4", {u"sequence"}, 3, 2.4, hxluCustom, u"\u00B5nn", 0},
    {"diffraction.dm3", {u"diffraction"}, 0, 0.17443285882472992, hxluCustom, u"1/nm", 0x80000000},
    {"eels-si.dm4", {u"eels-si"}, 2048, 0.0019920736085623503, hxluMicrometer, nullptr, 0},
    {"multi-signal.dm3",
     {u"multi-signal - Set 1", u"multi-signal - Set 2"},
     0,
     0.017751578241586685,
     hxluNanometer,
     nullptr,
     0},
    // Its frames are calibrated, its stack is not.
    {"stack.dm3", {u"stack"}, 3, 0.05998290330171585, hxluMicrometer, nullptr, 0},
};

/// The first set's samples as the file stores them: each frame as the host holds it, with the
/// raise of signed values taken back.
Bytes StoredSamples(const api::Image& image, std::uint32_t signBit)
{
    Bytes bytes = PixelBytes(image);
    if (signBit != 0)
        for (std::size_t at = 3; at < bytes.size(); at += 4)
            bytes[at] ^= 0x80;
    return bytes;
}

using DmSamplesTest = DmPluginTest;

TEST_F(DmSamplesTest, OpenAndLoadAsAnIndependentReaderReadsThem)
{
    SKIP_WITHOUT_SAMPLES();
    for (const SampleSet& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        for (const LONG flags : {LONG{hxicfFramesOnDemand}, LONG{0}}) {
            const api::ImageSetFile plugin = NewPlugin();
            const std::vector<api::ImageSet> sets = Open(plugin, Sample("dm") / sample.name);
            ASSERT_EQ(sets.size(), sample.sets.size());
            for (std::size_t i = 0; i < sets.size(); ++i)
                EXPECT_EQ(sets[i].Name(), sample.sets[i]);
            const api::ImageSet& set = sets.front();
            Load(plugin, set, flags);
            EXPECT_EQ(set.Length(hxsdZ), std::max<LONG>(sample.zPlanes, 1));
            const std::vector<api::Image> images = ImagesOf(set);
            ASSERT_EQ(images.size(), 1U);
            const std::string manifest = std::string("dm/") + sample.name;
            EXPECT_EQ(Sha256(StoredSamples(images[0], sample.signBit)),
                      FactsOf(manifest).pixelSha256);
            EXPECT_EQ(set.LoadedFrames(), std::max<LONG>(sample.zPlanes, 1));
            const api::SpatialCalib calibration = images[0].SpatialCalibration();
            if (sample.unit == hxluNone) {
                EXPECT_FALSE(calibration);
                continue;
            }
            ASSERT_TRUE(calibration);
            EXPECT_DOUBLE_EQ(calibration.ScaleX(), sample.scaleX);
            EXPECT_EQ(calibration.Unit(), sample.unit);
            if (sample.unitName) {
                EXPECT_EQ(calibration.UnitName(), sample.unitName);
            }
        }
    }
}

TEST_F(DmSamplesTest, ImageIsOneFloatImageOfOneDocument)
{
    SKIP_WITHOUT_SAMPLES();
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Sample("dm/image.dm3"));
    Load(plugin, sets[0], hxicfFramesOnDemand);
    const api::Image image = ImagesOf(sets[0])[0];
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.PixelType().SampleClass(), hxpsFloat);
    EXPECT_EQ(image.Title(), u"image");
    EXPECT_EQ(image.Description(), u"Image for set 'image'");
    EXPECT_DOUBLE_EQ(image.SpatialCalibration().ScaleY(), 2.0);
    // A unit that is no length has no relation to the millimetre.
    EXPECT_EQ(image.SpatialCalibration().UnitsPerMillimeter(), 0);
    EXPECT_EQ(sets[0].Length(hxsdZ), 1);

    const auto documents = NewPlugin().As<api::MultipleDocumentFile>();
    Variant kinds;
    Variant indices;
    bool hasDocuments = false;
    documents.GetDocumentInfo(PathText(Sample("dm/image.dm3")), kinds, indices, hasDocuments);
    EXPECT_TRUE(hasDocuments);
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), std::vector<LONG>{1});
    EXPECT_EQ(HXU::ToVector<LONG>(indices), std::vector<LONG>{0});
}

TEST_F(DmSamplesTest, RgbaLosesItsAlphaAndKeepsItsByteOrder)
{
    SKIP_WITHOUT_SAMPLES();
    // The stored pixels, whose digest is the manifest's: B, G, R, A of 1 1 1 0 to 4 4 4 0.
    const Bytes expected = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    for (const LONG flags : {LONG{hxicfFramesOnDemand}, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const std::vector<api::ImageSet> sets = Open(plugin, Sample("dm/rgb.dm3"));
        ASSERT_EQ(sets.size(), 1U);
        Load(plugin, sets[0], flags);
        const api::Image image = ImagesOf(sets[0])[0];
        EXPECT_EQ(image.PixelType().ColorClass(), hxpcBGR);
        EXPECT_EQ(image.PixelType().BitsPerPixel(), 24);
        EXPECT_EQ(PixelBytes(image), expected) << flags;
    }
}

TEST_F(DmSamplesTest, SequenceIsOneStackOfThreePlanes)
{
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path path = Sample("dm/sequence.dm4");
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    EXPECT_EQ(files.CanOpen(PathText(path)), kDmPlugin);
    // The collection owns its sets, and with them their images.
    const api::ImageSets sets = files.Open(PathText(path));
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));
    EXPECT_EQ(set.Name(), u"sequence");
    EXPECT_EQ(set.Length(hxsdZ), 3);
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 1);
    EXPECT_EQ(set.ZPositions().Name(), u"sequence Z positions");
    EXPECT_EQ(set.ZPositions().ZType(), hxztZStack);
    EXPECT_EQ(HXU::ToVector<double>(set.ZPositions().Range()), (std::vector<double>{1, 5}));
    const api::Image image = ImagesOf(set)[0];
    EXPECT_EQ(image.Name(), u"sequence");
    for (const LONG z : {0, 1, 2})
        EXPECT_DOUBLE_EQ(image.Frame(z).Z(), 1 + 2 * z);
    EXPECT_DOUBLE_EQ(image.SpatialCalibration().ScaleY(), 2.2);

    const auto documents = NewPlugin().As<api::MultipleDocumentFile>();
    Variant kinds;
    Variant indices;
    bool hasDocuments = true;
    documents.GetDocumentInfo(PathText(path), kinds, indices, hasDocuments);
    EXPECT_FALSE(hasDocuments);
    EXPECT_EQ(kinds.vt, VT_EMPTY);
}

} // namespace
} // namespace hx::test
