/*
 * Checks how the dimensions and channel records of an element become the layout of an image set,
 * and how a plane is then found and read. MakeLifSetLayout sums up the element, LocateLifPlane
 * turns a channel image and a frame into an offset and row sizes, and ReadLifPlane copies the
 * rows; CheckLifPlanes holds a whole layout against the block and the file size. The made-up
 * elements come from Stack and are then changed by the tests, so the layout has to be made again
 * after a change. The last test reads a sample file.
 */
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_layout.h"
#include "imagesets/common/messages.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

LifDimension Dimension(LifDimensionKind kind, int count, std::int64_t bytesInc, float origin = 0,
                       float length = 0, std::u16string unit = u"m")
{
    return {.dimId = static_cast<std::int32_t>(kind),
            .numberOfElements = count,
            .origin = origin,
            .length = length,
            .unit = std::move(unit),
            .bytesInc = bytesInc};
}

/// Samples of `bits` in (file) rows of `rowBytes`, with a Z and a time dimension.
LifElement Stack(int bits, int channels, std::int64_t rowBytes, int sizeX = 5, int sizeY = 3)
{
    LifElement element{.name = u"stack", .memoryBlockId = u"MemBlock_1"};
    // With rows of 0 bytes this and the increments derived from it are 0, which leaves the row
    // size to the bit depth.
    const std::int64_t plane = rowBytes * sizeY;
    for (int c = 0; c < channels; ++c)
        element.channels.push_back({.resolution = bits, .bytesInc = c * plane});
    // Tests change these by index: 0 is X, 1 is Y, 2 is Z and 3 is time. A Z step passes over the
    // planes of all channels and a time step over four Z steps: two channels with rows of 5 bytes
    // give increments of 30 and 120.
    element.dimensions = {
        Dimension(LifDimensionKind::X, sizeX, (bits + 7) / 8, 0, 4e-6F),
        Dimension(LifDimensionKind::Y, sizeY, rowBytes, 0, 2e-6F),
        Dimension(LifDimensionKind::Z, 4, plane * channels, 1e-6F, 3e-6F),
        Dimension(LifDimensionKind::Time, 2, plane * channels * 4, 0, 10),
    };
    return element;
}

/// The emission wavelength of channel image c, as the set's images are given it.
std::optional<double> EmissionOf(const LifElement& element, std::int32_t channel)
{
    // The layout is made on each call, so a test may change the element between two calls. A
    // channel beyond the layout makes at() throw.
    return LifChannelLights(element, MakeLifSetLayout(element)).at(std::size_t(channel)).emission;
}

TEST(LifLayoutTest, PutsTheDimensionsInTermsOfASet)
{
    const LifSetLayout layout = MakeLifSetLayout(Stack(12, 2, 12));
    EXPECT_EQ(layout.sizeX, 5);
    EXPECT_EQ(layout.sizeY, 3);
    // A channel has 4 Z planes at 2 times, thus 8 frames, and two channels make 16.
    EXPECT_EQ(layout.planeCount, 8);
    EXPECT_EQ(layout.channelCount, 2);
    EXPECT_EQ(layout.frameTotal, 16);
    EXPECT_EQ(layout.colorModel, LifColorModel::Gray);
    EXPECT_EQ(layout.commonBits, 12);
    EXPECT_TRUE(layout.channelBits.empty());
    // Five columns have four gaps. The division is done in float and widened afterwards, which the
    // exact comparison relies on. X stays in metres, while Z is turned into micrometres.
    EXPECT_EQ(layout.stepX, double(4e-6F / 4));
    EXPECT_EQ(layout.originZ, double(1e-6F) * 1e6);
    EXPECT_EQ(layout.stepZ, double(1e-6F) * 1e6);
    EXPECT_EQ(layout.stepT, 10.0 / 1);
    // Rows count with the 12 bytes they take in the file, not with the 10 that five 2-byte samples
    // need.
    EXPECT_EQ(layout.DataSize(), 16U * 3 * 12);
}

TEST(LifLayoutTest, ZIsInMicrometres)
{
    LifElement element = Stack(8, 1, 5);
    element.dimensions[2] = Dimension(LifDimensionKind::Z, 11, 15, 0.001F, 0.01F, u"MM");
    const LifSetLayout layout = MakeLifSetLayout(element);
    // Units are matched without regard to case, so 0.001 MM is 1 micrometre. An unknown unit, like
    // the furlong below, leaves the number as it is.
    EXPECT_DOUBLE_EQ(layout.originZ, double(0.001F) * 1000);
    EXPECT_NEAR(layout.stepZ, 1, 1e-6);
    // These two fields keep the element's own numbers, before the change of unit.
    EXPECT_EQ(layout.zOrigin, 0.001F);
    EXPECT_EQ(layout.zOrigin + layout.zLength, 0.011F);
    element.dimensions[2].unit = u"nm";
    EXPECT_DOUBLE_EQ(MakeLifSetLayout(element).originZ, double(0.001F) * 0.001);
    element.dimensions[2].unit = u"furlong";
    EXPECT_DOUBLE_EQ(MakeLifSetLayout(element).originZ, double(0.001F));
}

TEST(LifLayoutTest, TheChannelTagsGiveTheColourModel)
{
    // Three records tagged 1, 2, 3 or 3, 2, 1 are the parts of one colour image, so they count as
    // one channel. The other lists give a grey image for each record.
    const std::pair<std::vector<int>, LifColorModel> cases[] = {
        {{1, 2, 3}, LifColorModel::Rgb},
        {{3, 2, 1}, LifColorModel::Bgr},
        {{1, 1, 1}, LifColorModel::Gray},
        {{1, 2}, LifColorModel::Gray},
        {{1, 2, 3, 4}, LifColorModel::Gray}};
    for (const auto& [tags, model] : cases) {
        LifElement element = Stack(8, int(tags.size()), 15);
        for (std::size_t c = 0; c < tags.size(); ++c)
            element.channels[c].channelTag = tags[c];
        const LifSetLayout layout = MakeLifSetLayout(element);
        EXPECT_EQ(layout.colorModel, model) << tags.size();
        EXPECT_EQ(layout.channelCount, model == LifColorModel::Gray ? int(tags.size()) : 1);
    }
}

TEST(LifLayoutTest, AWavelengthScanHasAChannelImageForEachWavelength)
{
    LifElement element = Stack(8, 1, 5);
    element.dimensions.push_back(Dimension(LifDimensionKind::Lambda, 4, 1000, 5.5e-7F, 3e-8F));
    const LifSetLayout layout = MakeLifSetLayout(element);
    EXPECT_EQ(layout.channelCount, 4);
    EXPECT_EQ(layout.planeCount, 8);
    EXPECT_EQ(layout.frameTotal, 32);
    EXPECT_EQ(layout.DataSize(), 32U * 3 * 5);
    // Four wavelengths have three gaps over 30 nm, so the last is 550 + 3 * 10 = 580, given in
    // nanometres although the element has metres.
    EXPECT_NEAR(*EmissionOf(element, 3), 580, 1e-3);
    EXPECT_EQ(LocateLifPlane(element, layout, 3, 0).offset, 3000U);

    // Without a unit the origin is taken as nanometres, so 500 stays 500.
    element.dimensions.back() = Dimension(LifDimensionKind::Lambda, 1, 1000, 500, 0, u"");
    EXPECT_EQ(MakeLifSetLayout(element).channelCount, 1);
    EXPECT_EQ(EmissionOf(element, 0), 500);
}

TEST(LifLayoutTest, EachChannelRecordHasAnImageAtEachStepOfTheSweeps)
{
    // Two records 15 bytes apart, at 3 emission and 2 excitation wavelengths.
    LifElement element = Stack(8, 2, 5);
    element.dimensions.push_back(Dimension(LifDimensionKind::Lambda, 3, 1000, 5e-7F, 2e-8F));
    element.dimensions.push_back(Dimension(LifDimensionKind::Excitation, 2, 5000, 4.8e-7F, 1e-8F));
    const LifSetLayout layout = MakeLifSetLayout(element);
    // The record changes fastest, then the emission, then the excitation. Channel 9 is record 9 %
    // 2 = 1; the rest, 9 / 2 = 4, gives emission step 4 % 3 = 1 and excitation step 4 / 3 = 1.
    ASSERT_EQ(layout.channelCount, 12);
    EXPECT_EQ(layout.frameTotal, 12 * 8);
    // Channel 9: the second record at the second emission and excitation wavelengths.
    EXPECT_EQ(LocateLifPlane(element, layout, 9, 0).offset, 15U + 1000 + 5000);
    const LifChannelLight light = LifChannelLights(element, layout).at(9);
    EXPECT_NEAR(*light.emission, 510, 1e-3);
    EXPECT_NEAR(*light.excitation, 490, 1e-3);
    // Where both wavelengths are known, the emission is the one shown.
    EXPECT_EQ(light.shown, light.emission);
}

TEST(LifLayoutTest, WavelengthsComeFromTheFiltersWithoutAScan)
{
    LifElement element = Stack(8, 2, 5);
    element.emissionRight = {500};
    EXPECT_EQ(EmissionOf(element, 0), 500);
    // Filters belong to channels by index, so one filter leaves the second channel without a
    // wavelength.
    EXPECT_EQ(EmissionOf(element, 1), std::nullopt);
    // A negative edge counts as none, and the channel does not move on to the next entry.
    element.emissionRight = {-1, 600};
    EXPECT_EQ(EmissionOf(element, 0), std::nullopt);
}

TEST(LifLayoutTest, ADimensionOfOneElementHasNoStep)
{
    LifElement element = Stack(8, 1, 5, 1, 1);
    element.dimensions[0].length = 1e-6F;
    const LifSetLayout layout = MakeLifSetLayout(element);
    // One element has no gap to divide by, so the step is 0 even though the length is not.
    EXPECT_EQ(layout.stepX, 0);
    EXPECT_EQ(layout.stepY, 0);
}

TEST(LifLayoutTest, DifferentChannelDepthsAreKeptAndCountedInTheDataSize)
{
    // Without a Y increment the file row follows from the depth: 5 bytes at 8 bits, and 5 * 12 / 8
    // = 7 in whole numbers at 12 bits. In the image a 12-bit sample takes 2 bytes, so that row
    // grows to 10.
    LifElement element = Stack(8, 2, 0);
    element.channels[1].resolution = 12;
    const LifSetLayout layout = MakeLifSetLayout(element);
    EXPECT_THAT(layout.channelBits, testing::ElementsAre(8, 12));
    EXPECT_EQ(layout.DataSize(), (5U + 5 * 12 / 8) * 8 * 3);
    EXPECT_EQ(LocateLifPlane(element, layout, 1, 0).fileRowBytes, 7U);
    EXPECT_EQ(LocateLifPlane(element, layout, 1, 0).imageRowBytes, 10U);
}

TEST(LifLayoutTest, FramesRunOverZThenTime)
{
    LifElement element = Stack(16, 3, 10);
    element.dimensions[2].numberOfElements = 5;
    const LifSetLayout layout = MakeLifSetLayout(element);
    // With 5 planes in Z, frame 7 is plane 7 % 5 = 2 at time 7 / 5 = 1. The offset is 360 + 2 * 90
    // + 2 * 30 = 600.
    const LifPlane plane = LocateLifPlane(element, layout, 2, 7);
    EXPECT_EQ(plane.offset, std::uint64_t(1 * element.dimensions[3].bytesInc +
                                          2 * element.dimensions[2].bytesInc + 2 * 30));
    EXPECT_EQ(plane.rows, 3);
    EXPECT_EQ(plane.ImageBytes(), 30U);
}

/// Writes the element's planes into a block by the byte increments, each sample the ramp value
/// of its place, and reads them back.
struct LifPlaneReadTest : testing::Test {
    std::shared_ptr<LifFile> Build(const LifElement& element, const Bytes& block)
    {
        // The file only supplies the memory block; dimensions and channels come from the element
        // passed in and are not written.
        test::LifTestElement built{.name = "stack", .blockId = "MemBlock_1", .data = block};
        const std::filesystem::path path = folder / "ramp.lif";
        File(path, File::Mode::Create).Write(test::LifBytes({.elements = {built}}));
        lif = LifFile::Read(path);
        // The parameter hides the member. ReadPlane combines lif, element and layout, so Build has
        // to set them together and run first.
        this->element = element;
        layout = MakeLifSetLayout(element);
        return lif;
    }

    Bytes ReadPlane(int channel, int frame)
    {
        const LifPlane plane = LocateLifPlane(element, layout, channel, frame);
        // The buffer has the size of the image, whose rows lack the padding of the file.
        Bytes target(plane.ImageBytes());
        ReadLifPlane(lif->Data(), lif->Blocks().at(0), plane, target);
        return target;
    }

    test::ScratchFolder folder;
    std::shared_ptr<LifFile> lif;
    LifElement element;
    LifSetLayout layout;
};

TEST_F(LifPlaneReadTest, ReadsRampsPlacedByTheByteIncrements)
{
    struct Case {
        int bits;
        int samples;
        int padding;
    };
    for (const Case test : {Case{8, 1, 0}, Case{12, 1, 0}, Case{16, 1, 0}, Case{8, 1, 3},
                            Case{8, 3, 0}, Case{8, 3, 2}, Case{16, 3, 4}}) {
        // A 12-bit sample takes (12 + 7) / 8 = 2 bytes, and three 16-bit samples take 6.
        const int sampleBytes = (test.bits + 7) / 8 * test.samples;
        const int sizeX = 5, sizeY = 3, channels = test.samples == 3 ? 1 : 2;
        const std::int64_t rowBytes = sizeX * sampleBytes + test.padding;
        LifElement stack = Stack(test.bits, channels, rowBytes, sizeX, sizeY);
        if (test.samples == 3) {
            stack.channels.clear();
            // Tags in this order make one Bgr image, so the three records are read as a single
            // channel.
            for (int tag : {3, 2, 1})
                stack.channels.push_back(
                    {.channelTag = tag, .resolution = test.bits, .bytesInc = (3 - tag) * 2});
        }
        const std::int64_t plane = rowBytes * sizeY;
        Bytes block(std::size_t(plane * channels * 8));
        // The value of a byte is its place in the image: channel, frame, row and column.
        const auto valueOf = [&](int c, int f, int y, int i) {
            // The cast keeps the sum modulo 256. Different factors make a mix-up of channel, frame
            // or row show in the values.
            return static_cast<std::uint8_t>(c * 97 + f * 31 + y * 7 + i);
        };
        // Frame f lies at Z step f % 4 and time step f / 4, so frame 5 starts 1 + 4 = 5 Z
        // increments into the block. Padding bytes stay 0.
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < 8; ++f)
                for (int y = 0; y < sizeY; ++y)
                    for (int i = 0; i < sizeX * sampleBytes; ++i)
                        block[std::size_t((f % 4) * plane * channels +
                                          (f / 4) * plane * channels * 4 +
                                          c * plane * (test.samples == 1) + y * rowBytes + i)] =
                            valueOf(c, f, y, i);
        Build(stack, block);
        for (int c = 0; c < channels; ++c) {
            for (int f = 0; f < 8; ++f) {
                const Bytes read = ReadPlane(c, f);
                ASSERT_EQ(read.size(), std::size_t(sizeX * sampleBytes * sizeY));
                // Rows are packed in the image: with 5 bytes and 3 of padding, row 1 starts at 8
                // in the file but at 5 here. The bytes come back as stored, with neither bits
                // shifted nor colours reordered.
                for (int y = 0; y < sizeY; ++y)
                    for (int i = 0; i < sizeX * sampleBytes; ++i)
                        ASSERT_EQ(read[std::size_t(y * sizeX * sampleBytes + i)],
                                  valueOf(c, f, y, i))
                            << test.bits << " bits, " << test.samples << " samples, c" << c << " f"
                            << f << " y" << y << " i" << i;
            }
        }
    }
}

TEST_F(LifPlaneReadTest, APlaneOutsideItsBlockOrWithShortRowsIsCorrupt)
{
    Build(Stack(8, 1, 5), Bytes(5 * 3 * 8));
    // The last plane ends with the block: 7 * 15 + 15 = 120.
    EXPECT_EQ(ReadPlane(0, 7).size(), 15U);
    const LifMemoryBlock& block = lif->Blocks().at(0);
    const LifPlane last = LocateLifPlane(element, layout, 0, 7);
    Bytes target(last.ImageBytes());
    // The first plane ends at 121, one byte too far. The second has file rows shorter than the
    // image needs. The third has an offset so large that adding the plane's size wraps round to a
    // small number.
    const LifPlane cases[] = {
        {.offset = last.offset + 1, .fileRowBytes = 5, .imageRowBytes = 5, .rows = 3},
        {.offset = 0, .fileRowBytes = 4, .imageRowBytes = 5, .rows = 3},
        {.offset = ~0ULL, .fileRowBytes = 5, .imageRowBytes = 5, .rows = 3},
    };
    for (const LifPlane& plane : cases)
        EXPECT_ERROR(kCorruptSetData, ReadLifPlane(lif->Data(), block, plane, target));

    // This block claims more than the file holds, so the plane fits the block and the failure has
    // to be noticed against the file, which ends 10 bytes too early.
    const LifMemoryBlock beyond{.size = block.size + 100, .offset = block.offset + 10};
    EXPECT_ERROR(kCorruptSetData, ReadLifPlane(lif->Data(), beyond, last, target));
    // Three rows with a padding byte, starting at 105, run past 120, where the file ends, although
    // the block is said to have 1000 bytes.
    const LifPlane padded{.offset = last.offset, .fileRowBytes = 6, .imageRowBytes = 5, .rows = 3};
    Bytes cut(padded.ImageBytes());
    EXPECT_ERROR(kCorruptSetData,
                 ReadLifPlane(lif->Data(), {.size = 1000, .offset = block.offset}, padded, cut));

    // A negative increment already fails in the layout. The largest one passes it and fails when
    // the plane is located, because the Z offset of 3 * 15 = 45 comes on top.
    element.dimensions[3].bytesInc = -1000;
    EXPECT_ERROR(kCorruptSetHeader, MakeLifSetLayout(element));
    element.dimensions[3].bytesInc = std::numeric_limits<std::int64_t>::max();
    EXPECT_ERROR(kCorruptSetData,
                 LocateLifPlane(element, layout = MakeLifSetLayout(element), 0, 7));
}

TEST(LifLayoutTest, RefusesPlanesThatTheBlockCannotHold)
{
    const LifElement stack = Stack(8, 2, 5);
    const LifMemoryBlock block{.size = 2 * 8 * 15, .offset = 100};
    const auto check = [&](LifElement element, const LifMemoryBlock* given,
                           std::uint64_t fileSize = 1000) {
        CheckLifPlanes(element, MakeLifSetLayout(element), given, fileSize);
    };
    check(stack, &block);
    // The last plane may lack a part, unless the images are to be read at once.
    check(stack, &block, 100 + 15 * 15 + 1);
    EXPECT_ERROR(kCorruptSetData, CheckLifPlanes(stack, MakeLifSetLayout(stack), &block,
                                                 100 + 15 * 15 + 1, LifPlanesInFile::All));
    CheckLifPlanes(stack, MakeLifSetLayout(stack), &block, 100 + 16 * 15, LifPlanesInFile::All);
    // With only 14 planes in the file the fifteenth is missing as well, and just the last one may
    // be incomplete.
    EXPECT_ERROR(kCorruptSetData, check(stack, &block, 100 + 15 * 14));
    LifElement overlapping = stack;
    // An increment of 0 puts the planes on top of each other, so a small block would seem to hold
    // a huge set.
    overlapping.dimensions[2] = Dimension(LifDimensionKind::Z, 1 << 20, 0);
    LifElement beyond = stack;
    // One more byte per time step moves the end of the last plane to 241 in a block of 240.
    beyond.dimensions[3].bytesInc += 1;
    LifElement flat = stack;
    flat.dimensions.erase(flat.dimensions.begin() + 1, flat.dimensions.begin() + 3);
    LifElement unread = stack;
    unread.dimensions.push_back(Dimension(LifDimensionKind(7), 2, 240));
    // Rows of the two channels in turn: the last byte of the last row ends the block.
    LifElement interleaved = stack;
    // The last plane starts at 5 + 90 + 120 = 215 and its last row at 235, so it ends at 240.
    // Counting a full increment of 10 for that row would give 245 and refuse a good block.
    interleaved.dimensions[1].bytesInc = 10;
    interleaved.channels[1].bytesInc = 5;
    check(interleaved, &block);

    EXPECT_ERROR(kCorruptSetData, check(stack, nullptr));
    EXPECT_ERROR(kCorruptSetData, check(overlapping, &block));
    EXPECT_ERROR(kCorruptSetData, check(beyond, &block));
    EXPECT_ERROR(kSetOptionsNotSupported, check(flat, &block));
    EXPECT_ERROR(kSetOptionsNotSupported, check(unread, &block));
    interleaved.channels[1].bytesInc = 6;
    EXPECT_ERROR(kCorruptSetData, check(interleaved, &block));

    LifElement countless = stack;
    // With 2 times and 2 channels this makes 2^32 frames, too many for a 32-bit count. The 2^23
    // planes below make 2^25, which can be counted but gets the other error code.
    countless.dimensions[2].numberOfElements = 1 << 30;
    EXPECT_ERROR(kCorruptSetHeader, MakeLifSetLayout(countless));
    countless.dimensions[2].numberOfElements = -1;
    EXPECT_ERROR(kCorruptSetHeader, MakeLifSetLayout(countless));
    countless.dimensions[2].numberOfElements = 1 << 23;
    EXPECT_ERROR(kSetOptionsNotSupported, MakeLifSetLayout(countless)) << "more than a set holds";
}

TEST(LifSampleTest, ReadsTheWavelengthsOfAScanAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    const std::shared_ptr<LifFile> lif = LifFile::Read(test::Sample("lif/wavelength-sweep.lif"));
    const auto planeHash = [&](const LifElement& element, int channel, int frames) {
        const LifSetLayout layout = MakeLifSetLayout(element);
        Bytes all;
        for (int frame = 0; frame < frames; ++frame) {
            const LifPlane plane = LocateLifPlane(element, layout, channel, frame);
            Bytes target(plane.ImageBytes());
            ReadLifPlane(lif->Data(), *lif->FindMemoryBlock(element), plane, target);
            // The frames are joined in order, so the hash also changes when two planes are
            // swapped.
            all.insert(all.end(), target.begin(), target.end());
        }
        return test::Sha256(all);
    };
    const LifElement& sweep = lif->Elements()[1];
    const LifSetLayout layout = MakeLifSetLayout(sweep);
    EXPECT_EQ(layout.channelCount, 20);
    EXPECT_EQ(layout.planeCount, 1);
    EXPECT_NEAR(*EmissionOf(sweep, 0), 550, 1e-3);
    // Twenty wavelengths have 19 gaps of 10 nm between 550 and 740.
    EXPECT_NEAR(*EmissionOf(sweep, 19), 740, 1e-3);
    EXPECT_EQ(planeHash(sweep, 19, 1),
              "ad7facb2586fc6e966c004d7d1d16b024f5805ff7cb47c7a85dabd8b48892ca7");

    const LifElement& stack = lif->Elements()[5];
    ASSERT_EQ(stack.name, u"x_y_z_t_lambdaEmi");
    const LifSetLayout stackLayout = MakeLifSetLayout(stack);
    EXPECT_EQ(stackLayout.channelCount, 10);
    EXPECT_EQ(stackLayout.planeCount, 22);
    // This covers the 22 frames of one channel, and with them the order over Z and time, which the
    // single plane above cannot show.
    EXPECT_EQ(planeHash(stack, 3, 22),
              "8aa4cdcdcfc50ef03b43297f3281175de786f29fb787a0b76b46b0d5395eb808");
}

} // namespace
} // namespace hx::imagesets
