/*
 * Reads and writes JPEG 2000 images and compares them with values worked out by hand, with
 * generated images or with samples. For a handmade file, CodeStream has OpenJPEG encode the
 * components of a Jp2 into a.j2k, and FileOf wraps the bytes in JP2 boxes as a.jp2, whose path
 * then goes to Read or Open. The a.j2k stays in the test's folder, where the test of refusals
 * opens it as a file of its own.
 */
#include "interfaces/HxStreamLib/jpeg2000.h"
#include "platform/base/byte_writer.h"
#include "platform/jpeg2000/decoder.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>
#include <openjpeg.h>

namespace hx::test {
namespace {

using namespace std::literals;
using stream::kInvalidSource;
using stream::kReadFailed;

struct Component {
    std::vector<int> samples;
    unsigned bits = 8;
    unsigned dx = 1;
    unsigned dy = 1;
    bool isSigned = false;
};

enum Space : std::uint32_t { kCmyk = 12, kSrgb = 16, kGrey = 17, kSycc = 18 };

struct Jp2 {
    Space space;
    unsigned width;
    unsigned height;
    std::vector<Component> components;
    /// Entry i has the values i + 1, i + 2 and so on.
    int paletteEntries = 0;
};

// The length counts itself and the type, eight bytes in all: 14 bytes of content make a box of 22.
Bytes Box(std::string_view type, const ByteWriter& content)
{
    return ByteWriter(ByteOrder::Big)
        .U32(8 + content.Size())
        .Text(type)
        .Append(content.Data())
        .Data();
}

// Runs over the expected samples: at() throws if the actual image has fewer, but surplus ones go
// unnoticed. An expected image without samples gives 0 / 0.
double MeanError(const api::Image& actual, const api::Image& expected)
{
    const std::vector<double> a = Samples(actual), b = Samples(expected);
    double sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i)
        sum += std::abs(a.at(i) - b[i]);
    return sum / b.size();
}

struct Jpeg2000Test : StreamTest {
    Jpeg2000Test() : StreamTest(u"HxStreamLib.HxStreamJP2") {}

    /// Written by OpenJPEG itself, without loss.
    Bytes CodeStream(const Jp2& jp2) const
    {
        std::vector<opj_image_cmptparm_t> layouts;
        for (const Component& c : jp2.components) {
            opj_image_cmptparm_t& layout = layouts.emplace_back();
            layout.dx = c.dx;
            layout.dy = c.dy;
            // Rounds up, so that the last pixel of an odd side has a sample: 3 pixels at dx 2 give
            // (3 + 2 - 1) / 2 = 2.
            layout.w = (jp2.width + c.dx - 1) / c.dx;
            layout.h = (jp2.height + c.dy - 1) / c.dy;
            layout.prec = c.bits;
            layout.sgnd = c.isSigned;
        }
        opj_image_t* image = opj_image_create(layouts.size(), layouts.data(), OPJ_CLRSPC_UNKNOWN);
        image->x1 = jp2.width;
        image->y1 = jp2.height;
        // A list may be shorter than its component, whose other samples stay at the zero that
        // opj_image_create gave them. A longer one would run past the buffer.
        for (std::size_t i = 0; i < layouts.size(); ++i)
            std::ranges::copy(jp2.components[i].samples, image->comps[i].data);

        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        // The default of six resolutions halves the image five times, which is too often for
        // images of a few pixels.
        parameters.numresolution = 1;
        opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
        opj_stream_t* out =
            opj_stream_create_default_file_stream((folder / "a.j2k").c_str(), false);
        EXPECT_TRUE(opj_setup_encoder(codec, &parameters, image) &&
                    opj_start_compress(codec, image, out) && opj_encode(codec, out) &&
                    opj_end_compress(codec, out));
        // This closes the file, so it has to come before the file is read back; until then the
        // last bytes may still be buffered.
        opj_stream_destroy(out);
        opj_destroy_codec(codec);
        opj_image_destroy(image);
        return ReadWholeFile(folder / "a.j2k");
    }

    std::filesystem::path FileOf(const Jp2& jp2) const
    {
        const auto content = [] { return ByteWriter(ByteOrder::Big); };
        ByteWriter header;
        // Every file claims one component of 8 bits here, whatever the code stream holds, so the
        // cases depend on the reader taking count and depth from the code stream.
        header.Append(Box("ihdr", content().U32(jp2.height).U32(jp2.width).U16(1).U32(0x07070000)));
        header.Append(Box("colr", content().U8(1).U16(0).U32(jp2.space)));
        if (jp2.paletteEntries > 0) {
            const int columns = jp2.space == kGrey ? 1 : 3;
            ByteWriter palette =
                content().U16(jp2.paletteEntries).U8(columns).Append(Bytes(columns, 7));
            // Runs through the columns of an entry before the next entry: with three columns,
            // entry 9 is 10, 11, 12.
            for (int i = 0; i < jp2.paletteEntries * columns; ++i)
                palette.U8(i / columns + i % columns + 1);
            header.Append(Box("pclr", palette));
        }
        // The last box has its length in 64 bits.
        const Bytes codeStream = CodeStream(jp2);
        ByteWriter out = content().Append(Box("jP  ", content().U32(0x0D0A870A)));
        // A length of 1 says that the real one follows the type. It counts the whole header: 4 + 4
        // + 8 = 16 bytes.
        out.Append(Box("jp2h", header)).U32(1).Text("jp2c").U64(16 + codeStream.size());
        return MakeFile("a.jp2", out.Append(codeStream).Data());
    }
};

TEST_F(Jpeg2000Test, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto* variant : {"grey16", "rgb8-lossless", "rgb8-tiled"}) {
        const std::string name = "jpeg2000/"s + variant + ".jp2";
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name));
    }
    ExpectPartialReadsAgree(Sample("jpeg2000/grey16.jp2"));
}

// The chroma components come as b, then r. For Y = 200, b = 0 - 127.5 and r = 255 - 127.5, R is
// 378.8 and is clipped to 255, G is 200 - 91.0 + 43.9 = 152.8, rounded to 153, and B is -25.9,
// clipped to 0. Subsampled chroma is repeated, not interpolated: of four pixels at dx 2, the first
// two share 128 and the others 138.
TEST_F(Jpeg2000Test, ConvertsPalettesChromaAndDepths)
{
    // By hand: R = Y + 1.402 r, G = Y - 0.714 r - 0.344 b and B = Y + 1.772 b, about 127.5.
    const struct {
        Jp2 jp2;
        hxPixelTypeCode type;
        // Channels are interleaved. Signed samples are shifted to start at zero, so -128 and 5
        // become 0 and 133, while samples of 4 bits keep their values. Indexes 0 and 9 into a
        // palette give 1, 2, 3 and 10, 11, 12; a grey palette has its one column repeated in all
        // three channels.
        std::vector<double> samples;
    } kCases[] = {
        {{kGrey, 2, 1, {{{1, 4095}, 12}, {{9, 9}, 12}}}, hxptGray12, {1, 4095}},
        {{kGrey, 2, 1, {{{-128, 5}, 8, 1, 1, true}}}, hxptGray8, {0, 133}},
        {{kGrey, 2, 1, {{{0, 15}, 4}}}, hxptNone, {0, 15}},
        {{kSrgb, 1, 1, {{{1}, 16}, {{300}, 16}, {{65535}, 16}}}, hxptRGB16, {1, 300, 65535}},
        {{kSrgb, 2, 1, {{{0, 9}, 4}}, 256}, hxptRGB8, {1, 2, 3, 10, 11, 12}},
        {{kGrey, 1, 1, {{{200}}}, 256}, hxptRGB8, {201, 201, 201}},
        {{kSycc, 2, 1, {{{100, 200}}, {{128, 0}}, {{128, 255}}}},
         hxptRGB8,
         {101, 99, 101, 255, 153, 0}},
        {{kSycc, 4, 1, {{{10, 20, 30, 40}}, {{128, 138}, 8, 2}, {{128, 128}, 8, 2}}},
         hxptRGB8,
         {11, 9, 11, 21, 19, 21, 31, 26, 49, 41, 36, 59}},
        {{kSycc, 2, 4, {{std::vector(8, 50)}, {{128, 138}, 8, 2, 2}, {{128, 128}, 8, 2, 2}}},
         hxptRGB8,
         {51, 49, 51, 51, 49, 51, 51, 49, 51, 51, 49, 51, //
          51, 46, 69, 51, 46, 69, 51, 46, 69, 51, 46, 69}},
        // Of an odd side, chroma sampled every second pixel has the last one's sample to itself.
        {{kSycc, 3, 1, {{{10, 20, 30}}, {{128, 138}, 8, 2}, {{128, 128}, 8, 2}}},
         hxptRGB8,
         {11, 9, 11, 21, 19, 21, 31, 26, 49}},
        {{kSycc, 1, 3, {{{10, 20, 30}}, {{128, 138}, 8, 2, 2}, {{128, 128}, 8, 2, 2}}},
         hxptRGB8,
         {11, 9, 11, 21, 19, 21, 31, 26, 49}},
    };
    for (const auto& test : kCases) {
        const api::Image image = Read(FileOf(test.jp2));
        EXPECT_EQ(image.TypeCode(), test.type) << &test - kCases;
        EXPECT_EQ(Samples(image), test.samples) << &test - kCases;
    }
}

// The pixels hold shifted values, at 8 bits 0 and 133, so the calibration has to take the shift
// back exactly: the doubles are compared without tolerance.
TEST_F(Jpeg2000Test, SignedSamplesAreCalibratedToTheirValues)
{
    for (const unsigned bits : {8u, 12u}) {
        const api::Image image = Read(FileOf({kGrey, 2, 1, {{{-128, 5}, bits, 1, 1, true}}}));
        const api::IntensityCalib calibration = image.IntensityCalibration();
        ASSERT_TRUE(calibration) << bits;
        std::vector<double> values;
        for (const double raw : Samples(image))
            values.push_back(calibration.ConvertValues(Variant(raw)).As<double>());
        EXPECT_EQ(values, (std::vector<double>{-128, 5})) << bits;
    }
}

TEST_F(Jpeg2000Test, RefusesWhatItCannotRead)
{
    const Component full{{0}}, deep{{0}, 12}, narrow{{0}, 8, 2}, low{{0}, 8, 1, 2};
    // In order: CMYK; two components for RGB; unequal depths; subsampled RGB; chroma halved in
    // height but not in width; chroma of 12 bits; 17 bits; a palette of 255 entries, one short of
    // what 8-bit indexes can reach; and indexes of 12 bits.
    const Jp2 kFiles[] = {
        {kCmyk, 2, 2, {full, full, full, full}},
        {kSrgb, 2, 2, {full, full}},
        {kSrgb, 2, 2, {full, full, deep}},
        {kSrgb, 2, 2, {full, narrow, narrow}},
        {kSycc, 2, 2, {full, low, low}},
        {kSycc, 2, 2, {deep, deep, deep}},
        {kGrey, 2, 2, {{{0}, 17}}},
        {kSrgb, 2, 2, {full}, 255},
        {kSrgb, 2, 2, {deep}, 256},
    };
    for (const Jp2& jp2 : kFiles)
        EXPECT_REPORTED(kInvalidSource, Open(FileOf(jp2))) << &jp2 - kFiles;
    // The code stream of the last case above, which is no JP2 file without its boxes.
    EXPECT_REPORTED(kInvalidSource, Open(folder / "a.j2k"));

    Bytes bytes = ReadWholeFile(Write("a.jp2", NoiseImage(hxptGray8, 40, 40)));
    EXPECT_REPORTED(kInvalidSource, Open(folder / "a.jp2", hxSTREAM_READ_WRITE));
    // Half the file still has its headers but lacks coded pixels, hence a failed read and not an
    // invalid source.
    bytes.resize(bytes.size() / 2);
    EXPECT_REPORTED(kReadFailed, Read(MakeFile("short.jp2", bytes)));
}

TEST_F(Jpeg2000Test, DecodesBareCodeStreamsForOtherFormats)
{
    SKIP_WITHOUT_SAMPLES();
    const auto decode = [](const Bytes& codeStream) {
        // A bare code stream has no colour box, so the caller has to name the colour space.
        jpeg2000::Decoder decoder(codeStream, jpeg2000::ColorSpace::Grey);
        const jpeg2000::ImageFormat& format = decoder.Format();
        Bytes pixels, row(format.RowBytes());
        for (int y = 0; y < format.height; ++y) {
            decoder.ReadRow(y, row);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
        return pixels;
    };
    EXPECT_EQ(Sha256(decode(ReadWholeFile(Sample("jpeg2000/codestream.j2k")))),
              FactsOf("jpeg2000/codestream.j2k").pixelSha256);
    EXPECT_THROW(decode(ReadWholeFile(Sample("broken/jpeg2000-fuzzed.j2k"))), Error);
}

TEST_F(Jpeg2000Test, WritesWithoutLossByDefault)
{
    for (const hxPixelTypeCode type : {hxptGray8, hxptGray12, hxptGray16, hxptRGB8}) {
        for (const int side : {1, 3, 70}) {
            const api::Image image = NoiseImage(type, side + 1, side);
            EXPECT_TRUE(SameImage(Read(Write("a.jp2", image)), image)) << type << ", " << side;
        }
    }
    const Bytes file = ReadWholeFile(folder / "a.jp2");
    // The signature box takes 12 bytes and the length of the next box four, so its type starts at
    // 16, followed by the brand.
    EXPECT_EQ(AsText(file).substr(16, 7), "ftypjp2");
    // Vertical and horizontal resolution, each 100 / 254 x 10^4 = 3937 pixels per metre, or 100
    // dpi. The suffix s keeps the zero bytes, at the first of which a plain literal would end.
    EXPECT_THAT(std::string(AsText(file)), testing::HasSubstr("resc\0\x64\0\xFE\0\x64\0\xFE\4\4"s));
}

TEST_F(Jpeg2000Test, TradesSizeForQuality)
{
    const api::Image image = PaintImage(hxptRGB8, 96, 96, 1, [](const SamplePlace& p) {
        return 128 + 100 * std::sin(p.x * p.y / 300.0 + p.channel);
    });
    const auto writeAt = [&](LONG quality) {
        return Write(std::to_string(quality) + ".jp2", image, [&](auto& s) {
            s.SetCompression(hxscJPEG);
            s.Put(u"CompressionQuality", quality);
        });
    };
    const auto best = writeAt(99), worst = writeAt(1);
    // This call also writes the 50.jp2 that the next line measures, so the two cannot change
    // places.
    EXPECT_LT(file_size(worst), file_size(writeAt(50)));
    EXPECT_LT(file_size(folder / "50.jp2"), file_size(best));
    EXPECT_LT(MeanError(Read(best), image), 0.6);
    EXPECT_GT(MeanError(Read(worst), image), 3);

    const auto next = NewStream().As<api::Jpeg2000Stream>();
    EXPECT_ERROR(E_INVALIDARG, next.SetCompressionQuality(100));
    EXPECT_EQ(next.CompressionQuality(), 50);
}

TEST_F(Jpeg2000Test, RefusesOtherImagesAndLeavesNoFile)
{
    for (const hxPixelTypeCode type : {hxptRGB16, hxptGray32, hxptGrayFloat}) {
        EXPECT_REPORTED(kWriteRefused, Write("a.jp2", NewImage(type, 2, 2)));
        EXPECT_FALSE(exists(folder / "a.jp2"));
    }
}

TEST_F(Jpeg2000Test, CodesALargeImageInTilesOfNearlyEqualSize)
{
    const api::Image image = NoiseImage(hxptGray16, 1100, 1030);
    const Bytes file = ReadWholeFile(Write("a.jp2", image));
    // The tile size of the code stream's SIZ segment: 2 x 2 tiles, none a sliver.
    const std::size_t siz = std::string_view(AsText(file)).find("\xFF\x51"sv);
    ASSERT_NE(siz, std::string_view::npos);
    // After the marker come 20 bytes of length, capabilities, image size and image offset, so the
    // tile width is at 22 and the height at 26. Halving gives 1100 / 2 = 550 and 1030 / 2 = 515,
    // where tiles of 1024, say, would leave strips of 76 and 6 pixels.
    EXPECT_EQ(Load<std::uint32_t>(&file[siz + 22], ByteOrder::Big), 550u);
    EXPECT_EQ(Load<std::uint32_t>(&file[siz + 26], ByteOrder::Big), 515u);
    EXPECT_TRUE(SameImage(Read(folder / "a.jp2"), image));
}

TEST_F(Jpeg2000Test, IsCancelledBetweenTheTilesOfAFrame)
{
    const api::Image image = PaintImage(hxptRGB8, 1100, 1030, 1, [](const SamplePlace& p) {
        return (p.x + 2 * p.y + 50 * p.channel) % 256;
    });
    const auto file = Write("a.jp2", image);
    {
        double cancelledAt = -1;
        const ProgressRecorder progress([&](const auto& report) {
            if (report.event == hxpeStepped)
                cancelledAt = report.fraction;
            // Returning true cancels, here at the first step. Its fraction must be 0, which shows
            // that a read can be stopped while no row is finished yet.
            return report.event == hxpeStepped;
        });
        EXPECT_ERROR(E_ABORT, Read(file));
        EXPECT_EQ(cancelledAt, 0) << "before the first row";
    }
    // Writing reports a step for each of the 1030 rows and then for the tiles it codes. Cancelling
    // at step 1031 stops it before a second tile step, at step 1034 after three more. The exact
    // count also shows that no step follows the cancelled one.
    for (const int tilesCoded : {0, 3}) {
        int rowsReported = 0;
        const ProgressRecorder progress([&](const auto& report) {
            return report.event == hxpeStepped && ++rowsReported > image.Height() + tilesCoded;
        });
        EXPECT_ERROR(E_ABORT, Write("b.jp2", image));
        EXPECT_EQ(rowsReported, image.Height() + tilesCoded + 1) << tilesCoded;
        EXPECT_FALSE(exists(folder / "b.jp2"));
    }
    EXPECT_TRUE(SameImage(Read(file), image));
}

TEST_F(Jpeg2000Test, SurvivesDamagedFiles)
{
    // For an image of 2 x 4 pixels this is one column of two samples, each covering 2 x 2 pixels.
    const Component chroma{{128, 138}, 8, 2, 2};
    ReadDamagedCopies({
        Write("a.jp2", NoiseImage(hxptRGB8, 9, 8)),
        FileOf({kGrey, 2, 1, {{{-128, 5}, 12, 1, 1, true}}}),
        FileOf({kSrgb, 2, 1, {{{0, 9}, 4}}, 256}),
        FileOf({kSycc, 2, 4, {{std::vector(8, 50)}, chroma, chroma}}),
    });
}

} // namespace
} // namespace hx::test
