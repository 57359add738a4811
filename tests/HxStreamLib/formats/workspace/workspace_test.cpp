/*
 * Checks the reading and writing of LMW workspace files, which are compound files of named
 * records, from both ends. One group of tests writes an image through the stream object, then
 * opens the result as a Storage to compare its records, or reads it back as an image. The other
 * builds files by hand from the record helpers and WorkspaceTest::Assemble, lets an edit add or
 * replace records, and reads the result. The layout follows the version: a 1.0 file keeps its
 * single frame at the root, 1.1 sequences have a storage per frame, and 2.0 takes wider fields.
 */
#include "common/pixels/signed_samples.h"
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

#include <random>

namespace hx::test {
namespace {

using std::filesystem::path;
using testing::UnorderedElementsAre;
using Edit = std::function<void(const Storage&)>;

// The record takes 2 + 2 + 2 + 32 = 38 bytes, with the text at offset 6. Sequences append a 32-bit
// frame count, which brings it to 42. The builder is returned rather than its bytes so that
// callers can add such fields.
ByteWriter ContentsRecord(int major, int minor, std::string_view text)
{
    ByteWriter out;
    out.U16(major).U16(minor).Zeros(2).FixedText(text, 32);
    return out;
}

// Fills 16 bytes: four 16-bit fields and the resolutions 300 across and 150 down. Callers append
// title, artist and description in that order, each as a 32-bit length followed by its characters.
ByteWriter ShortRecord(int width, int height, int code, int bitsPerPixel)
{
    ByteWriter out;
    out.U16(width).U16(height).U16(code).U16(bitsPerPixel).U32(300).U32(150);
    return out;
}

// Here the bits are those of one sample, not of a pixel as in ShortRecord: RGB of 8 bits is 8 with
// 3 channels, not 24. Bits lie at offset 12, the colour class at 16 and the channels at 20; with
// the zeros and the resolutions the record has 52 bytes.
ByteWriter ExtendedRecord(int width, int height, int bits, int colorClass, int channels)
{
    ByteWriter out;
    out.U32(width).U32(height).U32(0).U32(bits).U32(colorClass).U32(channels);
    out.Zeros(20).U32(300).U32(150);
    return out;
}

// The zeros bring the record to 874 bytes, the size that the writer's own record has. Gamma is
// given as the number of a step, not as a gamma value.
ByteWriter ResponseRecord(int brightness, int contrast, int gammaStep)
{
    ByteWriter out;
    out.U16(brightness).U16(contrast).U16(gammaStep).Zeros(868);
    return out;
}

// Lists the direct children, streams and storages alike, without going down into them. The tests
// match the names in any order, so nothing rests on how the compound file sorts its directory.
std::vector<std::u16string> NamesIn(const Storage& storage)
{
    std::vector<std::u16string> names;
    for (const Storage::Element& element : storage.Elements())
        names.push_back(element.name);
    return names;
}

// Makes a new object per call, so two frames given the same colour do not share one. The end
// colour is the mark by which the tests recognise a ramp after reading.
api::PseudoColor RampTo(LONG color)
{
    const auto colors = api::PseudoColor::Create(CLSID_HxPseudoColor);
    colors.SetEndColor(color);
    return colors;
}

// Turns best fit off where a test compares stored black and white values with those of the image
// that was written.
void KeepDisplayRange(const api::Stream& stream)
{
    stream.SetBestFitMode(false);
}

// Serves as the setup step of a Write or a Read. On writing it puts the frames into ImageJPEG
// streams; on reading it has no say, since the file decides.
void JpegFrames(const api::Stream& stream)
{
    stream.SetCompression(hxscJPEG);
}

// Works with the LMW stream by its program ID. Tests that need another class, such as the general
// HxStream, create that object themselves.
struct WorkspaceTest : StreamTest {
    WorkspaceTest() : StreamTest(u"HxStreamLib.HxStreamlmw") {}

    // Reads the bytes while the stream object is still alive, so Write must have completed the
    // file by itself. The helper leaves frame.tif in the folder, so a test that expects an empty
    // folder cannot use it or Assemble.
    Bytes TiffOf(const api::Image& image) const
    {
        const auto tiff = api::Stream::Create(u"HxStreamLib.HxStreamtif");
        tiff.Open(PathText(folder / "frame.tif"), hxSTREAM_WRITE);
        tiff.Write(image);
        return ReadWholeFile(folder / "frame.tif");
    }

    /// A file of version 1.0 that holds `grey`, put together by hand and then edited.
    path Assemble(const Edit& edit) const
    {
        return MakeFile("made.lmw", BuildCompoundFile([&](const Storage& root) {
                            root.WriteStream(u"CONTENTS",
                                             ContentsRecord(1, 0, "LMW Version 001.000").Data());
                            root.WriteStream(u"ImageInfo", ShortRecord(7, 5, 1, 8).Data());
                            root.WriteStream(u"ImageTIFF", TiffOf(grey));
                            // Runs last, so that a record written by the edit under one of the
                            // names above takes the place of the default. Several tests swap
                            // CONTENTS or ImageInfo this way.
                            edit(root);
                        }));
    }

    // Size and depth must agree with the ImageInfo record in Assemble, or files meant to be intact
    // would be refused. GoogleTest builds a new fixture object for each test, so a test may colour
    // this image without touching the next one.
    const api::Image grey = NoiseImage(hxptGray8, 7, 5);
};

// The expected version is the lowest that can hold the image: 1.0 for one frame, 1.1 for a
// sequence, and 2.0 for RGB float, for integer samples of 32 bits and for a side of 65536, one
// more than a 16-bit field can state.
TEST_F(WorkspaceTest, EveryTypeComesBackFromTheOldestVersionThatHoldsIt)
{
    const struct {
        hxPixelTypeCode type;
        int width;
        int frames;
        std::string_view version;
        /// Of a pixel in versions 1.x, of a sample in 2.0.
        std::uint32_t bits;
        std::uint32_t channels;
    } cases[] = {
        {hxptGray8, 9, 1, "001.000", 8, 1},      {hxptPalette, 9, 2, "001.001", 8, 1},
        {hxptRGB8, 9, 1, "001.000", 24, 3},      {hxptGray12, 9, 2, "001.001", 12, 1},
        {hxptGrayFloat, 9, 1, "001.000", 32, 1}, {hxptGray16, 9, 3, "001.001", 16, 1},
        {hxptRGB12, 9, 1, "001.000", 36, 3},     {hxptRGB16, 9, 1, "001.000", 48, 3},
        {hxptRGBFloat, 9, 2, "002.000", 32, 3},  {hxptGray32, 9, 1, "002.000", 32, 1},
        {hxptRGB32, 9, 1, "002.000", 32, 3},     {hxptGray8, 65536, 1, "002.000", 8, 1},
    };
    for (const auto& [type, width, frames, version, bits, channels] : cases) {
        SCOPED_TRACE(type);
        const api::Image image = NoiseImage(type, width, 2, frames);
        const path file = Write("a.lmw", image);
        const Storage root = Storage::Open(file);
        const Bytes contents = root.ReadStream(u"CONTENTS");
        // The frame count adds four bytes, 38 + 4 = 42. It depends on the number of frames and not
        // on the version, so the RGB float sequence of version 2.0 has it too.
        EXPECT_EQ(contents.size(), frames > 1 ? 42u : 38u);
        // The text begins at offset 6 and "LMW Version " takes 12 characters, so the digits start
        // at 18.
        EXPECT_EQ(AsText(contents).substr(18, 7), version);
        const Bytes info = root.ReadStream(u"ImageInfo");
        ByteReader record(info);
        if (version.starts_with("001")) {
            // Skips width and height, two bytes each.
            EXPECT_EQ(record.Seek(4).U16(), type);
            EXPECT_EQ(record.U16(), bits);
        } else {
            EXPECT_EQ(record.U32(), std::uint32_t(width));
            EXPECT_EQ(record.Seek(12).U32(), bits);
            EXPECT_EQ(record.Seek(20).U32(), channels);
        }
        // FrameInfo belongs to version 1.1 alone; the 2.0 sequence in the table goes without it.
        EXPECT_EQ(bool(root.TryOpenStream(u"FrameInfo")), version == "001.001");
        EXPECT_TRUE(SameImage(Read(file), image));
    }
}

/// The values that raised signed samples stand for, or the samples of an image without signed ones.
std::vector<double> SignedValues(const api::Image& image)
{
    // A signed value of n bits is stored with 2^(n-1) added. At 8 bits that is 128, so a stored 0
    // stands for -128 and a stored 128 for 0. Without signed bits nothing is taken off.
    const int bits = HXU::RaisedSignedBits(image.IntensityCalibration(), 32);
    std::vector<double> values = Samples(image);
    for (double& value : values)
        value -= bits > 0 ? std::ldexp(1, bits - 1) : 0;
    return values;
}

TEST_F(WorkspaceTest, SignedSamplesKeepTheirValues)
{
    // Of depths that signed TIFF files take, and of 12 bits stored in words, as of a CT slice.
    const struct {
        hxPixelTypeCode type;
        int bits;
    } kCases[] = {{hxptGray8, 8}, {hxptGray16, 16}, {hxptGray32, 32}, {hxptGray16, 12}};
    for (const auto& [type, bits] : kCases) {
        SCOPED_TRACE(bits);
        std::mt19937 random;
        const api::Image image = PaintImage(type, 9, 2, 2, [&](const SamplePlace&) {
            // Scales a 32-bit random number down to the wanted depth. At 12 bits the factor is
            // 2^-20, which gives whole numbers from 0 to 4095. The generator has its default seed,
            // so runs repeat.
            return std::floor(std::ldexp(double(random()), bits - 32));
        });
        const auto calibration = Create<api::IntensityCalib>(u"HxIntensityCalib");
        HXU::SetRaisedSignedPoints(calibration, bits);
        image.SetIntensityCalibration(calibration);
        const api::Image read = Read(Write("a.lmw", image));
        // Compares the values after the offset is taken off, not the raw samples, so a reader may
        // raise them by another amount as long as its calibration says so.
        EXPECT_EQ(SignedValues(read), SignedValues(image));
    }
}

// Several values do not fit their records, which pins down how they are cut: black 10.9 is stored
// as 10, 12.5 frames per second as 12, and 2000 characters of description as 1022. The µ of the
// title becomes the single byte 0xB5, which gives a length of 4.
TEST_F(WorkspaceTest, WritesTheRecordsOfASequence)
{
    const api::Image image = NoiseImage(hxptGray16, 7, 5, 3);
    PutProperty(image.Raw(), u"FramesPerSecond", 12.5);
    image.SetDotsPerInchX(300);
    image.SetDotsPerInchY(150);
    image.SetTitle(u"5 µm");
    image.SetDescription(std::u16string(2000, u'x'));
    image.DisplayRange().SetBlack(10.9);
    image.DisplayRange().SetWhite(4000);
    image.DisplayRange().SetContrast(100);
    image.DisplayRange().SetGamma(20);
    const Storage root = Storage::Open(Write("a.lmw", image));

    EXPECT_THAT(NamesIn(root),
                UnorderedElementsAre(u"CONTENTS", u"ImageInfo", u"FrameInfo", u"ImageResponse",
                                     u"ImageDisplayRange", u"ImageFloatRange", u"FrameRate",
                                     u"ImageFrame0000000000", u"ImageFrame0000000001",
                                     u"ImageFrame0000000002"));
    const std::pair<const char16_t*, Bytes> records[] = {
        {u"CONTENTS", ContentsRecord(1, 1, "LMW Version 001.001").I32(3).Release()},
        {u"ImageInfo", ShortRecord(7, 5, 6, 16)
                           .U32(4)
                           .Text("5 \xB5m")
                           .U32(0)
                           .U32(1022)
                           .Text(std::string(1022, 'x'))
                           .Release()},
        {u"FrameInfo", ByteWriter().U16(7).U16(5).U16(6).Zeros(10).Release()},
        {u"ImageDisplayRange", ByteWriter().U16(10).U16(4000).Zeros(6).U16(255).Release()},
        {u"ImageFloatRange", ByteWriter().F64(0).F64(65535).Release()},
        {u"FrameRate", ByteWriter().I32(12).Release()},
    };
    for (const auto& [name, expected] : records)
        EXPECT_EQ(root.ReadStream(name), expected);

    const Bytes response = root.ReadStream(u"ImageResponse");
    ASSERT_EQ(response.size(), 874u);
    ByteReader in(response);
    // Brightness was left alone and is 50. The contrast of 100 set above is stored as 90, and the
    // gamma of 20 as step 40.
    EXPECT_EQ(in.U16(), 50);
    EXPECT_EQ(in.U16(), 90);
    EXPECT_EQ(in.U16(), 40);
    // Sixteen words and seventeen 32-bit numbers make 32 + 68 = 100 bytes, offsets 6 to 105. The
    // 256 curve entries of two bytes follow from 106 and the 256 bytes of the lookup table from
    // 618, which ends the record at 874.
    ByteWriter fixed;
    for (const int word : {0, 0, 255, 255, 0, 0, 63, 63, 127, 127, 191, 191, 255, 255, 0, 0})
        fixed.U16(word);
    for (const int number :
         {0, 31, 31, 63, 63, 95, 95, 127, 127, 159, 159, 191, 191, 223, 223, 255, 255})
        fixed.U32(number);
    EXPECT_THAT(in.Take(100), testing::ElementsAreArray(fixed.Data()));
    const api::DisplayRange shown = image.DisplayChannels().Item(0);
    // A curve entry holds the signed difference from the straight line, so entry 200 is the
    // curve's value there minus 200.
    EXPECT_EQ(in.Seek(106 + 2 * 200).I16(), HXU::ToVector<SHORT>(shown.ResponseCurve())[200] - 200);
    EXPECT_THAT(HXU::ToVector<BYTE>(shown.LookupTable()),
                testing::ElementsAreArray(in.Seek(618).Take(256)));
}

// A single frame gets no ImageFrame storage: its JPEG data and its colours lie next to CONTENTS,
// and the reader has to find both there.
TEST_F(WorkspaceTest, TheOnlyFrameOfAnOldFileLiesAtTheRoot)
{
    grey.Frame(0).SetPseudoColor(RampTo(0xFF));
    const path file = Write("a.lmw", grey, JpegFrames);
    const Storage root = Storage::Open(file);
    EXPECT_THAT(NamesIn(root), UnorderedElementsAre(u"CONTENTS", u"ImageInfo", u"ImageResponse",
                                                    u"ImageJPEG", u"FrameHxPseudoColor"));
    const Bytes response = root.ReadStream(u"ImageResponse");
    // An untouched gamma is stored as step 20.
    EXPECT_EQ(ByteReader(response).Seek(4).U16(), 20);

    const api::Image read = Read(file);
    EXPECT_EQ(read.FrameCount(), 1);
    EXPECT_EQ(read.TypeCode(), hxptGray8);
    // JPEG changes samples a little, so SameImage gets an 8 here; frames stored without loss are
    // compared without it.
    EXPECT_TRUE(SameImage(read, grey, 8));
    EXPECT_EQ(read.Frame(0).PseudoColor().EndColor(), 0xFF);
}

TEST_F(WorkspaceTest, TheDisplayStateSurvives)
{
    const api::Image image = NoiseImage(hxptRGBFloat, 4, 3, 2);
    PutProperty(image.Raw(), u"FramesPerSecond", 25.0);
    image.SetTitle(u"title");
    image.SetArtist(u"artist");
    image.SetDescription(u"description");
    // Both limits have fractions that binary floating point holds exactly, so the comparisons
    // below can ask for equality.
    image.SetRangeMinimum(-1500.5);
    image.SetRangeMaximum(2000.25);
    image.DisplayRange().SetBlack(20);
    image.DisplayRange().SetWhite(700);
    image.DisplayChannels().Item(1).SetBrightness(70);
    image.DisplayChannels().Item(2).SetContrast(100);
    image.DisplayChannels().Item(2).SetGamma(2.0);

    const api::Image read = Read(Write("a.lmw", image), KeepDisplayRange);
    EXPECT_EQ(GetProperty(read.Raw(), u"FramesPerSecond").As<double>(), 25);
    EXPECT_EQ(read.Title() + read.Artist() + read.Description(), u"titleartistdescription");
    EXPECT_EQ(read.RangeMinimum(), -1500.5);
    EXPECT_EQ(read.RangeMaximum(), 2000.25);
    EXPECT_EQ(read.DisplayRange().Black(), 20);
    EXPECT_EQ(read.DisplayRange().White(), 700);
    const api::DisplayChannels channels = read.DisplayChannels();
    // Channel 0 was not changed and has to come back so, which shows that the settings of channels
    // 1 and 2 do not spill over.
    EXPECT_EQ(channels.Item(0).Contrast(), 50);
    EXPECT_EQ(channels.Item(0).Gamma(), 1);
    EXPECT_EQ(channels.Item(1).Brightness(), 70);
    EXPECT_EQ(channels.Item(2).Contrast(), 100);
    // Gamma passes through a numbered step on its way to the file, so the 2.0 set above comes back
    // as the value of its step.
    EXPECT_EQ(channels.Item(2).Gamma(), 2.1895);
}

TEST_F(WorkspaceTest, PalettesAndPseudoColorsSurvive)
{
    const api::PixelType type = MakePixelType(hxpsUnsigned, hxpcPalette, 8, 1);
    type.SetPalette(HXU::MakeArray<LONG>({0x0000FF, 0x123456}));
    const path indexed = Write("p.lmw", NoiseImage(type, 4, 3));
    // An indexed image takes its colours from the palette of its pixel type, and its file has no
    // response record.
    EXPECT_FALSE(Storage::Open(indexed).TryOpenStream(u"ImageResponse"));
    EXPECT_TRUE(SameValue(Read(indexed).PixelType().Palette(), type.Palette()));

    grey.SetPseudoColor(RampTo(0x4080FF));
    EXPECT_TRUE(SameValue(Read(Write("i.lmw", grey)).PseudoColor().ColorTable(),
                          grey.PseudoColor().ColorTable()));

    // Unlike a TIFF file, a JPEG file has no place for the colours of its frame.
    const api::Image image = NoiseImage(hxptGray8, 4, 3, 4);
    image.Frame(0).SetPseudoColor(RampTo(0xFF));
    image.Frame(1).SetPseudoColor(RampTo(0xFF));
    image.Frame(3).SetPseudoColor(RampTo(0xFF00));
    const api::Image read = Read(Write("f.lmw", image, JpegFrames));
    EXPECT_EQ(read.Frame(0).PseudoColor().EndColor(), 0xFF);
    // Frames 0 and 1 were given separate objects with the same colours, and these compare equal
    // after reading. Frame 2 lies between coloured frames and must stay bare, so a reader may not
    // carry colours on from the frame before.
    EXPECT_TRUE(read.Frame(1).PseudoColor() == read.Frame(0).PseudoColor());
    EXPECT_FALSE(read.Frame(2).PseudoColor());
    EXPECT_EQ(read.Frame(3).PseudoColor().EndColor(), 0xFF00);
}

TEST_F(WorkspaceTest, JpegFramesAreReadWhateverCompressionIsSet)
{
    // The samples reach 60 * 2 + 2 * 15 = 150, which fits 8 bits, and they rise evenly across a
    // row, so JPEG alters them little.
    const api::Image image =
        PaintImage(hxptGray8, 16, 8, 3, [](const auto& at) { return 60 * at.frame + 2 * at.x; });
    image.DisplayRange().SetWhite(100);
    const path file = Write("a.lmw", image, JpegFrames);
    EXPECT_THAT(NamesIn(Storage::Open(file).OpenStorage(u"ImageFrame0000000002")),
                UnorderedElementsAre(u"ImageJPEG"));
    // A changed white on 8-bit grey leaves no ImageDisplayRange, unlike on the 16-bit sequence of
    // WritesTheRecordsOfASequence.
    EXPECT_FALSE(Storage::Open(file).TryOpenStream(u"ImageDisplayRange"));

    const api::Stream stream = Open(file);
    // The setting contradicts the file and must give way: after Read the stream reports JPEG. The
    // last check turns this round, with JPEG set for a file whose frame is not JPEG.
    stream.SetCompression(hxscLZW);
    EXPECT_TRUE(SameImage(stream.Read(), image, 8));
    EXPECT_EQ(stream.Compression(), hxscJPEG);
    EXPECT_TRUE(SameImage(Read(Write("b.lmw", grey), JpegFrames), grey));
}

TEST_F(WorkspaceTest, ReadsAndWritesChosenFrames)
{
    const api::Image image = NoiseImage(hxptRGB8, 24, 18, 4);
    const path file = Write("a.lmw", image);
    ExpectPartialReadsAgree(file);
    api::Image chosen;
    // The arrays are paired by position, places in the result first and frames of the file second:
    // frame 1 goes to place 1 and frame 3 to place 0.
    Open(file).ReadFrames(HXU::MakeArray<LONG>({1, 0}), HXU::MakeArray<LONG>({1, 3}), hxlfNoFlags,
                          chosen);
    EXPECT_EQ(Samples(chosen, 0), Samples(image, 3));
    EXPECT_EQ(Samples(chosen, 1), Samples(image, 1));

    image.SetFrameSelection(HXU::MakeArray<LONG>({2, 3}));
    // Saves through the general stream class, so the selection has to hold there as well. With
    // frames 2 and 3 selected the new file has two frames, and its frame 0 is frame 2 of the
    // image.
    const auto dispatcher = api::Stream::Create(u"HxStreamLib.HxStream");
    dispatcher.SetFlags(hxsfIsSaveAs);
    dispatcher.Open(PathText(folder / "b.lmw"), hxSTREAM_WRITE);
    dispatcher.Write(image);
    dispatcher.Open(PathText(folder / "b.lmw"));
    const api::Image saved = dispatcher.Read();
    EXPECT_EQ(saved.FrameCount(), 2);
    EXPECT_EQ(Samples(saved, 0), Samples(image, 2));
}

TEST_F(WorkspaceTest, AWriteThatFailsLeavesNoFile)
{
    const api::PixelType doubles = MakePixelType(hxpsFloat, hxpcGray, 64, 1);
    EXPECT_REPORTED(stream::kNotSupported, Write("a.lmw", NewImage(doubles, 2, 2)));
    EXPECT_REPORTED(stream::kNotSupported, Write("a.lmw", NewImage(hxptPalette, 2, 2), JpegFrames));
    EXPECT_REPORTED(stream::kInvalidDestination, Open(folder / "absent/a.lmw", hxSTREAM_WRITE));
    // Has to live until the end of the test, because the later write over an existing file must be
    // aborted by it too.
    const ProgressRecorder cancel([](const auto& report) { return report.fraction > 0.4; });
    EXPECT_ERROR(E_ABORT, Write("a.lmw", NewImage(hxptGray8, 2, 2, 4)));
    // Must stand before MakeFile puts a file into the folder. It covers the refused writes and the
    // aborted one, so neither a target nor a temporary file may remain.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    const path earlier = MakeFile("a.lmw", Bytes{1, 2, 3});
    EXPECT_ERROR(E_ABORT, Write("a.lmw", NewImage(hxptGray8, 2, 2, 4)));
    // Opening for writing and closing without a Write must not empty the earlier file either.
    Open(earlier, hxSTREAM_WRITE).Close();
    EXPECT_EQ(ReadWholeFile(earlier), (Bytes{1, 2, 3}));
}

TEST_F(WorkspaceTest, KeepsTags)
{
    const Variant numbers = HXU::MakeArray<SHORT>({3, -4, 5});
    EXPECT_ERROR(E_INVALIDARG, NewStream().AddTag(hxttdtSTRING, 1));
    EXPECT_TRUE(NewStream().TagValue(1).IsEmpty());
    const path file = Write("a.lmw", grey, [&](const api::Stream& stream) {
        // The second value replaces the first, and negative tag numbers are valid. The single
        // number 2.5 comes back as an array of one element. Removing tag 4, which was not set,
        // passes without an error, while an array of strings is refused.
        stream.SetTagValue(1, u"replaced later");
        stream.SetTagValue(1, u"abc");
        stream.SetTagValue(-2'000'000'000, numbers);
        stream.SetTagValue(3, 2.5);
        EXPECT_TRUE(SameValue(stream.TagValue(3), HXU::MakeArray({2.5})));
        stream.RemoveTag(3);
        stream.RemoveTag(4);
        EXPECT_REPORTED(stream::kInvalidTag, stream.SetTagValue(5, Variant(SafeArray(VT_BSTR, 2))));
    });
    // The name carries the frame and the tag in eight digits each. The count for "abc" is 4, one
    // more than its letters.
    EXPECT_EQ(Storage::Open(file).ReadStream(u"Frame00000000Tag00000001Info"),
              ByteWriter().U32(VT_BSTR).U32(4).Data());

    const api::Stream stream = Open(file);
    EXPECT_EQ(stream.TagValue(1).As<std::u16string>(), u"abc");
    EXPECT_TRUE(SameValue(stream.TagValue(-2'000'000'000), numbers));
    EXPECT_TRUE(stream.TagValue(3).IsEmpty());
    EXPECT_REPORTED(stream::kInvalidTag, stream.SetTagValue(1, u"read-only"));
}

TEST_F(WorkspaceTest, ThoseWhoHearOfAFrameCanTagIt)
{
    const api::Image image = NoiseImage(hxptGray8, 2, 2, 2);
    LONG announced = 0;
    const api::ObjMgrItem item = engine.ItemOf(image);
    const LONGLONG cookie = item.Advise(MakeSink([&](LONG code, const VARIANT& data) {
        // Stores the running count as tag 7 through the stream that the event hands over. With two
        // frames the second one gets 2, which SetStartFrame(1) then brings into view. The sink is
        // removed before the tags are read, so the count stays at what the write produced.
        if (code == 4160)
            api::Stream::Query(data).SetTagValue(7, ++announced);
    }));
    const api::Stream stream = Open(Write("a.lmw", image));
    item.Unadvise(cookie);
    stream.SetStartFrame(1);
    EXPECT_TRUE(SameValue(stream.TagValue(7), HXU::MakeArray<LONG>({2})));
}

// The content has 8 bytes. Three VT_I4 would need 12, ~0u characters go far past the end and
// overflow a 32-bit size in bytes, and VT_DISPATCH is an interface pointer, which has no meaning
// in a file. Opening still succeeds; the error comes when the tag is asked for.
TEST_F(WorkspaceTest, DistrustsStoredTags)
{
    for (const auto& [type, count] : {std::pair{VT_I4, 3u}, {VT_BSTR, ~0u}, {VT_DISPATCH, 1u}}) {
        const path file = Assemble([&, type = type, count = count](const Storage& root) {
            root.WriteStream(u"Frame00000000Tag00000001Info",
                             ByteWriter().U32(type).U32(count).Data());
            root.WriteStream(u"Frame00000000Tag00000001Content", Bytes(8, 1));
        });
        EXPECT_REPORTED(stream::kInvalidTag, Open(file).TagValue(1));
    }
}

TEST_F(WorkspaceTest, ReadsFilesOfOtherWriters)
{
    const api::Image old = Read(Assemble([](const Storage& root) {
        // Type code 77 is accepted and the image reads as 8-bit grey. The title is 5000 zero bytes
        // and comes back empty, the artist is "me", and the description claims 9 characters but
        // has 3, so it is dropped. That leaves "me" as the joined text.
        ByteWriter info = ShortRecord(7, 5, 77, 8);
        info.U32(5000).Zeros(5000).U32(2).Text("me").U32(9).Text("cut");
        root.WriteStream(u"ImageInfo", info.Data());
        // Step 41 lies beyond the 40 that a gamma of 20 is stored as, and reads as gamma 1. Step
        // 0, used further down, gives 0.103.
        root.WriteStream(u"ImageResponse", ResponseRecord(60, 45, 41).Data());
        // Neither these four bytes nor the foreign storage supplies colours. They come from
        // ImagePseudoColor, three planes of 256 bytes, of which the first fills the low byte: 9,
        // 0, 0 reads as 0x000009.
        root.WriteStream(u"ImageHxPseudoColor", Bytes{1, 0, 0, 0});
        root.CreateStorage(u"FrameHxPseudoColor").WriteStream(u"Foreign", Bytes(9));
        root.WriteStream(u"ImagePseudoColor", ByteWriter().Append(Bytes(256, 9)).Zeros(512).Data());
    }));
    EXPECT_TRUE(SameImage(old, grey));
    EXPECT_EQ(old.DotsPerInchY(), 150);
    EXPECT_EQ(old.Title() + old.Artist() + old.Description(), u"me");
    EXPECT_EQ(old.DisplayRange().Brightness(), 60);
    EXPECT_EQ(old.DisplayRange().Gamma(), 1);
    EXPECT_EQ(old.PseudoColor().EndColor(), 0x000009);

    const api::Image extended = Read(Assemble([&](const Storage& root) {
        root.WriteStream(u"CONTENTS", ContentsRecord(2, 0, "LMW Version 002.000").Data());
        root.WriteStream(u"ImageInfo", ExtendedRecord(7, 5, 8, 1, 1).U32(1).Text("a").Data());
        // Where both records exist this one wins, so the title is "b".
        root.WriteStream(u"ImageInfoEx", ExtendedRecord(7, 5, 8, 1, 1).U32(1).Text("b").Data());
        root.WriteStream(u"ImageResponse", ResponseRecord(50, 45, 0).Data());
        // The upper limit of 200 is taken over, but the lower one of 30 reads back as 0.
        root.WriteStream(u"ImageFloatRange", ByteWriter().F64(30).F64(200).Data());
        root.CreateStorage(u"ImageFrame0000000000").WriteStream(u"ImageTIFF", TiffOf(grey));
    }));
    EXPECT_EQ(extended.Title(), u"b");
    EXPECT_EQ(extended.DisplayRange().Gamma(), 0.103);
    EXPECT_EQ(extended.RangeMinimum(), 0);
    EXPECT_EQ(extended.RangeMaximum(), 200);
}

TEST_F(WorkspaceTest, RefusesDamagedFiles)
{
    const Bytes first = ContentsRecord(1, 0, "LMW Version 001.000").Release();
    const Bytes extended = ContentsRecord(2, 0, "LMW Version 002.000").Release();
    const Bytes info = ShortRecord(7, 5, 1, 8).Release();
    const auto sequenceOf = [](LONG frames) {
        return ContentsRecord(1, 1, "LMW Version 001.001").I32(frames).Release();
    };
    // The code tells which stage refused the file: STG_E_READFAULT for CONTENTS, E_FAIL or
    // E_INVALIDARG for ImageInfo, and kReadFailed for the frames. The short record is one byte
    // below the 16 it needs. Absent frames fail because Assemble puts one frame at the root and no
    // ImageFrame storages. The last two rows claim 9000 rows for a frame of 5, and 16 bits for a
    // frame of 8.
    const struct {
        const char* fault;
        Bytes contents;
        Bytes info;
        HRESULT code;
    } cases[] = {
        {"foreign text", ContentsRecord(1, 0, "Other").Release(), info, STG_E_READFAULT},
        {"version", ContentsRecord(3, 0, "LMW Version 003.000").Release(), info, STG_E_READFAULT},
        {"no frames", sequenceOf(0), info, STG_E_READFAULT},
        {"too many frames", sequenceOf(1 << 30), info, STG_E_READFAULT},
        {"absent frames", sequenceOf(2), info, stream::kReadFailed},
        {"type code", first, ShortRecord(7, 5, 7, 8).Release(), E_FAIL},
        {"short record", first, Bytes(15, 1), E_FAIL},
        {"depth", extended, ExtendedRecord(7, 5, 24, 1, 1).Release(), E_FAIL},
        {"blue first", extended, ExtendedRecord(7, 5, 8, 5, 3).Release(), E_INVALIDARG},
        {"larger than frame", first, ShortRecord(7, 9000, 1, 8).Release(), stream::kReadFailed},
        {"deeper than frame", first, ShortRecord(7, 5, 6, 16).Release(), stream::kReadFailed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fault);
        const path file = Assemble([&](const Storage& root) {
            root.WriteStream(u"CONTENTS", test.contents);
            root.WriteStream(u"ImageInfo", test.info);
        });
        EXPECT_REPORTED(test.code, Read(file));
    }
    EXPECT_REPORTED(stream::kReadFailed, Read(Assemble([](const Storage& root) {
                        root.WriteStream(u"ImageTIFF", Bytes(40, 7));
                    })));
}

TEST_F(WorkspaceTest, SurvivesDamagedFiles)
{
    // A title, a second frame and colours on one frame add text of variable length, a frame count
    // and per-frame records to the sample.
    const api::Image tinted = NoiseImage(hxptGray16, 3, 2, 2);
    tinted.SetTitle(u"Title");
    tinted.Frame(1).SetPseudoColor(RampTo(0xFF));
    ReadDamagedCopies({Write("a.lmw", tinted), Write("a.lmw", NoiseImage(hxptRGB16, 2, 2)),
                       Write("a.lmw", grey, JpegFrames), Assemble([](const Storage& root) {
                           root.WriteStream(u"ImageResponse", ResponseRecord(60, 40, 10).Data());
                       })});
}

} // namespace
} // namespace hx::test
