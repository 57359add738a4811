/*
 * Writes images as AVI files and checks them in two ways: by reading them back through the same
 * stream class, and by picking chunks out of the raw bytes. WriteWith and LastColors cover the
 * round trip, while ChunkIn finds a chunk by name so that its fields can be compared by offset.
 * The fixture holds one 16-bit image, deep, whose attributes the tests change to steer scaling,
 * colour tables and the text stream; each test gets a fresh one. Other tests cover the offered
 * compressors, key frames, failed writes and the loading of the codecs.
 */
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/video/avi_container.h"
#include "tests/support/streams.h"
#include "tests/support/texts.h"

#include <gmock/gmock.h>

#include <dlfcn.h>

namespace hx::test {
namespace {

using std::filesystem::path;
using testing::ElementsAre;
using video::MakeFourCc;

// Colours are 0x00BBGGRR, with red in the lowest byte.
constexpr LONG kRed = 0x0000FF;
constexpr LONG kBlue = 0xFF0000;

/// The content of the first chunk of this name after the text `after`.
ByteReader ChunkIn(const Bytes& file, std::string_view name, std::string_view after = "RIFF")
{
    // Finds the text first and then the name behind it, reads the size that follows the name and
    // returns just that many bytes. Offsets in the result therefore count from the start of the
    // chunk's content. The name must occur in the file. Passing "movi" keeps the search for a
    // frame out of the headers.
    ByteReader in(file);
    in.Seek(AsText(file).find(name, AsText(file).find(after))).Skip(name.size());
    return in.Sub(in.U32());
}

Variant TextList(std::initializer_list<std::u16string_view> texts)
{
    return SafeArray::From(texts);
}

Variant VariantList(std::initializer_list<Variant> values)
{
    return SafeArray::From(values);
}

// A table of two entries, where the highest value gets the colour: a pixel of 255 under
// BlackTo(kRed) is written as pure red.
Variant BlackTo(LONG color)
{
    return HXU::MakeArray<LONG>({0, color});
}

struct AviWritingTest : StreamTest {
    AviWritingTest() : StreamTest(u"HxStreamLib.HxStreamavi") {}

    path WriteWith(LONG compression, const api::Image& image) const
    {
        return Write("a.avi", image, [&](auto& stream) { stream.SetCompression(compression); });
    }

    /// The colour of the last pixel of each frame, as 0x00BBGGRR.
    std::vector<LONG> LastColors(const api::Image& image, const Configure& configure = {}) const
    {
        const api::Image movie = Read(Write("a.avi", image, configure));
        std::vector<LONG> colors;
        for (LONG frame = 0; frame < movie.FrameCount(); ++frame) {
            // The pixel at the right end of row 0, which in most of these images holds the highest
            // value of its frame.
            const std::vector<double> rgb = PixelAt(movie, movie.Width() - 1, 0, frame);
            // Using at() makes a pixel with fewer than three channels fail the test instead of
            // reading past the end.
            colors.push_back(LONG(rgb.at(0) + 0x100 * rgb.at(1) + 0x10000 * rgb.at(2)));
        }
        return colors;
    }

    /// Three frames of two pixels, each with a range of its own.
    const api::Image deep = MakeImage(hxptGray16, 2, 1, {1000, 2020, 1000, 1400, 1100, 1200});
};

// This does not use the fixture, because the check has to run in a process of its own in which no
// earlier test has loaded a codec.
TEST(AviDeathTest, OnlyACompressedMovieLoadsTheCodecs)
{
    // The threadsafe style starts the test program anew for the child, so libraries that this
    // process has loaded do not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto readUncompressed = [] {
        {
            // The inner block ends before _exit, which runs no destructors; without it the scratch
            // folder would stay behind.
            const ScratchFolder folder;
            const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
            stream.Open((folder / "a.avi").u16string(), hxSTREAM_WRITE);
            stream.Write(NewImage(hxptRGB8, 2, 2));
            stream.Open((folder / "a.avi").u16string());
            stream.Read();
        }
        // RTLD_NOLOAD only asks whether the library is there already. A null handle gives exit
        // code 0, which is what the test expects.
        _exit(dlopen("libavcodec.so", RTLD_LAZY | RTLD_NOLOAD) != nullptr);
    };
    EXPECT_EXIT(readUncompressed(), testing::ExitedWithCode(0), "");
}

TEST_F(AviWritingTest, UncompressedFramesComeBackExactly)
{
    for (const hxPixelTypeCode type : {hxptGray8, hxptRGB8}) {
        // A width of 21 gives rows of 21 or 63 bytes, which are padded to 24 and 64, so wrong
        // padding would show.
        const api::Image image = NoiseImage(type, 21, 14, 3);
        // LZW is not refused for a movie: the file comes out uncompressed and reports compression
        // 0.
        const path file = WriteWith(hxscLZW, image);
        EXPECT_TRUE(SameImage(Read(file), image));
        EXPECT_EQ(Open(file).Compression(), 0);
        ExpectPartialReadsAgree(file);
    }
    const api::PixelType indexed = MakePixelType(hxpsUnsigned, hxpcPalette, 8, 1);
    // Index 1 is 0x123456 in the order blue, green, red, so the samples read 0x56, 0x34, 0x12.
    // FFV1 loses nothing and must give the same.
    indexed.SetPalette(HXU::MakeArray<LONG>({0, 0x123456}));
    const api::Image image = MakeImage(indexed, 1, 1, {1});
    EXPECT_THAT(LastColors(image), ElementsAre(0x123456));
    EXPECT_THAT(Samples(Read(WriteWith(MakeFourCc("FFV1"), image))), ElementsAre(0x56, 0x34, 0x12));
}

TEST_F(AviWritingTest, WritesTheHeadersThatPlayersExpect)
{
    const api::Image image = MakeImage(hxptRGB8, 1, 2, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0});
    // Images without a rate get 30 frames a second. Others are stored as a fraction over 10000:
    // 29.97003 becomes 299700, with the rest cut off.
    const std::tuple<double, ULONG, ULONG> rates[] = {
        {0, 1, 30}, {12.5, 10000, 125000}, {29.97003, 10000, 299700}};
    for (const auto& [framesPerSecond, scale, rate] : rates) {
        PutProperty(image.Raw(), u"FramesPerSecond", framesPerSecond);
        const Bytes file = ReadWholeFile(Write("a.avi", image));
        ByteReader header = ChunkIn(file, "strh");
        // The scale is at byte 20 of the stream header and the rate at 24. Skipping the start time
        // at 28 leads to the length at 32, which is the number of frames.
        EXPECT_EQ(header.Seek(20).U32(), scale);
        EXPECT_EQ(header.U32(), rate);
        EXPECT_EQ(header.Skip(4).U32(), 2u);
        EXPECT_EQ(ChunkIn(file, "avih").Seek(16).U32(), 2u);
        // The six characters include the closing zero.
        EXPECT_EQ(ChunkIn(file, "strn").FixedText(6), "Video");
        // The two rows come bottom first, with blue before red and one byte of padding each.
        EXPECT_THAT(ChunkIn(file, "00db", "movi").Take(8), ElementsAre(6, 5, 4, 0, 3, 2, 1, 0));
        // The size of the outer chunk leaves out its own name and size field, 8 bytes together.
        EXPECT_EQ(ChunkIn(file, "RIFF").Size(), file.size() - 8);
    }
}

TEST_F(AviWritingTest, AGreyMovieHasAGreyColorTable)
{
    const api::Image image =
        MakeImage(hxptGray8, 3, 2, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Bytes file = ReadWholeFile(WriteWith(hxscDefault, image));

    ByteReader header = ChunkIn(file, "strh");
    EXPECT_EQ(header.FixedText(4), "vids");
    EXPECT_EQ(header.U32(), 0u);
    EXPECT_EQ(header.Seek(20).U32(), 1u);
    EXPECT_EQ(header.U32(), 30u);
    EXPECT_EQ(header.Skip(4).U32(), 3u);
    // This field is the quality, where -1 stands for the default.
    EXPECT_EQ(header.Seek(40).I32(), -1);

    ByteWriter bitmap;
    // The image size of 8 is two rows of three pixels, each padded to four bytes. The 40 bytes are
    // followed by 256 colours of four bytes.
    bitmap.U32(40).I32(3).I32(2).U16(1).U16(8).U32(0).U32(8).Zeros(8).U32(256).U32(0);
    for (int level = 0; level < 256; ++level)
        bitmap.U8(level).U8(level).U8(level).U8(0);
    EXPECT_THAT(ChunkIn(file, "strf").Take(40 + 1024), testing::ElementsAreArray(bitmap.Data()));

    // Rows are padded to four bytes, and the bottom one comes first.
    EXPECT_THAT(ChunkIn(file, "00db", "movi").Take(8), ElementsAre(4, 5, 6, 0, 1, 2, 3, 0));
    // An index entry is 16 bytes: name, flags, offset and size. The loop reads three of them and
    // skips the offset, which keeps it in step with the next entry.
    ByteReader index = ChunkIn(file, "idx1");
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(index.FixedText(4), "00db");
        EXPECT_EQ(index.U32(), 0x10u);
        EXPECT_EQ(index.Skip(4).U32(), 8u);
    }
}

TEST_F(AviWritingTest, EveryCompressorThatIsOfferedWorks)
{
    const auto dispatcher = api::Stream::Create(u"HxStreamLib.HxStream");
    for (const hxPixelTypeCode type : {hxptGray8, hxptRGB8}) {
        const api::Image image = PaintImage(type, 16, 16, 3, [](const SamplePlace& at) {
            // Smooth, so that lossy codecs stay close, and at most 15 + 30 + 100 + 80 = 225, so no
            // sample overflows eight bits.
            return at.x + 2 * at.y + 50 * at.channel + 40 * at.frame;
        });
        Variant names, codes;
        ASSERT_EQ(dispatcher.GetCompressionTypes(u"AVI", hxSTREAM_WRITE, image, names, codes), 7);
        // Names and codes run in parallel. The index moves on within the first check, hence i - 1
        // in the line after it.
        for (std::size_t i = 0; const LONG code : HXU::ToVector<LONG>(codes)) {
            SCOPED_TRACE(i);
            EXPECT_EQ(NewStream().GetCompressionName(code), Texts(names)[i++]);
            // A compressor that calls itself lossless, or none at all, must return each sample
            // exactly. The others may be off by up to 24.
            const bool exact = code == 0 || Texts(names)[i - 1].ends_with(u"(lossless)");
            const api::Stream stream = Open(WriteWith(code, image));
            EXPECT_EQ(stream.Compression(), code);
            const api::Image read = stream.Read();
            EXPECT_TRUE(SameImage(read, image.ConvertedCopy(read, 0), exact ? 0 : 24));
        }
    }
    Variant names, codes;
    dispatcher.GetCompressionTypes(u"avi", hxSTREAM_WRITE, NewImage(hxptRGB16, 1, 1), names, codes);
    EXPECT_THAT(Texts(names), ElementsAre(u"Uncompressed"));
    // FMP3 has the name of the MPEG-4 family even though the writer is asked for FMP4 elsewhere; a
    // similar code such as "FMP " does not.
    EXPECT_EQ(NewStream().GetCompressionName(MakeFourCc("FMP3")), u"MPEG-4");
    for (const LONG unknown : {LONG(hxscDefault), LONG(hxscUnknown), LONG(MakeFourCc("FMP "))})
        EXPECT_EQ(NewStream().GetCompressionName(unknown), u"Unknown");
}

TEST_F(AviWritingTest, SpacesKeyFramesEvenly)
{
    const File file(WriteWith(MakeFourCc("FMP4"), NewImage(hxptGray8, 16, 16, 250)));
    std::vector<int> keys;
    // Goes by the key marks in the file, not by decoding. They lie 83 frames apart: 0, 83, 166 and
    // 249, which is the last frame.
    for (int i = 0; const video::Sample& frame : video::ReadVideoStream(file).frames) {
        if (frame.isKey)
            keys.push_back(i);
        ++i;
    }
    EXPECT_THAT(keys, ElementsAre(0, 83, 166, 249));
}

TEST_F(AviWritingTest, AWriteThatFailsLeavesNoFile)
{
    const api::Image image = NewImage(hxptRGB8, 5, 5, 4);
    EXPECT_REPORTED(kWriteRefused, WriteWith(hxscUnknown, image));
    EXPECT_REPORTED(kWriteRefused, WriteWith(MakeFourCc("cvid"), image));
    EXPECT_REPORTED(stream::kCannotOpenMedia, Write("absent/a.avi", image));
    // From here to the end of the test, a write is cancelled once its progress passes 0.4. The
    // image has four frames, so this strikes after the start and before the end.
    const ProgressRecorder cancel([](const auto& report) { return report.fraction > 0.4; });
    EXPECT_ERROR(E_ABORT, Write("a.avi", image));
    EXPECT_ERROR(E_ABORT, Write("a.avi", deep));
    // Neither the refused writes nor the cancelled ones may leave anything, not even a partial
    // file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    // A file that was there before must survive a cancelled write unchanged.
    const auto earlier = MakeFile("a.avi", Bytes{1, 2, 3});
    EXPECT_ERROR(E_ABORT, Write("a.avi", image));
    EXPECT_EQ(ReadWholeFile(earlier), (Bytes{1, 2, 3}));
}

TEST_F(AviWritingTest, SettingsBecomeATextStream)
{
    const api::Attributes attributes = deep.Attributes();
    // Writes the image anew on each call, so that the current attributes take effect, and returns
    // an empty string if the file has no text stream. The text's length is the first number in
    // that stream's format chunk.
    const auto textInFile = [&] {
        const Bytes file = ReadWholeFile(Write("a.avi", deep));
        if (AsText(file).find("txts") == std::string_view::npos)
            return std::string();
        const std::uint32_t length = ChunkIn(file, "strf", "txts").U32();
        return std::string(ChunkIn(file, "01tx", "movi").FixedText(length));
    };
    attributes.SetValue(u"SettingsNameList", u"", TextList({u"A", u"B"}));
    // Two names with one value do not match, so no text is written.
    attributes.SetValue(u"SettingsValueList", u"", TextList({u"20"}));
    EXPECT_EQ(textInFile(), "");
    attributes.SetValue(u"SettingsValueList", u"", TextList({u"20", u"2"}));
    // A list of units of the wrong length drops only the units and keeps the names and values.
    attributes.SetValue(u"SettingsUnitList", u"", TextList({u"µs"}));
    EXPECT_EQ(textInFile(), "\r\nA = 20\r\nB = 2\r\n");
    // An empty unit leaves out the bar as well. The micro sign is stored as the single byte 0xB5.
    attributes.SetValue(u"SettingsUnitList", u"", TextList({u"µs", u""}));
    EXPECT_EQ(textInFile(), "\r\nA = 20 | \xB5s\r\nB = 2\r\n");
    // The text stream adds no frame to the movie.
    EXPECT_EQ(Read(folder / "a.avi").FrameCount(), 3);

    attributes.SetValue(u"SettingsNameList", u"", TextList({u"A"}));
    attributes.SetValue(u"SettingsValueList", u"", TextList({u"1"}));
    PutProperty(deep.Raw(), u"FramesPerSecond", 25.0);
    EXPECT_EQ(textInFile(), "\r\nA = 1\r\n");
    const Bytes file = ReadWholeFile(folder / "a.avi");
    // Two line ends of 2 bytes and the 5 characters of "A = 1" make 9, so the size excludes any
    // padding.
    EXPECT_EQ(ChunkIn(file, "01tx", "movi").Size(), 9u);
    ByteReader header(file);
    header.Seek(AsText(file).find("txts"));
    EXPECT_EQ(header.U32(), video::kTextStream);
    EXPECT_EQ(header.U32(), 0u);
    // Type and handler are read, and skipping 12 bytes leads to the scale at byte 20. The text
    // stream has the rate of the movie, 25 * 10000, but a length of 1.
    EXPECT_EQ(header.Skip(12).U32(), 10000u);
    EXPECT_EQ(header.U32(), 250000u);
    EXPECT_EQ(header.Skip(4).U32(), 1u);
    EXPECT_EQ(ChunkIn(file, "strn", "txts").FixedText(5), "Info");
}

TEST_F(AviWritingTest, DeepImagesAreScaledByTheFirstFrameOrByEach)
{
    // The current frame must not influence the scaling, and the write must leave it as it was.
    deep.SetCurrentFrame(1);
    // Frame 0 spans 1000 to 2020 and sets the scale for the others: 1400 gives 400 * 255 / 1020 =
    // 100 = 0x64, and 1200 gives 50 = 0x32.
    EXPECT_THAT(LastColors(deep), ElementsAre(0xFFFFFF, 0x646464, 0x323232));
    EXPECT_EQ(deep.CurrentFrame(), 1);
    deep.Attributes().SetValue(u"AlwaysAutoScale", u"", true);
    // Now each frame has its own range, and the last pixel is the brightest of each.
    EXPECT_THAT(LastColors(deep), ElementsAre(0xFFFFFF, 0xFFFFFF, 0xFFFFFF));
    // The channels share one range, so 1020, 400 and 200 become 255, 100 and 50 and keep the hue.
    EXPECT_THAT(LastColors(MakeImage(hxptRGB16, 2, 1, {0, 0, 0, 1020, 400, 200})),
                ElementsAre(0x3264FF));

    // One pixel in a thousand is far brighter than the rest.
    const api::Image spotted = PaintImage(hxptGrayFloat, 1000, 1, 1, [](const SamplePlace& at) {
        return at.x == 0 ? 2550 : at.x < 500 ? 0 : 500;
    });
    // The bright pixel stretches the range to 2550, which leaves 500 at 50 = 0x32. With clipping
    // it no longer counts, and 500 comes out nearly white.
    EXPECT_THAT(LastColors(spotted), ElementsAre(0x323232));
    spotted.Attributes().SetValue(u"AutoScaleClipping", u"", true);
    EXPECT_GT(LastColors(spotted)[0], 0xF00000);
}

TEST_F(AviWritingTest, FramesAreShownThroughTheirTables)
{
    const api::Image white = MakeImage(hxptGray8, 1, 1, {255, 255, 255});
    const auto ramp = api::PseudoColor::Create(CLSID_HxPseudoColor);
    ramp.SetEndColor(kBlue);
    const auto ramps = [&](std::size_t count) {
        SafeArray list(VT_DISPATCH, count);
        // The array releases its elements when it is destroyed, so each needs a reference of its
        // own. Detach hands over that of a temporary copy.
        for (IDispatch*& element : list.Elements<IDispatch*>())
            element = api::PseudoColor(ramp).Detach();
        return Variant(std::move(list));
    };
    const Variant perFrame = VariantList({BlackTo(1), BlackTo(2), ramp});
    // A list of a range and a colour is one table for the whole image: 255 of 1275 is a fifth,
    // which gives red 51. Lists with one table per frame may mix arrays and objects.
    const std::pair<Variant, std::vector<LONG>> cases[] = {
        {ramp, {kBlue, kBlue, kBlue}},
        {BlackTo(kRed), {kRed, kRed, kRed}},
        {VariantList({HXU::MakeArray({0.0, 1275.0}), kRed}), {51, 51, 51}},
        {ramps(3), {kBlue, kBlue, kBlue}},
        {perFrame, {1, 2, kBlue}},
    };
    for (const auto& [table, colors] : cases) {
        white.Attributes().SetValue(u"DisplayLUT", u"", table);
        EXPECT_EQ(LastColors(white), colors);
    }
    white.SetFrameSelection(HXU::MakeArray<LONG>({1, 2}));
    // Only frames 1 and 2 are saved, and they keep the tables of their old positions, giving 2 and
    // blue rather than 1 and 2. This relies on perFrame being the last of the cases above.
    EXPECT_THAT(LastColors(white, [](auto& stream) { stream.SetFlags(hxsfIsSaveAs); }),
                ElementsAre(2, kBlue));

    // The number of tables must match the three frames of the image. Two are refused even though
    // two frames are still selected.
    for (const Variant& misfit : {ramps(2), ramps(4), VariantList({ramp, ramp})}) {
        white.Attributes().SetValue(u"DisplayLUT", u"", misfit);
        EXPECT_REPORTED(kWriteRefused, Write("b.avi", white));
    }

    // A list with a single table is not refused here, but the frames stay grey: 1400 is 0x64 in
    // each channel.
    deep.Attributes().SetValue(u"DisplayLUT", u"", VariantList({ramp}));
    EXPECT_EQ(LastColors(deep)[1], 0x646464);
    deep.Attributes().SetValue(u"DisplayLUT", u"", ramp);
    // Scaling comes before the table, so the brightest pixel of each frame reaches the end colour.
    deep.Attributes().SetValue(u"AlwaysAutoScale", u"", true);
    EXPECT_THAT(LastColors(deep), ElementsAre(kBlue, kBlue, kBlue));
}

} // namespace
} // namespace hx::test
