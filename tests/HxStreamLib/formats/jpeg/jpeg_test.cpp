/*
 * Checks the JPEG stream in both directions: decoding, refusal of damaged input, encoding, and
 * settings that outlast a stream. The pictures are samples, the fixture's marked file, painted
 * patterns or files assembled byte by byte. Refusals are told apart by their code: kInvalidSource
 * when a file cannot be opened, kReadFailed when its pixels cannot be decoded.
 */
#include "interfaces/HxStreamLib/jpeg.h"
#include "interfaces/HxStreamLib/jpeg2000.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/settings.h"
#include "tests/HxStreamLib/formats/jpeg/jpeg_files.h"

namespace hx::test {
namespace {

using namespace std::literals;
using stream::kInvalidSource;
using stream::kReadFailed;

// The hashes in WritesTheFilesThatOtherWritersDo rest on these values and on the size of 50 x 40,
// so a change here invalidates them. For example, x = 3, y = 2 in channel 1 gives 15 + 4 + 80 =
// 99.
api::Image Pattern(hxPixelTypeCode type)
{
    return PaintImage(type, 50, 40, 1, [](const SamplePlace& p) {
        return (p.x * 5 + p.y * p.y + p.channel * 80) % 256;
    });
}

TEST_F(JpegTest, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto* variant : {"colour", "exif-camera", "exif-gps", "exif-rotated", "grey", "iptc",
                                "progressive", "restarts", "xmp"}) {
        const std::string name = "jpeg/"s + variant + ".jpg";
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name));
    }
    EXPECT_TRUE(MatchesSample(Read(Sample("micrographs/yeast-colonies.jpg")),
                              "micrographs/yeast-colonies.jpg"));
    for (const auto* name : {"jpeg/colour.jpg", "jpeg/grey.jpg", "jpeg/progressive.jpg"})
        ExpectPartialReadsAgree(Sample(name));
}

TEST_F(JpegTest, TakesTheLastCommentTheXmpPacketAndTheKeyFile)
{
    // The s suffix keeps the zero byte after the prefix, where a plain literal would end. The
    // capitals check that the case of the prefix does not matter.
    const std::string xmp = "HTTP://NS.ADOBE.COM/XAP/1.0/\0<x:xmpmeta><rdf:RDF><rdf:Description>"
                            "<dc:title><rdf:Alt><rdf:li>Cells</rdf:li></rdf:Alt></dc:title>"
                            "</rdf:Description></rdf:RDF></x:xmpmeta>"s;
    // The key file belongs to the picture through its stem, "marked". Its PixelSize of 250 becomes
    // a scale of 0.25.
    MakeFile("marked.txt", AsBytes("[SemImageFile]\nPixelSize=250\n"sv));
    const auto file = FileWith(
        {{kComment, "first"}, {kApp1, "other"}, {kApp1, xmp}, {kComment, "5 \xB5m\0rest"s}});

    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_READ_PROPERTIES}) {
        // The last comment replaces the first and ends at its zero byte. Its byte B5 alone is not
        // valid UTF-8, yet it must be read as the micro sign.
        const api::Image image = Open(file, mode).Read();
        EXPECT_EQ(image.Description(), u"5 \u00B5m");
        EXPECT_EQ(image.Title(), u"Cells");
        EXPECT_EQ(image.SpatialCalibration().ScaleX(), 0.25);
    }
}

TEST_F(JpegTest, RefusesBrokenFilesButPadsOneThatEndsEarly)
{
    // With an empty comment placed first, bytes 4 and 5 are the length of that marker, after two
    // bytes each for the start and comment markers.
    Bytes bytes = ReadWholeFile(FileWith({{kComment, ""}}));
    EXPECT_REPORTED(kInvalidSource, Open(folder / "marked.jpg", hxSTREAM_READ_WRITE));
    EXPECT_REPORTED(kInvalidSource, Open(folder / "missing.jpg"));
    EXPECT_REPORTED(kInvalidSource, Open(MakeFile("empty.jpg", {})));

    // Each case changes a fresh copy, so no damage carries over to the next.
    const auto changed = [&](std::size_t place, Bytes values) {
        Bytes copy = bytes;
        std::ranges::copy(values, &copy[place]);
        return MakeFile("changed.jpg", copy);
    };
    // Counted from the FF of the frame marker, the code is at 1, the bit depth at 4, the height at
    // 5 and the width at 7. The huge case sets both sides to F000, which is 61440.
    const std::size_t frame = AsText(bytes).find("\xFF\xC0");
    EXPECT_REPORTED(kInvalidSource, Open(changed(4, {0, 1}))) << "a marker length below 2";
    EXPECT_REPORTED(kInvalidSource, Open(changed(frame + 1, {0xC3}))) << "lossless";
    EXPECT_REPORTED(kInvalidSource, Open(changed(frame + 4, {12}))) << "12 bits";
    EXPECT_REPORTED(kReadFailed, Read(changed(frame + 5, {0xF0, 0, 0xF0, 0}))) << "huge";

    SKIP_WITHOUT_SAMPLES();
    EXPECT_EQ(Open(Sample("jpeg/cmyk.jpg"), hxSTREAM_READ_PROPERTIES).Read().Channels(), 3);
    EXPECT_REPORTED(kReadFailed, Read(Sample("jpeg/cmyk.jpg")));
    EXPECT_NO_THROW(Read(Sample("broken/jpeg-truncated.jpg")));
}

/// A grey progressive picture of 64 x 64 pixels: its DC scan, then AC scans that hold no data.
Bytes ProgressiveFile(int emptyScans)
{
    // The picture has 8 x 8 blocks, and each takes one bit of the DC scan, hence its 8 zero bytes.
    // The length of 20 for a table is 2 for itself, 1 for the table number, 16 for the code counts
    // and 1 for the value.
    ByteWriter out(ByteOrder::Big);
    out.Text("\xFF\xD8\xFF\xDB\0\x43\0"sv).Append(Bytes(64, 1));
    out.Text("\xFF\xC2\0\x0B\x08\0\x40\0\x40\1\1\x11\0"sv);
    // Each table has one code of one bit, for the value 0.
    for (const std::uint8_t table : {0x00, 0x10})
        out.U16(0xFFC4).U16(20).U8(table).U8(1).Zeros(15).U8(0);
    out.Text("\xFF\xDA\0\x08\1\1\0\0\0\0"sv).Zeros(8);
    // An empty scan is a header of ten bytes, so even 100,000 of them make a file of only about 1
    // MB.
    for (int scan = 0; scan < emptyScans; ++scan)
        out.Text("\xFF\xDA\0\x08\1\1\0\1\x3F\x10"sv);
    return out.Text("\xFF\xD9"sv).Data();
}

TEST_F(JpegTest, RefusesMoreScansThanRefiningEveryCoefficientTakes)
{
    // The DC scan counts as well: 255 empty scans make exactly the 256 allowed, and 256 make one
    // too many.
    EXPECT_NO_THROW(Read(MakeFile("a.jpg", ProgressiveFile(255))));
    for (const int emptyScans : {256, 100'000}) {
        const auto file = MakeFile("a.jpg", ProgressiveFile(emptyScans));
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(kReadFailed), [&] { Read(file); }),
                    testing::HasSubstr("The file has more than 256 scans."));
    }
}

TEST_F(JpegTest, CanBeCancelledAmongTheScansBeforeTheFirstRow)
{
    const auto file = MakeFile("a.jpg", ProgressiveFile(100));
    // The -1 would remain if no step were reported, so the 0 at the end proves a cancel at a step
    // before any progress.
    double cancelledAt = -1;
    // Returning true asks for the cancel. The recorder must stay alive during Read, although Read
    // does not mention it.
    const ProgressRecorder progress([&](const auto& report) {
        if (report.event == hxpeStepped)
            cancelledAt = report.fraction;
        return report.event == hxpeStepped;
    });
    EXPECT_ERROR(E_ABORT, Read(file));
    EXPECT_EQ(cancelledAt, 0);
}

TEST_F(JpegTest, WritesTheFilesThatOtherWritersDo)
{
    // The hashes are those of Pillow's files for the same settings.
    const struct {
        hxPixelTypeCode type;
        LONG quality;
        LONG smoothing;
        std::string_view sha256;
    } kCases[] = {
        {hxptRGB8, 95, 1, "7f843fcf327b918fa4a01a010248a52b94f51f22a02d8b3c099cc207f3ce1058"},
        {hxptRGB8, 30, 40, "feef720419ed1e5450548a2646d2938b5853b78651ac68c38e4e11d2063dd9ca"},
        {hxptGray8, 95, 1, "c264d83b21106d6638d3c4ec68a02f633786827e4db33db799dff272048f7eb8"},
        {hxptRGB8, 150, 0, "dc66b7a668a03ae9509a124ea18bc737d92d80a5531b0d09d66c8a753a3ac571"},
    };
    // The quality of 150 lies above the 100 offered when saving, and the file must still be
    // written.
    for (const auto& test : kCases) {
        const auto file = Write("a.jpg", Pattern(test.type), [&](auto& s) {
            s.Put(u"CompressionQuality", test.quality);
            s.Put(u"SmoothingLevel", test.smoothing);
        });
        EXPECT_EQ(Sha256(ReadWholeFile(file)), test.sha256) << test.quality;
    }
}

TEST_F(JpegTest, RemembersItsSettings)
{
    const auto jpeg = NewStream().As<api::JpegStream>();
    EXPECT_EQ(jpeg.CompressionQuality(), 95);
    EXPECT_EQ(jpeg.SmoothingLevel(), 1);
    // The values are set on one stream and read from new ones, so they have to outlive the stream
    // that set them.
    jpeg.SetCompressionQuality(0);
    jpeg.SetSmoothingLevel(7);
    EXPECT_EQ(NewStream().As<api::JpegStream>().CompressionQuality(), 0);
    EXPECT_EQ(NewStream().As<api::JpegStream>().SmoothingLevel(), 7);

    const auto colorSpace = [&] {
        return engine.Settings(u"Application", u"HxStreamjpg")
            .GetValue(u"JPEGColorSpace")
            .As<LONG>();
    };
    // The order matters: writing leaves 3 in the setting, and reading the same file then replaces
    // it with 2.
    const auto file = Write("a.jpg", Pattern(hxptRGB8));
    EXPECT_EQ(colorSpace(), 3);
    Read(file);
    EXPECT_EQ(colorSpace(), 2);
}

TEST_F(JpegTest, OffersItsQualityWhenSaving)
{
    // JPEG 2000 offers the same option for its own property.
    for (const auto& [format, property] :
         {std::pair(u"jpg"sv, IHxStreamjpg::kIdCompressionQuality),
          std::pair(u"jp2"sv, IHxStreamJP2::kIdCompressionQuality)}) {
        // The type and the control start with other values than those expected, so an output left
        // unset is noticed. The initial 25 is what the option offers, not the 95 that a new stream
        // has.
        LONG number = 0, id = 0;
        std::u16string description;
        hxsovtValueType type = hxsovtString;
        hxsguiGuiRepresentation gui = hxsguiFile;
        Variant minimum, maximum, initial;
        api::Stream::Create(u"HxStreamLib.HxStream")
            .GetAdditionalOptions(number, format, hxSTREAM_WRITE, description, type, gui, minimum,
                                  maximum, initial, id);
        EXPECT_EQ(description, u"JPEG Quality Factor (100 is best quality, lowest compression)");
        EXPECT_EQ(std::tuple(number, type, gui, id),
                  std::tuple(0, hxsovtInteger, hxsguiSlider, property));
        EXPECT_EQ(std::tuple(minimum.As<LONG>(), maximum.As<LONG>(), initial.As<LONG>()),
                  std::tuple(1, 100, 25));
    }
}

TEST_F(JpegTest, RefusesOtherImagesAndLeavesNoFile)
{
    const api::PixelType twoChannels = MakePixelType(hxpsUnsigned, hxpcMultiChannel, 8, 2);
    for (const Variant& type : {Variant(hxptGray12), Variant(hxptRGB16), Variant(twoChannels)}) {
        EXPECT_FALSE(NewStream().SupportsImageType(type));
        EXPECT_REPORTED(kWriteRefused, Write("a.jpg", NewImage(type, 2, 2)));
        EXPECT_FALSE(exists(folder / "a.jpg"));
    }
    // 65500 is the longest side that libjpeg takes. The write that succeeds comes last because it
    // leaves an a.jpg, which the checks for a missing file above would find.
    EXPECT_REPORTED(hxheImageTooLarge, Write("a.jpg", NewImage(hxptGray8, 65501, 1)));
    EXPECT_EQ(Read(Write("a.jpg", NewImage(hxptGray8, 65500, 1))).Width(), 65500);
}

TEST_F(JpegTest, SurvivesDamagedFiles)
{
    // One grey block, progressive and with a restart interval.
    ByteWriter scans(ByteOrder::Big);
    scans.Text("\xFF\xD8\xFF\xDB\0\x43\0"sv).Append(Bytes(64, 1));
    scans.Text("\xFF\xC2\0\x0B\x08\0\x08\0\x08\1\1\x11\0\xFF\xDD\0\4\0\1"sv);
    // The 16 zeros are the other 15 code counts and the one value, 0.
    for (const std::uint8_t table : {0x00, 0x10})
        scans.U16(0xFFC4).U16(20).U8(table).U8(1).Zeros(16);
    scans.Text("\xFF\xDA\0\x08\1\1\0\0\0\0\x7F\xFF\xDA\0\x08\1\1\0\1\x3F\0\x7F\xFF\xD9"sv);
    // Sides of 9 and 17 pixels are no multiples of 8, so the picture fills its last blocks only in
    // part.
    ReadDamagedCopies({Write("a.jpg", NoiseImage(hxptGray8, 9, 8)),
                       Write("a.jpg", NoiseImage(hxptRGB8, 17, 9)),
                       MakeFile("a.jpg", scans.Data())});
}

} // namespace
} // namespace hx::test
