/*
 * Drives the plug-in through the host's interfaces on LIF files that are built in memory, written
 * to the test's folder and opened from there. Most tests change an element made by LifStack, turn
 * it into bytes with LifBytes, and pass the file through Write, Open and Load; the pixels of the
 * resulting images are then compared with slices of the bytes that went in. Open keeps the
 * engine's shared collection, which RemoveAllSets empties later. The tests of documents use the
 * plug-in's ExperimentFile interface instead, and call DocumentsOf first, since the later calls
 * name no file. Tests on sample files are skipped where the samples are absent.
 */
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/common/messages.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/error_log.h"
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

#include <limits>

namespace hx::test {
namespace {

using imagesets::kCorruptSetData;
using imagesets::kCorruptSetHeader;
using imagesets::kForeignImageSet;
using imagesets::kInvalidSourcePath;
using imagesets::kSetNotSupported;
using imagesets::kSetOptionsNotSupported;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::u16string_view kPlugin = u"HxImageSetFileLifLib.HxImageSetFileLif";
// With this flag a load makes the images and leaves the planes to be read when they are viewed;
// with flags of 0 the load reads them itself. Damage to a plane therefore shows at the view in the
// first case and at the load in the second, which is why many tests run both.
constexpr LONG kOnDemand = hxicfFramesOnDemand;

// Counts the entries of /proc/self/fd, so it needs Linux. The descriptor that the iterator itself
// holds on the directory is counted too, in each call alike, so compare two results rather than
// reading one by itself.
int OpenFileCount()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator()));
}

/// A folder with two stacks: 2 channels of 4 x 3 over 3 Z positions, and one channel of 5 x 2.
LifTestFile Experiment()
{
    // The folder has no block ID, so it gets neither a Memory node nor a block. It still counts as
    // an element: the folder is element 0, "first" is 1 and "2nd" is 2, which the tests of
    // documents rely on.
    LifTestElement folder{.name = "Experiment"};
    folder.children = {LifStack("first", "MemBlock_1", 4, 3, 2, 3),
                       LifStack("2nd", "MemBlock_2", 5, 2, 1, 1)};
    return {.elements = {folder}};
}

/// The bytes of channel c's frame f of a stack made by LifStack.
Bytes StackPlane(const LifTestElement& stack, int channel, int frame)
{
    const std::size_t plane = std::size_t(stack.dimensions[0].count * stack.dimensions[1].count);
    // Holds for the layout LifStack writes, with one byte a sample and the channels in turn within
    // a Z position; a stack whose increments were changed needs RowsAt instead. For "first", with
    // planes of 12 bytes and 2 channels, channel 1 of frame 2 starts at (2 x 2 + 1) x 12 = 60 and
    // ends the 72 bytes.
    const std::size_t start = (std::size_t(frame) * stack.channels.size() + channel) * plane;
    return {stack.data.begin() + std::ptrdiff_t(start),
            stack.data.begin() + std::ptrdiff_t(start + plane)};
}

// Ties the common plug-in fixture to this plug-in. Its helpers are const and throw what the
// plug-in reports, so a test can wrap a call to them in EXPECT_ERROR.
struct LifPluginTest : SetPluginTest {
    LifPluginTest() : SetPluginTest(kPlugin) {}

    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "cells.lif") const
    {
        return WriteFile(name, bytes);
    }

    // The plug-in that a set names as its file, or null where it names none. The pointer is not
    // owned: it is for comparing identities, and holds good only while something else keeps the
    // plug-in alive.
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
        // The collection belongs to the engine, so sets from earlier calls in the same test are
        // still in it and have to be sorted out.
        for (LONG i = 0; i < sets.Count(); ++i) {
            const api::ImageSet set = sets.Item(Variant(i));
            // Both conditions are needed. A loop that writes cells.lif again and opens it with a
            // new plug-in leaves older sets with the same file name, and one plug-in may have
            // opened two files.
            if (set.FileName() == PathText(path) &&
                PluginOf(set) == plugin.As<api::Unknown>().Raw())
                added.push_back(set);
        }
        // Reached only when the plug-in's Open succeeded; after a refusal, RemoveAllSets works on
        // the collection of the call before.
        collection_ = sets;
        return added;
    }

    void RemoveAllSets() const
    {
        // Removes index 0 until nothing is left, so no index has to be adjusted as the collection
        // shrinks. Before the first successful Open the collection is null and there is nothing to
        // do.
        while (collection_ && collection_.Count() > 0)
            collection_.Remove(Variant(LONG{0}));
    }

    static bool CanOpen(const api::ImageSetFile& plugin, const std::filesystem::path& path)
    {
        // Starts as the opposite of what the refusal cases expect, so an answer that the plug-in
        // does not write fails them.
        bool result = true;
        plugin.CanOpen(PathText(path), result);
        return result;
    }

    // Mutable because Open and RemoveAllSets are const and yet record or empty the collection.
    mutable api::ImageSets collection_;
    const LifTestFile experiment = Experiment();
    // Refers into `experiment`, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    const LifTestElement& first = experiment.elements[0].children[0];
};

// The description alone must give the shape of a set, before a plane is read: LoadedFrames is
// still 0 when the counts, names and tints are checked. The folder has no image and adds no set,
// so three elements give two sets.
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
    // Frames are counted over the channels: 2 channels x 3 Z positions = 6, and each plane is 4 x
    // 3 = 12 bytes.
    EXPECT_EQ(set.SizeFrames(), 6);
    EXPECT_EQ(set.SizeBytes(), 6 * 12);
    EXPECT_EQ(set.LoadedFrames(), 0);
    EXPECT_EQ(set.Length(hxsdZ), 3);
    // A set starts at the middle of its Z positions, index 1 of 3.
    EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 1);
    const api::ImageChannels channels = set.Channels();
    ASSERT_EQ(channels.Count(), 2);
    EXPECT_EQ(channels.Item(0).As<api::Channel>().Name(), u"Channel 1");
    // Tints hold red in the lowest byte and blue in the highest, so the table "Green" gives
    // 0x00FF00 and "Red" 0x0000FF.
    EXPECT_EQ(channels.Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(channels.Item(1).Tint(), 0x0000FF);
    EXPECT_EQ(set.ZPositions().Name(), u"cells - first Z positions");
    EXPECT_EQ(set.ZPositions().PlaneCount(), 3);
    EXPECT_EQ(PluginOf(set), plugin.As<api::Unknown>().Raw());
}

TEST_F(LifPluginTest, LoadsThePlanesOfEachChannelOnDemandOrAtOnce)
{
    // Both ways of loading must give the same pixels. Each pass makes a new plug-in, and Open
    // tells its sets from those that the pass before left in the collection.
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

// An image is named by its set, an underscore and its channel, and the set's name begins with the
// file's name without its extension. With 2019.lif that would put a digit first, so an underscore
// goes before it.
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
    // This set was opened by another plug-in object of the same class from its own file. Being of
    // the same class is not enough for a load: the set has to come from this very object.
    const api::ImageSet foreign = Open(other, Write(LifBytes(experiment), "other.lif")).at(0);
    EXPECT_ERROR(HXU::ReportedCode(kForeignImageSet), Load(plugin, foreign, kOnDemand));
    EXPECT_ERROR(HXU::ReportedCode(kSetNotSupported),
                 plugin.Save(Variant(ComPtr<IUnknown>(sets[0].Raw())), u"x.lif", Variant(), 0));
    EXPECT_ERROR(E_INVALIDARG, plugin.LoadImageSet(Variant(), kOnDemand));
    EXPECT_ERROR(HXU::ReportedCode(kInvalidSourcePath), Open(plugin, folder / "missing.lif"));

    // The sets were opened while the file was there. Even a load on demand needs the file at its
    // path, so removing it fails the load, and the set is left without images.
    std::filesystem::remove(folder / "cells.lif");
    EXPECT_REPORTED(kInvalidSourcePath, Load(plugin, sets[0], kOnDemand));
    EXPECT_EQ(sets[0].ImageCount(), 0);
}

// A Length in the file spans from the first element of a dimension to the last, so a step is the
// length divided by the count less one. Here Z starts at 1 micrometre and spans 4 over 3 planes, a
// step of 2, and time spans 30 seconds over 2 points.
TEST_F(LifPluginTest, GivesTheFramesTheirPositionsAndTimes)
{
    LifTestElement series = LifStack("series", "MemBlock_1", 4, 3, 1, 3);
    series.dimensions[2].origin = "1e-06";
    series.dimensions.push_back({.id = 4, .count = 2, .length = "30", .unit = "s", .bytesInc = 36});
    // LifStack made 36 bytes for one time point of 3 planes; the second time point starts at byte
    // 36 and needs as many again.
    series.data.resize(72);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {series}}))).at(0);
    EXPECT_EQ(set.TimePoints().Count(), 2);
    // Time points are given in days, so 30 seconds are 30 / 86400, while the frame's label below
    // is in seconds.
    EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 30.0 / 86400);
    Load(plugin, set, kOnDemand);
    const api::Image image = ImagesOf(set)[0];
    EXPECT_EQ(image.Description(), u"Image for channel 'Channel 1' for set 'cells - series'");
    EXPECT_EQ(image.FrameCount(), 6);
    // Z runs fastest over the frames: frame 5 is Z index 5 % 3 = 2 at time 5 / 3 = 1. That gives z
    // = 1 + 2 x 2 = 5 and t = 30, and the plane starts at 36 + 2 x 12 = 60.
    EXPECT_EQ(LabelsOf(image, 5), "z=5, t=30") << "micrometres, and seconds of the days given";
    EXPECT_EQ(PixelBytes(image, 5), Bytes(series.data.begin() + 60, series.data.end()));
}

// One bad element among three must not cost the others. It is left out with a single warning that
// names it, and the sets before and after it are still there; only a file in which no element can
// be built is refused as a whole.
TEST_F(LifPluginTest, AnElementThatCannotBeBuiltCostsOnlyItselfAndTellsWhy)
{
    const LifTestElement third = LifStack("third", "MemBlock_3", 4, 3, 1, 1);
    // Puts the damaged element between two whole ones, so that the walk has to go on after a
    // failure as well as keep what it made before.
    const auto folderOf = [&](const LifTestElement& second) {
        return LifTestFile{.elements = {{.name = "folder", .children = {first, second, third}}}};
    };
    LifTestElement backwards = LifStack("broken", "MemBlock_2", 4, 3, 1, 2);
    // The second Z plane would start at 0 - 12, ahead of the block's first byte.
    backwards.dimensions[2].bytesInc = -12;
    LifTestElement beyond = LifStack("broken", "MemBlock_2", 4, 3, 1, 2);
    // The block holds 2 planes of 12 bytes; 1,000 of them would need 12,000 bytes, more than the
    // file has after the block's start.
    beyond.dimensions[2].count = 1000;
    LifTestElement timeless = LifStack("broken", "MemBlock_2", 4, 3, 1, 2);
    timeless.dimensions.push_back({.id = 4, .count = 0, .unit = "s"});
    const LifTestElement second = LifStack("broken", "MemBlock_2", 4, 3, 1, 2);
    const struct {
        const char* damage;
        Bytes bytes;
        std::vector<std::u16string> sets;
        std::u16string leftOut;
    } cases[] = {
        {"a plane before its block",
         LifBytes(folderOf(backwards)),
         {u"cells - first", u"cells - third"},
         u"cells - broken"},
        {"planes past the file",
         LifBytes(folderOf(beyond)),
         {u"cells - first", u"cells - third"},
         u"cells - broken"},
        {"a time axis of no elements",
         LifBytes(folderOf(timeless)),
         {u"cells - first", u"cells - third"},
         u"cells - broken"},
    };
    const api::ErrorLog log = engine.ErrorLog();
    for (const auto& [damage, bytes, names, leftOut] : cases) {
        SCOPED_TRACE(damage);
        const std::filesystem::path path = Write(bytes);
        // Cleared for each case, so that the count of 1 below covers this Open and Load alone.
        log.Clear();
        const api::ImageSetFile plugin = NewPlugin();
        std::vector<std::u16string> opened;
        const std::vector<api::ImageSet> sets = Open(plugin, path);
        for (const api::ImageSet& set : sets)
            opened.push_back(set.Name());
        EXPECT_EQ(opened, names);
        ASSERT_FALSE(sets.empty());
        Load(plugin, sets[0], 0);
        // The last plane of the last channel of "first" lies at the end of its block, right before
        // the damaged element's block, so it shows that the whole set can still be read.
        EXPECT_EQ(PixelBytes(ImagesOf(sets[0])[1], 2), StackPlane(first, 1, 2));
        ASSERT_EQ(log.Count(), 1);
        EXPECT_EQ(std::tuple(log.Severity(0), log.Audience(0), log.Code(0)),
                  std::tuple(hxlsWarning, hxlaUser, HXU::ReportedCode(kCorruptSetHeader)));
        // Only the beginning of the text is fixed, with the set and its file; the reason that
        // follows differs between the cases.
        const std::u16string told =
            u"Image set \"" + leftOut + u"\" of " + PathText(path) + u" was left out: ";
        EXPECT_TRUE(log.Text(0).starts_with(told)) << ToUtf8(log.Text(0));
        // Empties the shared collection before the next case writes the same cells.lif.
        RemoveAllSets();
    }
    // A file cut after the first plane of the second element is described whole, and the sets
    // whose planes it lost are refused when they are loaded, which the host tells of in turn.
    const Bytes whole = LifBytes(folderOf(second));
    // Counted back from the end: the 12 bytes of the third element's data, the 42 bytes of its
    // block header, and the 12 bytes of the second element's second plane. The header is 4 + 4 + 1
    // + 8 + 1 + 4 = 22 bytes and the ID "MemBlock_3", which takes 20 bytes in UTF-16.
    const std::filesystem::path cut =
        Write(Bytes(whole.begin(), whole.end() - std::ptrdiff_t(third.data.size() + 42 + 12)));
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, cut);
    ASSERT_EQ(sets.size(), 3U);
    Load(plugin, sets[0], 0);
    // The second set keeps its first plane and the third has lost its block altogether, yet both
    // fail alike when everything is read at once.
    for (const api::ImageSet& set : {sets[1], sets[2]})
        EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, set, 0));
    RemoveAllSets();

    // A file of which no element builds is refused for the reason of its first.
    const LifTestFile none{.elements = {{.name = "folder", .children = {backwards, beyond}}}};
    // Both children fail, so there is no set to return and nothing to warn about on the side: the
    // error goes to the caller of Open.
    const std::filesystem::path refused = Write(LifBytes(none));
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetHeader), Open(NewPlugin(), refused));
}

TEST_F(LifPluginTest, CanOpenLooksAtTheTestValue)
{
    const api::ImageSetFile plugin = NewPlugin();
    EXPECT_TRUE(CanOpen(plugin, Write(LifBytes(experiment))));
    // The first word is right, but a file begins with two words of 4 bytes and then the test value
    // '*' at byte 8. Seven bytes end before it, and the answer must be false rather than an error.
    EXPECT_FALSE(CanOpen(plugin, Write({0x70, 0, 0, 0, 1, 2, 3}, "short.lif")));
    // Long enough for the test value, but the first word is not 0x70.
    EXPECT_FALSE(CanOpen(plugin, Write(Bytes(16, 0x71), "other.lif")));
    // A file that is not there is also answered with false, where Open reports an invalid path.
    EXPECT_FALSE(CanOpen(plugin, folder / "missing.lif"));
}

// A wavelength dimension runs over the channels of the set, not over frames. The scan starts at
// 500 nm and spans 100 nm in 3 steps, so the channels are 500, 550 and 600 nm, and with 12 bytes a
// plane the last one starts at byte 24.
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
    // The wavelength has to reach the image as well: its title, its ChannelName attribute and its
    // EmissionWavelength attribute all come from the channel.
    EXPECT_EQ(images[2].Attributes().Value(u"ChannelName").As<std::u16string>(), u"600 nm");
    EXPECT_NEAR(images[2].Attributes().Value(u"EmissionWavelength").As<double>(), 600, 1e-4);
    EXPECT_EQ(PixelBytes(images[2], 0), Bytes(scan.data.begin() + 24, scan.data.end()));
}

// The limit is tried on both sides: 65,536 steps make a set that loads in full, while 65,537 are
// refused with a reason of their own. The element after the refused one must still be opened.
TEST_F(LifPluginTest, AnElementOfMoreChannelsThanASetHoldsIsLeftOutForIt)
{
    // Sweeps of one-pixel planes, numbered so that a plane read from elsewhere shows it.
    const auto sweep = [](const char* name, const char* block, int steps) {
        LifTestElement scan = LifStack(name, block, 1, 1, 1, 1);
        scan.dimensions.push_back(
            {.id = 5, .count = steps, .origin = "4e-07", .length = "3e-07", .bytesInc = 1});
        scan.data.resize(std::size_t(steps));
        // A byte that follows its step makes a plane identify itself for up to 256 steps in a row,
        // since 7 is odd and the products modulo 256 repeat only after that.
        for (int i = 0; i < steps; ++i)
            scan.data[std::size_t(i)] = std::uint8_t(i * 7);
        return scan;
    };
    const LifTestElement widest = sweep("widest", "MemBlock_1", 65'536);
    const LifTestFile file{
        .elements = {{.name = "folder",
                      .children = {widest, sweep("wider", "MemBlock_2", 65'537),
                                   LifStack("third", "MemBlock_3", 4, 3, 1, 1)}}}};
    const std::filesystem::path path = Write(LifBytes(file));
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, path);
    std::vector<std::u16string> names;
    for (const api::ImageSet& set : sets)
        names.push_back(set.Name());
    EXPECT_THAT(names, ElementsAre(u"cells - widest", u"cells - third"));
    // The refused element alone is reported, as an option that sets do not support; nothing in the
    // file is damaged.
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Code(0), HXU::ReportedCode(kSetOptionsNotSupported));
    EXPECT_TRUE(log.Text(0).starts_with(u"Image set \"cells - wider\" of " + PathText(path) +
                                        u" was left out: "))
        << ToUtf8(log.Text(0));
    EXPECT_THAT(ToUtf8(log.Text(0)), HasSubstr("A set holds at most 65,536 channels."));

    const api::ImageSet& set = sets.at(0);
    EXPECT_EQ(set.Length(hxsdChannel), 65'536);
    EXPECT_EQ(set.Channels().Count(), 65'536);
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 65'536U);
    // The last channel is step 65,535, whose byte is 65,535 x 7 modulo 256 = 249.
    EXPECT_EQ(PixelBytes(images.back(), 0), Bytes{widest.data.back()});
    RemoveAllSets();
}

/// Bytes numbered from 1, so that a plane read from the wrong place shows it.
Bytes Numbered(std::size_t size)
{
    Bytes data(size);
    // Values run from 1 to 251 and begin again. No byte is 0, so a plane that was never filled
    // cannot pass for a read one, and since 251 is prime, places a power of two apart differ: byte
    // 0 is 1 and byte 256 is 6.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(1 + i % 251);
    return data;
}

/// `rows` rows of `width` 8-bit samples, the first at `offset` of the data and each `stride` after
/// the one before.
Bytes RowsAt(const Bytes& data, std::size_t offset, std::size_t stride, int width, int rows)
{
    // The result is packed, without the bytes between the rows. Offset 0, stride 8, width 4 and 3
    // rows give bytes 0 to 3, 8 to 11 and 16 to 19. The data must reach offset + (rows - 1) x
    // stride + width, as nothing here checks it.
    Bytes plane;
    for (int y = 0; y < rows; ++y) {
        const auto row = data.begin() + std::ptrdiff_t(offset + std::size_t(y) * stride);
        plane.insert(plane.end(), row, row + width);
    }
    return plane;
}

TEST_F(LifPluginTest, ChannelsOfTwoDepthsGiveImagesOfTheirOwnDepths)
{
    // Rows of 8 bytes hold the 16-bit channel whole and the 8-bit one in their first half.
    LifTestElement pair = LifStack("depths", "MemBlock_1", 4, 3, 2, 1);
    pair.channels[1].bits = 16;
    // The 8-bit channel uses rows of 8 bytes from byte 0, so its 3 rows take 24 bytes with their
    // gaps. The 16-bit channel follows, with 4 samples of 2 bytes filling each row, which makes 48
    // bytes in all.
    pair.channels[1].bytesInc = 24;
    pair.dimensions[1].bytesInc = 8;
    pair.data = Numbered(48);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {pair}}))).at(0);
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(images[0].BitsPerChannel(), 8);
    EXPECT_EQ(images[1].BitsPerChannel(), 16);
    // For the 8-bit image the row increment is twice the width, so the last 4 bytes of each row
    // must be skipped; the 16-bit image takes its 24 bytes without a gap.
    EXPECT_EQ(PixelBytes(images[0], 0), RowsAt(pair.data, 0, 8, 4, 3));
    EXPECT_EQ(PixelBytes(images[1], 0), Bytes(pair.data.begin() + 24, pair.data.end()));
    // Without a wavelength, a channel is named by its number and tinted by its table's name.
    const api::Attributes second = images[1].Attributes();
    EXPECT_EQ(second.Value(u"ChannelName").As<std::u16string>(), u"Channel 2");
    EXPECT_FALSE(second.HasValue(u"EmissionWavelength"));
    EXPECT_EQ(second.Value(u"Tint").As<LONG>(), 0x0000FF);
    EXPECT_EQ(images[1].DisplayChannels().As<api::DisplayTint>().Tint(), 0x0000FF);
}

/// An element of 8-bit samples whose planes the file's byte increments place, each channel's
/// frames to be read at the offsets that `offsetOf` gives for (channel, frame).
struct PlacedCase {
    std::string name;
    std::vector<LifTestChannel> channels;
    std::vector<LifTestDimension> dimensions;
    // Also the size that the set has to report, gaps or other channels between the rows included.
    std::size_t blockBytes;
    /// Of the set: width, height, Z, time and positions.
    std::array<LONG, 5> shape;
    // Bytes from the start of one row to the start of the next; equal to the width only where the
    // rows are packed.
    std::size_t stride;
    std::function<std::size_t(int, int)> offsetOf;
};

// The rows of an image are the first listed of Y and Z, and the other of the two becomes the set's
// Z axis. Width, height and frame count therefore depend on the order of the dimensions, and the
// row stride on the increment of the one that gives the rows.
TEST_F(LifPluginTest, ReadsEachPlaneFromTheByteIncrementsOfItsRows)
{
    // In the "xzy" case the 38 Z positions are the rows and the 64 Y positions the frames. The
    // last row of frame 63 starts at 63 x 128 + 37 x 8,192 = 311,168, and its 128 bytes end the
    // block of 311,296 exactly.
    const PlacedCase cases[] = {
        // The rows of each X-Z plane lie 8,192 bytes apart, and the planes of Y between them.
        {"xzy",
         {{}},
         {{.id = 1, .count = 128, .length = "1e-05", .bytesInc = 1},
          {.id = 3, .count = 38, .length = "3.7e-05", .bytesInc = 8192},
          {.id = 2, .count = 64, .length = "6.3e-05", .bytesInc = 128}},
         311296,
         {128, 38, 64, 1, 1},
         8192,
         [](int, int f) { return std::size_t(f) * 128; }},
        {"rows of two channels in turn",
         {{.lut = "Green"}, {.lut = "Red", .bytesInc = 16}},
         {{.id = 1, .count = 16, .length = "1e-05", .bytesInc = 1},
          {.id = 2, .count = 5, .length = "1e-05", .bytesInc = 32},
          {.id = 3, .count = 2, .length = "1e-06", .bytesInc = 160}},
         320,
         {16, 5, 2, 1, 1},
         32,
         [](int c, int f) { return std::size_t(c) * 16 + std::size_t(f) * 160; }},
        // Without Y the rows are Z, and the frames time points.
        {"xzt",
         {{.lut = "Green"}, {.lut = "Red", .bytesInc = 24}},
         {{.id = 1, .count = 8, .length = "1e-05", .bytesInc = 1},
          {.id = 3, .count = 3, .length = "2e-06", .bytesInc = 8},
          {.id = 4, .count = 4, .length = "3", .unit = "s", .bytesInc = 48}},
         192,
         {8, 3, 1, 4, 1},
         8,
         [](int c, int f) { return std::size_t(c) * 24 + std::size_t(f) * 48; }},
    };
    for (const PlacedCase& test : cases) {
        const LifTestElement element{.name = test.name,
                                     .channels = test.channels,
                                     .dimensions = test.dimensions,
                                     .blockId = "MemBlock_1",
                                     .data = Numbered(test.blockBytes)};
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set =
            Open(plugin, Write(LifBytes({.elements = {element}}), test.name + ".lif")).at(0);
        // Checked before the load, so the size comes from the description.
        EXPECT_EQ(set.SizeBytes(), LONGLONG(test.blockBytes)) << test.name;
        Load(plugin, set, kOnDemand);
        const auto [width, height, zs, times, positions] = test.shape;
        EXPECT_EQ(set.Length(hxsdZ), zs) << test.name;
        EXPECT_EQ(set.Length(hxsdTime), times) << test.name;
        const std::vector<api::Image> images = ImagesOf(set);
        ASSERT_EQ(images.size(), test.channels.size()) << test.name;
        // Every frame of every channel is compared. In "xzt", channel 1 of frame 3 starts at 24 +
        // 3 x 48 = 168, and its 3 rows of 8 bytes end the block of 192.
        for (int c = 0; c < int(images.size()); ++c) {
            EXPECT_EQ(images[c].Width(), width) << test.name;
            EXPECT_EQ(images[c].Height(), height) << test.name;
            for (int f = 0; f < images[c].FrameCount(); ++f)
                ASSERT_EQ(PixelBytes(images[c], f),
                          RowsAt(element.data, test.offsetOf(c, f), test.stride, width, height))
                    << test.name << " c" << c << " f" << f;
        }
    }
}

// Z has become the rows of the image, so the vertical scale is the Z step: 1 micrometre over 3
// rows makes 0.5, while 3 micrometres over 4 pixels make 1.0 across. Were the length divided by
// the count, both scales would come out too small.
TEST_F(LifPluginTest, AnXzScanTakesItsCalibrationDownFromTheZStep)
{
    const LifTestElement scan{
        .name = "xz",
        .channels = {{}},
        .dimensions = {{.id = 1, .count = 4, .length = "3e-06", .bytesInc = 1},
                       {.id = 3, .count = 3, .length = "1e-06", .bytesInc = 4}},
        .blockId = "MemBlock_1",
        .data = Numbered(12)};
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    // The Z positions are used up as rows, so the set has a single one left.
    EXPECT_EQ(set.Length(hxsdZ), 1);
    Load(plugin, set, kOnDemand);
    const api::SpatialCalib calibration = ImagesOf(set).at(0).SpatialCalibration();
    EXPECT_NEAR(calibration.ScaleX(), 1.0, 1e-6);
    EXPECT_NEAR(calibration.ScaleY(), 0.5, 1e-6);
}

TEST_F(LifPluginTest, AnElementWithoutRowsIsRefusedWhenLoaded)
{
    LifTestElement scan = LifStack("line", "MemBlock_1", 4, 3, 1, 1);
    // Turns Y into time. With neither Y nor Z there is nothing to make rows of; the element can
    // still be described as a set, but its load is refused and makes no image.
    scan.dimensions[1].id = 4;
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    EXPECT_ERROR(HXU::ReportedCode(kSetOptionsNotSupported), Load(plugin, set, kOnDemand));
    EXPECT_EQ(set.ImageCount(), 0);
}

// Tiles, identifier 10, become scan positions, and their coordinates come from the Tile entries of
// the attachment. The planes are asked for by location instead of frame number, so the pixel
// checks do not depend on the order in which the images store their frames.
TEST_F(LifPluginTest, ATileScanHasAPositionForEachTileAtItsStagePosition)
{
    // Dimensions X, Y, Z, tiles and time, each plane of 4 x 3 after the one before.
    LifTestElement scan{.name = "tiles", .channels = {{.lut = "Green"}}, .blockId = "MemBlock_1"};
    scan.dimensions = {{.id = 1, .count = 4, .length = "3e-06", .bytesInc = 1},
                       {.id = 2, .count = 3, .length = "2e-06", .bytesInc = 4},
                       {.id = 3, .count = 2, .length = "1e-06", .bytesInc = 12},
                       {.id = 10, .count = 3, .unit = "", .bytesInc = 24},
                       {.id = 4, .count = 2, .length = "5", .unit = "s", .bytesInc = 72}};
    // 12 bytes a plane x 2 Z positions x 3 tiles x 2 time points = 144.
    scan.data = Numbered(144);
    scan.extraXml = R"(<Attachment Name="TileScanInfo">)"
                    R"(<Tile FieldX="0" FieldY="0" PosX="0.0001" PosY="0.0002"/>)"
                    R"(<Tile FieldX="1" FieldY="0" PosX="0.00015" PosY="0.0002"/>)"
                    R"(<Tile FieldX="2" FieldY="0" PosX="0.0002" PosY="0.0002"/></Attachment>)";
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    EXPECT_EQ(set.Length(hxsdScanPosition), 3);
    EXPECT_EQ(set.Length(hxsdZ), 2);
    EXPECT_EQ(set.Length(hxsdTime), 2);
    Load(plugin, set, kOnDemand);
    for (LONG t = 0; t < 2; ++t)
        for (LONG p = 0; p < 3; ++p)
            for (LONG z = 0; z < 2; ++z) {
                const api::FrameSource plane = set.FrameSource(SetLocation(
                    {{hxsdChannel, 0}, {hxsdTime, t}, {hxsdScanPosition, p}, {hxsdZ, z}}));
                // For the last location, t = 1, p = 2 and z = 1, this is 72 + 48 + 12 = 132, the
                // start of the block's last plane.
                const std::size_t offset = std::size_t(t * 72 + p * 24 + z * 12);
                EXPECT_EQ(PixelBytes(plane.Image(), plane.Frame()),
                          RowsAt(scan.data, offset, 4, 4, 3))
                    << t << p << z;
            }
    const api::Image image = ImagesOf(set).at(0);
    // Z runs fastest and the tiles next: frame 3 is Z index 3 % 2 = 1 of tile 3 / 2 = 1. Its PosX
    // of 0.00015 metres is 150 micrometres.
    EXPECT_EQ(LabelsOf(image, 3), "x=150, y=200, z=1, t=0") << "micrometres from metres";
}

TEST_F(LifPluginTest, ATileAtAStagePositionBeyondMicrometresHasNoPosition)
{
    LifTestElement scan{.name = "tiles", .channels = {{}}, .blockId = "MemBlock_1"};
    scan.dimensions = {{.id = 1, .count = 2, .length = "1e-06", .bytesInc = 1},
                       {.id = 2, .count = 2, .length = "1e-06", .bytesInc = 2},
                       {.id = 10, .count = 4, .unit = "", .bytesInc = 4}};
    scan.data = Numbered(16);
    // 1e400 and -1e400 do not fit a double as they stand. 1e303 does, but times 1,000,000 for
    // micrometres it would be 1e309, past the largest double, so the check has to cover the
    // converted number too. One bad coordinate takes the whole position from its tile.
    scan.extraXml = R"(<Attachment Name="TileScanInfo">)"
                    R"(<Tile FieldX="0" PosX="0.0001" PosY="0.0002"/>)"
                    R"(<Tile FieldX="1" PosX="1e400" PosY="0.0002"/>)"
                    R"(<Tile FieldX="2" PosX="0.0001" PosY="-1e400"/>)"
                    R"(<Tile FieldX="3" PosX="1e303" PosY="0.0002"/></Attachment>)";
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
    Load(plugin, set, kOnDemand);
    const api::Image image = ImagesOf(set).at(0);
    EXPECT_EQ(LabelsOf(image, 0), "x=100, y=200");
    // The planes of these tiles are still frames of the image; they merely carry no label.
    for (int tile = 1; tile < 4; ++tile)
        EXPECT_EQ(LabelsOf(image, tile), "") << tile;
}

// The increments, not the place in the list, decide where a plane lies and which axis it belongs
// to. A reader that assumed Z before time, or tiles before time, would mix up the planes here.
TEST_F(LifPluginTest, PlacesEachPlaneWhateverOrderTheElementListsItsDimensionsIn)
{
    // Planes of 4 x 3: time listed before Z, and time before the tiles.
    struct Case {
        const char* name;
        std::vector<LifTestDimension> frames;
        // Byte increments of Z, time and tiles; 0 for the tiles where the case lists none.
        std::int64_t zBytes, tBytes, tileBytes;
    };
    const LifTestDimension z{.id = 3, .count = 3, .length = "2e-06"};
    const LifTestDimension t{.id = 4, .count = 2, .length = "5", .unit = "s"};
    const LifTestDimension tiles{.id = 10, .count = 2, .unit = ""};
    const Case cases[] = {
        {"tz", {t, z}, 24, 12, 0},
        {"ztm", {z, t, tiles}, 12, 36, 72},
    };
    for (const Case& test : cases) {
        LifTestElement scan{.name = test.name, .channels = {{}}, .blockId = "MemBlock_1"};
        scan.dimensions = {{.id = 1, .count = 4, .bytesInc = 1},
                           {.id = 2, .count = 3, .bytesInc = 4}};
        // Each dimension is copied, since the cases share them and differ in their increments.
        for (LifTestDimension frame : test.frames) {
            frame.bytesInc = frame.id == 3   ? test.zBytes
                             : frame.id == 4 ? test.tBytes
                                             : test.tileBytes;
            scan.dimensions.push_back(frame);
        }
        // 2 time points x 3 Z positions of 12 bytes make 72 bytes, and 2 tiles double that.
        scan.data = Numbered(test.tileBytes != 0 ? 144 : 72);
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {scan}}))).at(0);
        Load(plugin, set, kOnDemand);
        const LONG positions = set.Length(hxsdScanPosition);
        for (LONG p = 0; p < positions; ++p)
            for (LONG ti = 0; ti < 2; ++ti)
                for (LONG zi = 0; zi < 3; ++zi) {
                    const api::FrameSource plane = set.FrameSource(SetLocation(
                        {{hxsdChannel, 0}, {hxsdTime, ti}, {hxsdScanPosition, p}, {hxsdZ, zi}}));
                    // In "tz", with z = 2 and t = 1, the plane starts at 2 x 24 + 12 = 60; in
                    // "ztm", the same plane of tile 1 starts at 2 x 12 + 36 + 72 = 132.
                    const auto offset =
                        std::size_t(zi * test.zBytes + ti * test.tBytes + p * test.tileBytes);
                    EXPECT_EQ(PixelBytes(plane.Image(), plane.Frame()),
                              RowsAt(scan.data, offset, 4, 4, 3))
                        << test.name << " t" << ti << " p" << p << " z" << zi;
                }
        RemoveAllSets();
    }
}

// Identifier 9 makes channels as a wavelength scan does, but its numbers are excitation
// wavelengths. The sweep goes from 490 nm over 20 nm in 3 steps, 10 nm apart, so the last channel
// is 510 nm, and the emission must stay 0.
TEST_F(LifPluginTest, AnExcitationSweepHasAChannelForEachStep)
{
    LifTestElement sweep = LifStack("sweep", "MemBlock_1", 4, 3, 1, 1);
    sweep.dimensions.push_back(
        {.id = 9, .count = 3, .origin = "4.9e-07", .length = "2e-08", .bytesInc = 12});
    sweep.data = Numbered(36);
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {sweep}}))).at(0);
    const api::ImageChannels channels = set.Channels();
    ASSERT_EQ(channels.Count(), 3);
    EXPECT_EQ(channels.Item(2).As<api::Channel>().Name(), u"510 nm");
    EXPECT_NEAR(channels.Item(2).ExcitationWavelength(), 510, 1e-3);
    EXPECT_EQ(channels.Item(2).EmissionWavelength(), 0);
    Load(plugin, set, kOnDemand);
    const std::vector<api::Image> images = ImagesOf(set);
    ASSERT_EQ(images.size(), 3U);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(PixelBytes(images[c], 0), RowsAt(sweep.data, std::size_t(c) * 12, 4, 4, 3));
}

// The pixels of a channel are not next to each other, so a row cannot be copied as one run of
// bytes. The expected plane is gathered byte by byte from the formula below; the last pixel of
// channel 1 is byte 1 + 2 x 3 + 8 x 2 = 23, the last of the block's 24.
TEST_F(LifPluginTest, ChannelsThatAlternatePixelByPixelAreReadApart)
{
    // Two channels of 4 x 3: pixel x of row y of channel c is byte c + 2 x + 8 y of the block.
    LifTestElement element = LifStack("alternate", "MemBlock_1", 4, 3, 2, 1);
    element.channels[1].bytesInc = 1;
    element.dimensions[0].bytesInc = 2;
    element.dimensions[1].bytesInc = 8;
    element.data = Numbered(24);
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {element}}))).at(0);
        Load(plugin, set, flags);
        const std::vector<api::Image> images = ImagesOf(set);
        ASSERT_EQ(images.size(), 2U);
        for (int c = 0; c < 2; ++c) {
            Bytes expected;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    expected.push_back(element.data[std::size_t(c + 2 * x + 8 * y)]);
            EXPECT_EQ(PixelBytes(images[std::size_t(c)], 0), expected) << c << " " << flags;
        }
    }
}

TEST_F(LifPluginTest, ReadsPixelsFarApartWithoutTheBytesBetweenThem)
{
    // Pixel x of row y is byte 3 y + 2^28 x of the block, which is mostly a hole in the file: rows
    // read whole, with the bytes between their pixels, would take 512 MiB each, 2,000 times over.
    constexpr std::uint64_t kApart = std::uint64_t{1} << 28;
    constexpr int kRows = 2000;
    LifTestElement element = LifStack("apart", "MemBlock_1", 3, kRows, 1, 1);
    element.dimensions[0].bytesInc = std::int64_t(kApart);
    element.dimensions[1].bytesInc = 3;
    // The block is written with a header and no data; its pixels are put in place below, far apart
    // in the file.
    element.data.clear();
    // The last pixel is x = 2 of row 1,999, at 2 x 2^28 + 3 x 1,999, and the block ends one byte
    // after it. Were the claimed size smaller, the description would place a plane beyond its
    // block.
    element.blockSize = 2 * kApart + 3 * (kRows - 1) + 1;
    const Bytes head = LifBytes({.elements = {element}});
    const std::filesystem::path path = Write(head);
    // Pixels next to each other in a row differ by 101 and rows that follow one another by 1,
    // modulo 256, so a pixel from the wrong column or row nearby shows.
    const auto valueOf = [](int x, int y) { return std::uint8_t(x * 101 + y); };
    Bytes expected;
    {
        // The block is scoped so that the File is gone before the plug-in opens the path.
        File file(path, File::Mode::Update);
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < 3; ++x) {
                const std::uint8_t value = valueOf(x, y);
                // With no data in the block and no block after it, head.size() is where the pixels
                // begin. Writing past the end extends the file and leaves the hole between the
                // three columns.
                file.WriteAt(head.size() + x * kApart + 3 * std::uint64_t(y), ByteSpan(&value, 1));
                expected.push_back(value);
            }
        }
    }
    for (const LONG flags : {kOnDemand, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = Open(plugin, path).at(0);
        Load(plugin, set, flags);
        const std::vector<api::Image> images = ImagesOf(set);
        ASSERT_EQ(images.size(), 1U);
        EXPECT_EQ(PixelBytes(images[0], 0), expected) << flags;
    }
}

TEST_F(LifPluginTest, ABlockLargerThanAnyCountHasTheLargestSize)
{
    LifTestElement element = LifStack("huge", "MemBlock_1", 4, 3, 1, 1);
    // The size in the file is an unsigned 64-bit number, while the host's is signed. A plain
    // conversion of this value would give -1, so it must be held at the largest positive one. The
    // set is not loaded, as the file holds 12 bytes of the block.
    element.blockSize = std::numeric_limits<std::uint64_t>::max();
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {element}}))).at(0);
    EXPECT_EQ(set.SizeBytes(), std::numeric_limits<LONGLONG>::max());
}

// These claims have to be weighed before anything is built from them, since hundreds of millions
// of time points or channels would cost memory and time in proportion. The code tells the two
// reasons apart: more than a set can hold is unsupported, planes outside the file are damage.
TEST_F(LifPluginTest, RefusesWhatAnElementClaimsBeyondItsFileBeforeDescribingIt)
{
    const auto withDimension = [](LifTestDimension dimension,
                                  std::optional<LifTestDimension> before = std::nullopt) {
        LifTestElement element = LifStack("claim", "MemBlock_1", 4, 3, 1, 1);
        // The dimension put before the claim serves to hide it: a count of 0 makes the product of
        // the counts 0, however large the claim that follows.
        if (before)
            element.dimensions.push_back(*before);
        element.dimensions.push_back(dimension);
        return element;
    };
    // A stack of no planes, which takes none of the claims after it out of the count.
    const LifTestDimension noZ{.id = 3, .count = 0, .bytesInc = 12};
    LifTestElement withoutPixels = LifStack("claim", "MemBlock_1", 4, 3, 1, 1);
    withoutPixels.dimensions[0].count = 0;
    // The 200,000,000 time points have an increment of 0, so each lies on the same plane within
    // the file, and only their number can refuse them. The 1,000 time points of 12 bytes are few
    // enough for a set but would need 12,000 bytes.
    const std::pair<LifTestElement, HRESULT> cases[] = {
        {withDimension({.id = 4, .count = 200000000, .length = "10", .unit = "s"}),
         kSetOptionsNotSupported},
        {withDimension({.id = 5, .count = 100000000, .origin = "5e-07", .bytesInc = 12}),
         kSetOptionsNotSupported},
        {withDimension({.id = 4, .count = 1000, .length = "10", .unit = "s", .bytesInc = 12}),
         imagesets::kCorruptSetHeader},
        {withDimension({.id = 3, .count = 2, .bytesInc = -12}), imagesets::kCorruptSetHeader},
        {withDimension({.id = 4, .count = 200000000, .length = "10", .unit = "s"}, noZ),
         kSetOptionsNotSupported},
        {withDimension({.id = 5, .count = 100000000, .origin = "5e-07", .bytesInc = 12}, noZ),
         kSetOptionsNotSupported},
        {withDimension({.id = 4, .count = 1000, .length = "10", .unit = "s", .bytesInc = 12}, noZ),
         imagesets::kCorruptSetHeader},
        // Axes of no elements: the file is damaged, whatever the host would say of them.
        {withDimension({.id = 4, .count = 0, .unit = "s"}), imagesets::kCorruptSetHeader},
        {withDimension({.id = 10, .count = 0, .unit = ""}), imagesets::kCorruptSetHeader},
        {withoutPixels, imagesets::kCorruptSetHeader},
    };
    for (const auto& [element, code] : cases) {
        const api::ImageSetFile plugin = NewPlugin();
        // Makes the collection itself instead of using Open of the fixture, which would throw
        // before handing back what the collection holds after the refusal.
        auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
        const std::filesystem::path path = Write(LifBytes({.elements = {element}}));
        EXPECT_ERROR(HXU::ReportedCode(code), plugin.Open(PathText(path), sets));
        // The collection keeps no half-made set for a load to stumble on.
        for (LONG i = 0; i < sets.Count(); ++i)
            EXPECT_NE(sets.Item(Variant(i)).FileName(), PathText(path));
    }
}

// Each element alone would pass, as the block holds its 10,000 planes. What is limited is the sum
// over the file: the first uses up the planes that the file can hold, and the other two are
// refused as damaged. Without that, a short file could describe any number of planes by naming one
// block again and again.
TEST_F(LifPluginTest, ElementsThatShareABlockClaimNoMorePlanesThanTheFileHolds)
{
    // Each claims 10,000 planes of one byte in the one block, which holds them once.
    const auto claiming = [](const char* name, bool withData) {
        LifTestElement element = LifStack(name, "MemBlock_1", 1, 1, 1, 1);
        element.dimensions.push_back(
            {.id = 4, .count = 10000, .length = "10", .unit = "s", .bytesInc = 1});
        // The later elements write a block header of the same ID with a size of 0, so the file
        // grows by little more than their descriptions.
        element.data = withData ? Numbered(10000) : Bytes();
        return element;
    };
    const LifTestFile file{
        .elements = {{.name = "folder",
                      .children = {claiming("first", true), claiming("again", false),
                                   claiming("more", false)}}}};
    const api::ErrorLog log = engine.ErrorLog();
    log.Clear();
    const std::vector<api::ImageSet> sets = Open(NewPlugin(), Write(LifBytes(file)));
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].Name(), u"cells - first");
    EXPECT_EQ(sets[0].TimePoints().Count(), 10000);
    // One warning for "again" and one for "more".
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Code(1), HXU::ReportedCode(kCorruptSetHeader));
}

TEST_F(LifPluginTest, ALongElementNameIsKeptToItsFirst255Characters)
{
    // Each image of a sweep repeats the set's name, so that 2,000 images would repeat all of it.
    LifTestElement sweep = LifStack(std::string(300, 'n'), "MemBlock_1", 1, 1, 1, 1);
    sweep.dimensions.push_back(
        {.id = 5, .count = 2000, .origin = "4e-07", .length = "3e-07", .bytesInc = 1});
    sweep.data = Numbered(2000);
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Write(LifBytes({.elements = {sweep}})));
    ASSERT_EQ(sets.size(), 1U);
    // The limit is on the element's own name. The file's part comes on top of it, so the set's
    // name has 8 + 255 = 263 characters.
    EXPECT_EQ(sets[0].Name(), u"cells - " + std::u16string(255, u'n'));
    Load(plugin, sets[0], kOnDemand);
    const std::vector<api::Image> images = ImagesOf(sets[0]);
    ASSERT_EQ(images.size(), 2000U);
    EXPECT_EQ(images[1999].Name().size(), images[0].Name().size());
    // Leaves at most 36 characters beyond the set's 263 for what an image adds.
    EXPECT_LT(images[1999].Name().size(), 300U);
}

TEST_F(LifPluginTest, TheZRangeIsInMicrometresAsTheFramesAre)
{
    LifTestElement stack = LifStack("stack", "MemBlock_1", 4, 3, 1, 3);
    stack.dimensions[2].origin = "1e-06";
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes({.elements = {stack}}))).at(0);
    // The range goes from the first plane to the last: the origin of 1 micrometre, and 4
    // micrometres of length after it. Both are given in metres in the file.
    const auto [low, high] = HXU::ToRecord<DOUBLERANGE>(set.ZPositions().Range());
    EXPECT_NEAR(low, 1, 1e-6);
    EXPECT_NEAR(high, 5, 1e-6);
}

// A second load of a set that is already loaded is neither an error nor a second pair of images.
TEST_F(LifPluginTest, ASetLoadedAgainKeepsItsImages)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes(experiment))).at(0);
    Load(plugin, set, kOnDemand);
    Load(plugin, set, kOnDemand);
    EXPECT_EQ(set.ImageCount(), 2);
}

TEST_F(LifPluginTest, ADamagedPlaneFailsTheLoadAndTheView)
{
    Bytes bytes = LifBytes({.elements = {first}});
    // Cuts the last plane, channel 1 of frame 2, down to 2 of its 12 bytes. The description and
    // the other planes stay whole.
    bytes.resize(bytes.size() - 10);
    const std::filesystem::path path = Write(bytes);
    const api::ImageSetFile plugin = NewPlugin();
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), Load(plugin, Open(plugin, path).at(0), 0));

    const api::ImageSetFile lazy = NewPlugin();
    const api::ImageSet set = Open(lazy, path).at(0);
    // Nothing has been read yet, so this load succeeds on the same file that failed above. The
    // plane at byte 36 can then be viewed, and the cut one fails when it is asked for.
    Load(lazy, set, kOnDemand);
    const api::Image last = ImagesOf(set)[1];
    EXPECT_EQ(PixelBytes(last, 1), StackPlane(first, 1, 1));
    // The storage answers as storages do, 0x80030000 with the message identifier 52009, and its
    // text goes with it.
    EXPECT_THAT(DetailOfFailure(HRESULT(0x8003CB29), [&] { PixelBytes(last, 2); }),
                testing::HasSubstr("The set file image data is corrupt."));
}

TEST_F(LifPluginTest, ACancelledLoadStopsAfterThePlanesItPlaced)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = Open(plugin, Write(LifBytes(experiment))).at(0);
    int steps = 0;
    const ProgressRecorder progress([&](const ProgressRecorder::Report& report) {
        // Returning true cancels. The second test runs only for step events, so the event that
        // starts the progress is not counted among the steps.
        return report.event == hxpeStepped && ++steps == 2;
    });
    EXPECT_ERROR(E_ABORT, Load(plugin, set, 0));
    const api::Image image = ImagesOf(set)[0];
    // Frames 0 and 1 of the first channel were placed before the cancellation took effect and stay
    // in the image; frame 2 is still the zeros it was made with.
    EXPECT_EQ(PixelBytes(image, 1), StackPlane(first, 0, 1));
    EXPECT_EQ(PixelBytes(image, 2), Bytes(12));
}

// Any refusal is accepted here; what must not happen is a crash or a hang on damaged bytes. The
// walk goes through opening, loading and reading every image, as damage that passes one stage may
// show at the next.
TEST_F(LifPluginTest, SurvivesDamagedFiles)
{
    LifTestFile versionOne = experiment;
    versionOne.version = "1";
    // The version and the width of the sizes go together: version 1 gives a block's size in 32
    // bits, which moves the fields after it and takes the reader down another path.
    versionOne.wideSizes = false;
    const auto readAll = [&](const Bytes& bytes) {
        const std::filesystem::path path = Write(bytes);
        for (const LONG flags : {kOnDemand, LONG{0}}) {
            const api::ImageSetFile plugin = NewPlugin();
            // The outer guard allows Open to refuse the file as a whole; the inner one is for each
            // set, so that a refused set does not keep the next from being tried.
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

// The plug-in, the sets and the images can all keep the file open, and share one descriptor for
// it. The test releases them in both orders and watches the count, to show that the file neither
// closes under a holder nor stays open after the last.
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
        // The plug-in has turned to another file meanwhile, but this image goes on reading from
        // the first, and the other file adds no descriptor that stays open.
        EXPECT_EQ(PixelBytes(images[1], 2), StackPlane(first, 1, 2));
        EXPECT_EQ(OpenFileCount(), before + 1);

        // The sets go first, from the collection and from the local variable, so that images and
        // plug-in are the holders left.
        RemoveAllSets();
        set = nullptr;
        if (pluginFirst)
            plugin = nullptr;
        // One image is enough to keep the file open, whether or not the plug-in is gone.
        images.erase(images.begin());
        EXPECT_EQ(OpenFileCount(), before + 1);
        images.clear();
        // With the plug-in released before, the last image closes the file. Otherwise the plug-in
        // still keeps one open, until it is released below.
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
    // The scale is the length of the scan divided by its 63 steps, one fewer than the pixels
    // across.
    EXPECT_NEAR(images[0].SpatialCalibration().ScaleX(), 6.603309 / 63, 1e-6);
}

/// The planes of each channel image of a sample's set, read through the plug-in, against those
/// that the byte increments of the element's description place.
void ExpectPlanesAtTheirOffsets(const std::vector<api::Image>& images,
                                const std::filesystem::path& path,
                                const imagesets::LifElement& element)
{
    using imagesets::LifDimensionKind;
    // The whole file is read, so offsets here count from its start and not from the start of the
    // block.
    const Bytes file = ReadWholeFile(path);
    // The file owns its blocks.
    const auto lif = imagesets::LifFile::Read(path);
    const imagesets::LifMemoryBlock* block = lif->FindMemoryBlock(element);
    ASSERT_TRUE(block);
    // The rows are the first of Y and Z; every other dimension but X and the wavelengths
    // runs over the frames, the first listed fastest.
    const auto& dimensions = element.dimensions;
    // The element must have Y or Z and an X dimension, since both results are used without a
    // check.
    const auto rows = std::ranges::find_if(
        dimensions, [](const auto& d) { return d.Is(LifDimensionKind::Y) || d.IsZ(); });
    const int width = element.LastDimension(LifDimensionKind::X)->numberOfElements;
    ASSERT_EQ(images.size(), element.channels.size());
    for (std::size_t c = 0; c < images.size(); ++c) {
        for (int f = 0; f < images[c].FrameCount(); ++f) {
            // Starts at the block's place in the file and the channel's increment; the loop below
            // adds what the frame number contributes.
            std::size_t offset = block->offset + std::size_t(element.channels[c].bytesInc);
            int rest = f;
            for (auto d = dimensions.begin(); d != dimensions.end(); ++d) {
                if (d == rows || d->Is(LifDimensionKind::X))
                    continue;
                // Takes the frame number apart like a number of mixed base. With dimensions of 3
                // and 2 elements, frame 4 is index 4 % 3 = 1 of the first and 4 / 3 = 1 of the
                // second, and each index is multiplied by its own increment.
                offset += std::size_t(rest % d->numberOfElements * d->bytesInc);
                rest /= d->numberOfElements;
            }
            // RowsAt takes `width` bytes a row, so this comparison is for 8-bit samples that lie
            // next to each other.
            ASSERT_EQ(PixelBytes(images[c], f), RowsAt(file, offset, std::size_t(rows->bytesInc),
                                                       width, rows->numberOfElements))
                << ToUtf8(element.name) << " c" << c << " f" << f;
        }
    }
}

TEST_F(LifPluginTest, ReadsTheSampleXzScansWithTheirZAsRows)
{
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path path = Sample("lif/xz-2channel.lif");
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, path);
    ASSERT_EQ(sets.size(), 3U);
    const auto lif = imagesets::LifFile::Read(path);
    // The elements with images are the 2nd, the 4th and the 6th; each has a bleach element after.
    const std::array<std::array<LONG, 4>, 3> shapes = {
        {{128, 128, 1, 20}, {128, 128, 23, 1}, {512, 512, 1, 1}}};
    // A shape lists width, height, Z positions and time points. In the second scan Y has become
    // the 23 Z positions, as Z gives the rows.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const api::ImageSet& set = sets[i];
        EXPECT_EQ(set.Channels().Count(), 2);
        EXPECT_EQ(set.Length(hxsdZ), shapes[i][2]) << i;
        EXPECT_EQ(set.Length(hxsdTime), shapes[i][3]) << i;
        Load(plugin, set, kOnDemand);
        EXPECT_EQ(ImagesOf(set).at(0).Width(), shapes[i][0]);
        EXPECT_EQ(ImagesOf(set).at(0).Height(), shapes[i][1]);
        // Elements are numbered from 0, so set i belongs to element 1 + 2 i: 1, 3 and 5.
        ExpectPlanesAtTheirOffsets(ImagesOf(set), path, lif->Elements().at(1 + 2 * i));
    }
}

TEST_F(LifPluginTest, ReadsEveryPlaneOfTheSampleTileScan)
{
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path path = Sample("lif/frame-order-combined.lif");
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, path);
    ASSERT_EQ(sets.size(), 1U);
    const api::ImageSet& scan = sets[0];
    EXPECT_EQ(scan.Channels().Count(), 2);
    EXPECT_EQ(scan.Length(hxsdZ), 3);
    EXPECT_EQ(scan.Length(hxsdTime), 2);
    EXPECT_EQ(scan.Length(hxsdScanPosition), 4);
    Load(plugin, scan, 0);
    const std::vector<api::Image> images = ImagesOf(scan);
    ASSERT_EQ(images.size(), 2U);
    // 3 Z positions x 4 tiles x 2 time points.
    EXPECT_EQ(images[1].FrameCount(), 24);
    ExpectPlanesAtTheirOffsets(images, path, imagesets::LifFile::Read(path)->Elements().at(1));
    // The fourth tile, as the file's tile list places it.
    EXPECT_EQ(LabelsOf(images[0], 9), "x=186.406, y=286.406, z=-0.0203517, t=0");
}

/// What GetDocumentInfo lists: pairs of kind and element, or nothing.
struct DocumentCase {
    std::string name;
    LifTestFile file;
    // In the order in which the plug-in must list them; the element index counts folders too.
    std::vector<std::pair<LONG, LONG>> documents;
    // Width expected of the experiment, which in these cases is that of the file's last element. 0
    // where the experiment is not asked for.
    LONG experimentSizeX;
};

// Besides returning the list, this call sets the file that the plug-in's later calls refer to, as
// those are given an empty path or none at all. Several tests call it for that effect and drop the
// result.
std::vector<std::pair<LONG, LONG>> DocumentsOf(const api::ExperimentFile& experiment,
                                               const std::filesystem::path& path)
{
    Variant kinds, indices;
    // Starts as true, so that an answer left unwritten is not taken for a file without documents.
    bool hasDocuments = true;
    experiment.GetDocumentInfo(PathText(path), kinds, indices, hasDocuments);
    if (!hasDocuments)
        return {};
    const std::vector<LONG> kindList = HXU::ToVector<LONG>(kinds);
    const std::vector<LONG> indexList = HXU::ToVector<LONG>(indices);
    std::vector<std::pair<LONG, LONG>> documents;
    // The two arrays run in parallel; at() makes a missing index fail the test instead of reading
    // past the end.
    for (std::size_t i = 0; i < kindList.size(); ++i)
        documents.emplace_back(kindList[i], indexList.at(i));
    return documents;
}

TEST_F(LifPluginTest, ListsTheImageElementsAsDocuments)
{
    const LifTestElement plane = LifStack("plane", "MemBlock_3", 6, 2, 1, 1);
    const LifTestElement stack = LifStack("stack", "MemBlock_4", 4, 3, 1, 5);
    // Kind 1 goes with elements of one plane and kind 2 with stacks. Kind 3 appears once, after
    // the others, in the files that have both, and carries the index of the last element. A lone
    // stack gives no list at all.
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
        // One variable takes several results that are not checked; `unused` may be overwritten by
        // each of them.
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
    // An item is named by its element alone, without the file's name that sets carry.
    EXPECT_EQ(name, u"first");
    EXPECT_EQ(sizeY, 3);
    // The middle of the 3 planes, index 1.
    EXPECT_EQ(middle.As<LONG>(), 1);
    // The experiment has elements 0 to 2, the folder included, so 3 is the first index outside it.
    EXPECT_ERROR(E_INVALIDARG, plugin.GetItemInfo(Variant(), Variant(LONG{3}), name, description,
                                                  unused, unused, sizeX, sizeY, middle));

    // Two elements without a folder around them are below the three that an experiment needs, so
    // even index 0 is refused.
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
        // The empty path stands for the file that DocumentsOf was given; 2 is the element "2nd",
        // counting the folder as 0.
        plugin.OpenDocument(u"", Variant(LONG{2}), flags, image);
        // A single image joins file and element with an underscore, unlike the " - " of a set's
        // name.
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
    // Indices on either side of the elements are refused as invalid arguments, and not as a
    // damaged file.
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
    // An element of one plane in two channels is not listed as a document, but OpenDocument still
    // takes its index.
    EXPECT_THAT(DocumentsOf(plugin, path), testing::IsEmpty());
    api::Image image;
    plugin.OpenDocument(u"", Variant(LONG{0}), kOnDemand, image);
    // Blue is in the highest byte of the tint, which is the colour given to 440 nm.
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0xFF0000);

    const std::vector<api::ImageSet> sets = Open(NewPlugin(), path);
    ASSERT_EQ(sets.size(), 1U);
    // The same channel in the set keeps the green of its table, though the wavelength gives it its
    // name.
    EXPECT_EQ(sets[0].Channels().Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(sets[0].Channels().Item(0).As<api::Channel>().Name(), u"440 nm");
}

TEST_F(LifPluginTest, NumbersBeyondSinglePrecisionAreNone)
{
    // The width's length and the filter's wavelength are stored as floats, which cannot hold them.
    LifTestElement element = LifStack("far", "MemBlock_5", 4, 3, 1, 1);
    // A float ends near 3.4e38, so 1e39 would become infinity. The same number is used for the
    // filter below, and each must count as not given rather than reach the host.
    element.dimensions[0].length = "1e39";
    element.extraXml =
        R"(<FilterSettingRecord ObjectName="Emission" ClassName="CSpectrophotometer" )"
        R"(Attribute="Wavelength" Description="Emission right" Data="0" Variant="1e39" )"
        R"(VariantType="5"/>)";
    const api::ImageSetFile plugin = NewPlugin();
    const std::vector<api::ImageSet> sets = Open(plugin, Write(LifBytes({.elements = {element}})));
    ASSERT_EQ(sets.size(), 1U);
    const api::ImageChannel channel = sets[0].Channels().Item(0);
    // Without a usable wavelength the channel falls back to its number.
    EXPECT_EQ(channel.As<api::Channel>().Name(), u"Channel 1");
    EXPECT_EQ(channel.EmissionWavelength(), 0);
    Load(plugin, sets[0], kOnDemand);
    // A width without a length gives no horizontal scale, and the image then has no calibration at
    // all.
    EXPECT_FALSE(ImagesOf(sets[0]).at(0).SpatialCalibration());
}

// The time axis of no elements leaves no frame to show. Both ways of opening must refuse it and
// leave the caller's variable null, while the whole element beside it still opens.
TEST_F(LifPluginTest, AnElementWithAnAxisOfNoElementsOpensAsNeitherImageNorSet)
{
    LifTestElement timeless = LifStack("timeless", "MemBlock_2", 4, 3, 1, 1);
    timeless.dimensions.push_back({.id = 4, .count = 0, .unit = "s"});
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    DocumentsOf(plugin, Write(LifBytes({.elements = {first, timeless}})));
    api::Image image;
    EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetHeader),
                 plugin.OpenDocument(u"", Variant(LONG{1}), kOnDemand, image));
    EXPECT_FALSE(image);
    api::ImageSet set;
    EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetHeader),
                 plugin.OpenDocumentImageSets(u"", Variant(LONG{1}), kOnDemand, set));
    EXPECT_FALSE(set);
    plugin.OpenDocument(u"", Variant(LONG{0}), kOnDemand, image);
    // The single image holds the first channel only: 3 of the 6 planes of "first".
    EXPECT_EQ(image.FrameCount(), 3);
}

TEST_F(LifPluginTest, AnotherFileForgetsTheDocumentsOfTheLast)
{
    // The experiment's current element is its third, which a file of two elements lacks.
    const auto plugin = NewPlugin();
    const auto experimentFile = plugin.As<api::ExperimentFile>();
    DocumentsOf(experimentFile, Write(LifBytes(experiment)));
    // Open and the documents share the plug-in's state, so opening a second file for its sets also
    // replaces what DocumentsOf set up.
    Open(plugin, Write(LifBytes({.elements = {first, first}}), "two.lif"));
    std::u16string name, description, kind;
    LONG unused = 0, sizeX = 0, sizeY = 0;
    experimentFile.GetExperimentInfo(Variant(), name, description, unused, unused, sizeX, sizeY,
                                     unused, unused, kind);
    // Both sizes are -1 where there is no current element. They start as 0 here, so the plug-in
    // must have written them.
    EXPECT_EQ(sizeX, -1);
    EXPECT_EQ(sizeY, -1);
    // Starts as true, so that the false below has to come from the plug-in.
    bool multiple = true;
    experimentFile.HasMultipleItems(multiple);
    EXPECT_FALSE(multiple);
}

TEST_F(LifPluginTest, AnElementOfAFileThatIsGoneIsNotOpened)
{
    const auto plugin = NewPlugin().As<api::ExperimentFile>();
    const std::filesystem::path path = Write(LifBytes(experiment));
    DocumentsOf(plugin, path);
    // The list of documents was made while the file existed. Opening one goes back to the path, so
    // it reports an invalid source and makes no image.
    std::filesystem::remove(path);
    api::Image image;
    EXPECT_ERROR(HXU::ReportedCode(kInvalidSourcePath),
                 plugin.OpenDocument(u"", Variant(LONG{2}), kOnDemand, image));
    EXPECT_FALSE(image);
}

} // namespace
} // namespace hx::test
