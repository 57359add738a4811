#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.types.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/frame_labels.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using imagesets::kCorruptSetData;
using imagesets::kForeignImageSet;
using imagesets::kInvalidSourcePath;
using imagesets::kSetNotSupported;
using imagesets::kSetOptionsNotSupported;
using testing::ElementsAre;

constexpr std::u16string_view kPlugin = u"HxImageSetFileLifLib.HxImageSetFileLif";
constexpr LONG kOnDemand = hxicfFramesOnDemand;

int OpenFileCount()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator()));
}

/// A folder with two stacks: 2 channels of 4 x 3 over 3 Z positions, and one channel of 5 x 2.
LifTestFile Experiment()
{
    LifTestElement folder{.name = "Experiment"};
    folder.children = {LifStack("first", "MemBlock_1", 4, 3, 2, 3),
                       LifStack("2nd", "MemBlock_2", 5, 2, 1, 1)};
    return {.elements = {folder}};
}

/// The bytes of channel c's frame f of a stack made by LifStack.
Bytes StackPlane(const LifTestElement& stack, int channel, int frame)
{
    const std::size_t plane = std::size_t(stack.dimensions[0].count * stack.dimensions[1].count);
    const std::size_t start = (std::size_t(frame) * stack.channels.size() + channel) * plane;
    return {stack.data.begin() + std::ptrdiff_t(start),
            stack.data.begin() + std::ptrdiff_t(start + plane)};
}

struct LifPluginTest : SetPluginTest {
    LifPluginTest() : SetPluginTest(kPlugin) {}

    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "cells.lif") const
    {
        return WriteFile(name, bytes);
    }

    IUnknown* PluginOf(const api::ImageSet& set) const
    {
        const api::Unknown member =
            engine.MemberObject(Variant(ComPtr<IUnknown>(set.Raw())), u"ImageSetFile");
        return member ? member.As<api::Unknown>().Raw() : nullptr;
    }

    /// The sets of this file that the plug-in adds to the engine's collection, which all share.
    std::vector<api::ImageSet> Open(const api::ImageSetFile& plugin,
                                    const std::filesystem::path& path) const
    {
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        std::vector<api::ImageSet> added;
        for (LONG i = 0; i < sets.Count(); ++i) {
            const api::ImageSet set = sets.Item(Variant(i));
            if (set.FileName() == PathText(path) &&
                PluginOf(set) == plugin.As<api::Unknown>().Raw())
                added.push_back(set);
        }
        collection_ = sets;
        return added;
    }

    void RemoveAllSets() const
    {
        while (collection_ && collection_.Count() > 0)
            collection_.Remove(Variant(LONG{0}));
    }

    static bool CanOpen(const api::ImageSetFile& plugin, const std::filesystem::path& path)
    {
        bool result = true;
        plugin.CanOpen(PathText(path), result);
        return result;
    }

    mutable api::ImageSets collection_;
    const LifTestFile experiment = Experiment();
    const LifTestElement& first = experiment.elements[0].children[0];
};

TEST_F(LifPluginTest, DescribesEachElementWithAnImageAsASet)
{
    const api::ImageSetFile plugin = NewPlugin();
    const ProgressRecorder progress;
    const std::vector<api::ImageSet> sets = Open(plugin, Write(LifBytes(experiment)));
    EXPECT_EQ(progress.Count(hxpeStarted), 1) << "the walk of the description";
    ASSERT_EQ(sets.size(), 2U);
    const api::ImageSet& set = sets[0];
    EXPECT_EQ(set.Name(), u"cells - first");
    EXPECT_EQ(sets[1].Name(), u"cells - 2nd");
    EXPECT_EQ(set.FileName(), PathText(folder / "cells.lif"));
    EXPECT_EQ(set.SizeFrames(), 6);
    EXPECT_EQ(set.SizeBytes(), 6 * 12);
    EXPECT_EQ(set.LoadedFrames(), 0);
    EXPECT_EQ(set.Length(hxsdZ), 3);
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 1);
    const api::ImageChannels channels = set.Channels();
    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(0).As<api::Channel>().Name(), u"Channel 1");
    EXPECT_EQ(channels.Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(channels.Item(1).Tint(), 0x0000FF);
    EXPECT_EQ(set.ZPositions().Name(), u"cells - first Z positions");
    EXPECT_EQ(set.ZPositions().PlaneCount(), 3);
    EXPECT_EQ(PluginOf(set), plugin.As<api::Unknown>().Raw());
}

TEST_F(LifPluginTest, LoadsThePlanesOfEachChannelOnDemandOrAtOnce)
{
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(LifBytes(experiment))).at(0);
        Load(plugin, set, flags);
        EXPECT_EQ(set.LoadedFrames(), 6);
        const std::vector<api::Image> images = ImagesOf(set);
        ASSERT_EQ(images.size(), 2U);
        EXPECT_EQ(images[1].Name(), u"cells - first_Channel 2");
        EXPECT_TRUE(images[1].Visible());
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(PixelBytes(images[c], f), StackPlane(first, c, f)) << c << f;
    }
}

TEST_F(LifPluginTest, AnImageOfASetWhoseNameBeginsWithADigitBeginsWithAnUnderscore)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes(experiment), "2019.lif")).at(0);
    Load(plugin, set, kOnDemand);
    EXPECT_EQ(ImagesOf(set).at(0).Name(), u"_2019 - first_Channel 1");
}

TEST_F(LifPluginTest, RefusesWhatItDidNotOpen)
{
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Write(LifBytes(experiment)));
    const api::ImageSetFile other = NewPlugin();
    const api::ImageSet foreign = Open(other, Write(LifBytes(experiment), "other.lif")).at(0);
    EXPECT_ERROR(HXU::ReportedCode(kForeignImageSet), Load(plugin, foreign, kOnDemand));
    EXPECT_ERROR(HXU::ReportedCode(kSetNotSupported),
                 plugin.Save(Variant(ComPtr<IUnknown>(sets[0].Raw())), u"x.lif", Variant(), 0));
    EXPECT_ERROR(E_INVALIDARG, plugin.LoadImageSet(Variant(), kOnDemand));
    EXPECT_ERROR(HXU::ReportedCode(kInvalidSourcePath), Open(plugin, folder / "missing.lif"));

    std::filesystem::remove(folder / "cells.lif");
    EXPECT_REPORTED(kInvalidSourcePath, Load(plugin, sets[0], kOnDemand));
    EXPECT_EQ(sets[0].ImageCount(), 0);
}

TEST_F(LifPluginTest, GivesTheFramesTheirPositionsAndTimes)
{
    LifTestElement series = LifStack("series", "MemBlock_1", 4, 3, 1, 3);
    series.dimensions[2].origin = "1e-06";
    series.dimensions.push_back({.id = 4, .count = 2, .length = "30", .unit = "s", .bytesInc = 36});
    series.data.resize(72);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {series}}))).at(0);
    EXPECT_EQ(set.TimePoints().Count(), 2);
    EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 30.0 / 86400);
    Load(plugin, set, kOnDemand);
    const api::Image image = ImagesOf(set)[0];
    EXPECT_EQ(image.Description(), u"Image for channel 'Channel 1' for set 'cells - series'");
    EXPECT_EQ(image.FrameCount(), 6);
    EXPECT_EQ(LabelsOf(image, 5), "z=5, t=30") << "micrometres, and seconds of the days given";
    EXPECT_EQ(PixelBytes(image, 5), Bytes(series.data.begin() + 60, series.data.end()));
}

TEST_F(LifPluginTest, AnElementThatFailsEndsTheOpenAfterTheSetsBeforeIt)
{
    LifTestElement broken = LifStack("broken", "MemBlock_2", 4, 3, 1, 2);
    broken.dimensions[2].count = -2;
    const LifTestFile file{
        .elements = {{.name = "folder",
                      .children = {first, broken, LifStack("third", "MemBlock_3", 4, 3, 1, 1)}}}};
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Write(LifBytes(file)));
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].Name(), u"cells - first");
}

TEST_F(LifPluginTest, CanOpenLooksAtTheTestValue)
{
    const api::ImageSetFile plugin = NewPlugin();
    EXPECT_TRUE(CanOpen(plugin, Write(LifBytes(experiment))));
    EXPECT_FALSE(CanOpen(plugin, Write({0x70, 0, 0, 0, 1, 2, 3}, "short.lif")));
    EXPECT_FALSE(CanOpen(plugin, Write(Bytes(16, 0x71), "other.lif")));
    EXPECT_FALSE(CanOpen(plugin, folder / "missing.lif"));
}

TEST_F(LifPluginTest, AWavelengthScanHasAnImageForEachWavelength)
{
    LifTestElement scan = LifStack("scan", "MemBlock_1", 4, 3, 1, 1);
    scan.dimensions.push_back(
        {.id = 5, .count = 3, .origin = "5e-07", .length = "1e-07", .bytesInc = 12});
    scan.data.resize(36);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    EXPECT_EQ(set.Channels().Item(1).As<api::Channel>().Name(), u"550 nm");
    EXPECT_NEAR(set.Channels().Item(2).EmissionWavelength(), 600, 1e-4);
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 3U);
    EXPECT_EQ(images[2].Title(), u"600 nm");
    EXPECT_EQ(PixelBytes(images[2], 0), Bytes(scan.data.begin() + 24, scan.data.end()));
}

TEST_F(LifPluginTest, AnElementWithoutRowsIsRefusedWhenLoaded)
{
    LifTestElement scan = LifStack("xz", "MemBlock_1", 4, 3, 1, 1);
    scan.dimensions[1].id = 3;
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    EXPECT_ERROR(HXU::ReportedCode(kSetOptionsNotSupported), Load(plugin, set, kOnDemand));
    EXPECT_EQ(set.ImageCount(), 0);
}

TEST_F(LifPluginTest, ADamagedPlaneFailsTheLoadAndTheView)
{
    Bytes bytes = LifBytes({.elements = {first}});
    bytes.resize(bytes.size() - 10);
    const std::filesystem::path path = Write(bytes);
    const api::ImageSetFile plugin = NewPlugin();
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, Open(plugin, path).at(0), 0));

    const api::ImageSetFile lazy = NewPlugin();
    const api::ImageSet set = Open(lazy, path).at(0);
    Load(lazy, set, kOnDemand);
    const api::Image last = ImagesOf(set)[1];
    EXPECT_EQ(PixelBytes(last, 1), StackPlane(first, 1, 1));
    // The storage answers as storages do: 0x80030000 with the message identifier 52009.
    EXPECT_ERROR(HRESULT(0x8003CB29), PixelBytes(last, 2));
}

TEST_F(LifPluginTest, ACancelledLoadStopsAfterThePlanesItPlaced)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes(experiment))).at(0);
    int steps = 0;
    const ProgressRecorder progress([&](const ProgressRecorder::Report& report) {
        return report.event == hxpeStepped && ++steps == 2;
    });
    EXPECT_ERROR(E_ABORT, Load(plugin, set, 0));
    const api::Image image = ImagesOf(set)[0];
    EXPECT_EQ(PixelBytes(image, 1), StackPlane(first, 0, 1));
    EXPECT_EQ(PixelBytes(image, 2), Bytes(12));
}

TEST_F(LifPluginTest, SurvivesDamagedFiles)
{
    LifTestFile versionOne = experiment;
    versionOne.version = "1";
    versionOne.wideSizes = false;
    const auto readAll = [&](const Bytes& bytes) {
        const std::filesystem::path path = Write(bytes);
        for (const LONG flags : {kOnDemand, LONG{0}}) {
            const api::ImageSetFile plugin = NewPlugin();
            AllowRefusal([&] {
                for (const api::ImageSet& set : Open(plugin, path)) {
                    AllowRefusal([&] {
                        Load(plugin, set, flags);
                        for (const api::Image& image : ImagesOf(set))
                            PixelBytes(image);
                    });
                }
            });
        }
    };
    ExpectSurvivesDamage({LifBytes(experiment), LifBytes(versionOne)}, readAll);
    // A description damaged in a container that stays whole is read to its end.
    ExpectSurvivesDamage({BytesOf(LifXml(experiment))}, [&](const Bytes& xml) {
        readAll(LifBytes(experiment, std::string(xml.begin(), xml.end())));
    });
}

TEST_F(LifPluginTest, TheFileClosesOnceWithTheLastOfItsHolders)
{
    const std::filesystem::path path = Write(LifBytes(experiment));
    const std::filesystem::path other = Write(LifBytes(experiment), "other.lif");
    const int before = OpenFileCount();
    for (const bool pluginFirst : {true, false}) {
        api::ImageSetFile plugin = NewPlugin();
        api::ImageSet set = Open(plugin, path).at(0);
        Load(plugin, set, kOnDemand);
        std::vector<api::Image> images = ImagesOf(set);
        PixelBytes(images[0], 0);
        EXPECT_EQ(OpenFileCount(), before + 1);
        // The images keep reading the file that they were made from.
        Open(plugin, other);
        EXPECT_EQ(PixelBytes(images[1], 2), StackPlane(first, 1, 2));
        EXPECT_EQ(OpenFileCount(), before + 1);

        RemoveAllSets();
        set = nullptr;
        if (pluginFirst)
            plugin = nullptr;
        images.erase(images.begin());
        EXPECT_EQ(OpenFileCount(), before + 1);
        images.clear();
        EXPECT_EQ(OpenFileCount(), before + (pluginFirst ? 0 : 1));
        plugin = nullptr;
        EXPECT_EQ(OpenFileCount(), before) << pluginFirst;
    }
}

TEST_F(LifPluginTest, ReadsTheSampleScanAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Sample("lif/wavelength-sweep.lif"));
    ASSERT_EQ(sets.size(), 3U);
    const api::ImageSet& sweep = sets[0];
    Load(plugin, sweep, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(sweep);
    ASSERT_EQ(images.size(), 20U);
    EXPECT_EQ(images[19].Title(), u"740 nm");
    EXPECT_EQ(Sha256(PixelBytes(images[19], 0)),
              "ad7facb2586fc6e966c004d7d1d16b024f5805ff7cb47c7a85dabd8b48892ca7");
    EXPECT_EQ(images[0].SpatialCalibration().Unit(), hxluMicrometer);
    EXPECT_NEAR(images[0].SpatialCalibration().ScaleX(), 6.603309 / 63, 1e-6);
}

TEST_F(LifPluginTest, DescribesTheSampleXzScansAndRefusesToLoadThemWithoutRows)
{
    SKIP_WITHOUT_SAMPLES();
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Sample("lif/xz-2channel.lif"));
    ASSERT_EQ(sets.size(), 3U);
    const api::ImageSet& scan = sets[0];
    EXPECT_EQ(scan.Channels().Count(), 2);
    EXPECT_EQ(scan.Length(hxsdTime), 20);
    EXPECT_EQ(scan.TimePoints().Count(), 20);
    EXPECT_ERROR(HXU::ReportedCode(kSetOptionsNotSupported), Load(plugin, scan, kOnDemand));
    EXPECT_EQ(scan.ImageCount(), 0);
}

TEST_F(LifPluginTest, DescribesTheSampleTileScanByItsChannelsZAndTime)
{
    SKIP_WITHOUT_SAMPLES();
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Sample("lif/frame-order-combined.lif"));
    ASSERT_EQ(sets.size(), 1U);
    const api::ImageSet& scan = sets[0];
    EXPECT_EQ(scan.Channels().Count(), 2);
    EXPECT_EQ(scan.Length(hxsdZ), 3);
    EXPECT_EQ(scan.Length(hxsdTime), 2);
    Load(plugin, scan, 0);
    const std::vector<api::Image> images = ImagesOf(scan);
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(images[1].Width(), 64);
    EXPECT_EQ(images[1].Height(), 64);
    EXPECT_EQ(images[1].FrameCount(), 6);
}

/// What GetDocumentInfo lists: pairs of kind and element, or nothing.
struct DocumentCase {
    std::string name;
    LifTestFile file;
    std::vector<std::pair<LONG, LONG>> documents;
    LONG experimentSizeX;
};

std::vector<std::pair<LONG, LONG>> DocumentsOf(const api::ExperimentFile& experiment,
                                               const std::filesystem::path& path)
{
    Variant kinds, indices;
    bool hasDocuments = true;
    experiment.GetDocumentInfo(PathText(path), kinds, indices, hasDocuments);
    if (!hasDocuments)
        return {};
    const std::vector<LONG> kindList = HXU::ToVector<LONG>(kinds);
    const std::vector<LONG> indexList = HXU::ToVector<LONG>(indices);
    std::vector<std::pair<LONG, LONG>> documents;
    for (std::size_t i = 0; i < kindList.size(); ++i)
        documents.emplace_back(kindList[i], indexList.at(i));
    return documents;
}

TEST_F(LifPluginTest, ListsTheImageElementsAsDocuments)
{
    const LifTestElement plane = LifStack("plane", "MemBlock_3", 6, 2, 1, 1);
    const LifTestElement stack = LifStack("stack", "MemBlock_4", 4, 3, 1, 5);
    const DocumentCase cases[] = {
        {"one stack", {.elements = {stack}}, {}, 0},
        {"one plane", {.elements = {plane}}, {{1, 0}}, 0},
        {"a folder, a stack and a plane",
         {.elements = {{.name = "folder", .children = {stack, plane}}}},
         {{2, 1}, {1, 2}, {3, 2}},
         6},
        {"the experiment", experiment, {{2, 1}, {1, 2}, {3, 2}}, 5},
        {"two stacks",
         {.elements = {{.name = "folder", .children = {first, stack}}}},
         {{2, 1}, {2, 2}},
         4},
    };
    for (const DocumentCase& test : cases) {
        const auto plugin = NewPlugin().As<api::ExperimentFile>();
        const std::filesystem::path path = Write(LifBytes(test.file), test.name + ".lif");
        EXPECT_EQ(DocumentsOf(plugin, path), test.documents) << test.name;
        if (test.experimentSizeX == 0)
            continue;
        std::u16string name, description, kind;
        LONG unused = 0, sizeX = 0, sizeY = 0;
        plugin.GetExperimentInfo(Variant(), name, description, unused, unused, sizeX, sizeY, unused,
                                 unused, kind);
        EXPECT_EQ(sizeX, test.experimentSizeX) << test.name;
        EXPECT_EQ(name, FromUtf8(test.name));
        EXPECT_EQ(kind, u"Other");
        bool multiple = false;
        plugin.HasMultipleItems(multiple);
        EXPECT_TRUE(multiple);
    }
}

TEST_F(LifPluginTest, DescribesItemsOfExperimentsOfThreeElementsOrMore)
{
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    const std::filesystem::path path = Write(LifBytes(experiment));
    DocumentsOf(plugin, path);
    std::u16string name, description;
    LONG unused = 0, sizeX = 0, sizeY = 0;
    Variant middle;
    plugin.GetItemInfo(Variant(), Variant(LONG{1}), name, description, unused, unused, sizeX, sizeY,
                       middle);
    EXPECT_EQ(name, u"first");
    EXPECT_EQ(sizeY, 3);
    EXPECT_EQ(middle.As<LONG>(), 1);
    EXPECT_ERROR(E_INVALIDARG, plugin.GetItemInfo(Variant(), Variant(LONG{3}), name, description,
                                                  unused, unused, sizeX, sizeY, middle));

    DocumentsOf(plugin, Write(LifBytes({.elements = {first, first}}), "two.lif"));
    EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetHeader),
                 plugin.GetItemInfo(Variant(), Variant(LONG{0}), name, description, unused, unused,
                                    sizeX, sizeY, middle));
}

TEST_F(LifPluginTest, OpensAnElementAsOneImageOrAsASet)
{
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    DocumentsOf(plugin, Write(LifBytes(experiment)));
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        api::Image image;
        plugin.OpenDocument(u"", Variant(LONG{2}), flags, image);
        EXPECT_EQ(image.Name(), u"cells_2nd");
        EXPECT_EQ(image.FrameCount(), 1);
        EXPECT_EQ(PixelBytes(image, 0), StackPlane(experiment.elements[0].children[1], 0, 0));
        EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0x00FF00);
    }
    api::ImageSet set;
    plugin.OpenDocumentImageSets(u"", Variant(LONG{1}), kOnDemand, set);
    EXPECT_EQ(set.Name(), u"cells - first");
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(PixelBytes(images[1], 2), StackPlane(first, 1, 2));
    api::Image image;
    EXPECT_ERROR(E_INVALIDARG, plugin.OpenDocument(u"", Variant(LONG{3}), kOnDemand, image));
    EXPECT_ERROR(E_INVALIDARG, plugin.OpenDocument(u"", Variant(LONG{-1}), kOnDemand, image));
}

TEST_F(LifPluginTest, AnElementOpenedAsOneImageIsTintedByItsFirstChannel)
{
    // Only the first channel has a filter setting: the set's channels take their LUT colours
    // ("Green", "Red"), while the image of the first channel alone takes the colour of 440 nm.
    LifTestElement element = LifStack("pair", "MemBlock_5", 4, 3, 2, 1);
    element.extraXml =
        R"(<FilterSettingRecord ObjectName="Emission" ClassName="CSpectrophotometer" )"
        R"(Attribute="Wavelength" Description="Emission right" Data="0" Variant="440" )"
        R"(VariantType="5"/>)";
    const std::filesystem::path path = Write(LifBytes({.elements = {element}}));
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    EXPECT_THAT(DocumentsOf(plugin, path), testing::IsEmpty());
    api::Image image;
    plugin.OpenDocument(u"", Variant(LONG{0}), kOnDemand, image);
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0xFF0000);

    const std::vector<api::ImageSet> sets = Open(NewPlugin(), path);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].Channels().Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(sets[0].Channels().Item(0).As<api::Channel>().Name(), u"440 nm");
}

TEST_F(LifPluginTest, AnotherFileForgetsTheDocumentsOfTheLast)
{
    // The experiment's current element is its third, which a file of two elements lacks.
    const auto plugin = NewPlugin();
    const auto experimentFile = plugin.As<api::ExperimentFile>();
    DocumentsOf(experimentFile, Write(LifBytes(experiment)));
    Open(plugin, Write(LifBytes({.elements = {first, first}}), "two.lif"));
    std::u16string name, description, kind;
    LONG unused = 0, sizeX = 0, sizeY = 0;
    experimentFile.GetExperimentInfo(Variant(), name, description, unused, unused, sizeX, sizeY,
                                     unused, unused, kind);
    EXPECT_EQ(sizeX, -1);
    EXPECT_EQ(sizeY, -1);
    bool multiple = true;
    experimentFile.HasMultipleItems(multiple);
    EXPECT_FALSE(multiple);
}

TEST_F(LifPluginTest, AnElementOfAFileThatIsGoneIsNotOpened)
{
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    const std::filesystem::path path = Write(LifBytes(experiment));
    DocumentsOf(plugin, path);
    std::filesystem::remove(path);
    api::Image image;
    EXPECT_ERROR(HXU::ReportedCode(kInvalidSourcePath),
                 plugin.OpenDocument(u"", Variant(LONG{2}), kOnDemand, image));
    EXPECT_FALSE(image);
}

} // namespace
} // namespace hx::test
