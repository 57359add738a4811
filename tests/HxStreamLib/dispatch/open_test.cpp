/*
 * Checks how Open finds the format for a file and what one open leaves behind for the next. The
 * name and the content both take part when reading, while a new file has only its name or a format
 * chosen beforehand. Most tests send several files through the fixture's single stream, so
 * leftovers of an earlier file would show as a wrong format, a cropped image or a failed open.
 * Some use the stream that belongs to an image, which also remembers where that image was saved.
 */
#include "interfaces/HxStreamLib/png.h"
#include "platform/files/file.h"
#include "tests/HxStreamLib/dispatch/dispatcher_fixture.h"
#include "tests/support/samples.h"

namespace hx::test {
namespace {

using namespace hx::stream;
using OpenTest = DispatcherTest;

TEST_F(OpenTest, AFileIsKnownByItsExtensionOrElseByItsSignature)
{
    // The extension of a folder must not count as that of the file run.tif/a.
    std::filesystem::create_directory(folder / "run.tif");
    const Bytes png = ReadWholeFile(smallFile);
    // All of these hold png data. Some extensions belong to other formats, some are unknown and
    // some are absent, yet the content decides each time.
    for (const char* name : {"a.PNG", "a.tif", "a.jpg", "a.xyz", "a.dm3", "a", "a.", ".tif",
                             "run.tif/a", "a.Attributes"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameImage(ReadWithStream(PathText(MakeFile(name, png))), small));
        EXPECT_EQ(stream.Format(), u"png");
    }
}

TEST_F(OpenTest, FilesOfOtherWritersAreKnownByTheirContentAloneOneAfterAnother)
{
    SKIP_WITHOUT_SAMPLES();
    // Each of them differs from the one before in size, depth or channels.
    const std::pair<const char*, const char*> kFiles[] = {
        {"tiff/grey16.tif", "grey16.png"}, {"png/rgb16.png", "rgb16"},
        {"jpeg/grey.jpg", "grey.tif"},     {"tiff/grey8.tif", "grey8.jpg"},
        {"png/grey8.png", "grey8.dat"},    {"jpeg/colour.jpg", "colour."},
    };
    // The second pass makes the first file follow the last one as well.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [sample, name] : kFiles) {
            SCOPED_TRACE(name);
            const auto file = MakeFile(name, ReadWholeFile(Sample(sample)));
            EXPECT_TRUE(MatchesSample(ReadWithStream(PathText(file)), sample));
        }
    }
}

/// The file without the segments that precede its first quantization table.
Bytes WithoutLeadingSegments(const Bytes& jpeg)
{
    constexpr std::uint8_t kQuantizationTableMarker = 0xDB;
    // Skips the two bytes that mark the start of the image.
    std::size_t next = 2;
    // A segment is a two-byte marker and a big-endian length that counts itself but not the
    // marker. One at offset 2 with length bytes 0, 16 therefore leads to 2 + 2 + 16 = 20. Without
    // a quantization table the walk ends in an exception from at.
    while (jpeg.at(next + 1) != kQuantizationTableMarker)
        next += 2 + (jpeg.at(next + 2) << 8 | jpeg.at(next + 3));
    // The start of the image takes the place of the last two bytes before that table.
    Bytes stripped(jpeg.begin() + next - 2, jpeg.end());
    // Restores the start marker, so the table follows it directly and the result can still be
    // decoded.
    std::copy_n(jpeg.begin(), 2, stripped.begin());
    return stripped;
}

TEST_F(OpenTest, ASignatureTellsTheFormatOnlyWhereItsEntryHasOne)
{
    SKIP_WITHOUT_SAMPLES();
    const Bytes jpeg = ReadWholeFile(Sample("jpeg/grey.jpg"));
    // The preamble, and only the start of the word that follows it in a DICOM file.
    constexpr std::size_t kDicomPreamble = 128;
    Bytes almostDicom(kDicomPreamble, 0);
    almostDicom.push_back('D');
    almostDicom.push_back('I');
    const struct {
        Bytes bytes;
        hxfmFileMode mode;
        std::u16string_view format;
    } kCases[] = {
        {jpeg, hxSTREAM_READ, u"jpg"},
        // No signature of JPEG files begins with a quantization table.
        {WithoutLeadingSegments(jpeg), hxSTREAM_READ, u""},
        {ReadWholeFile(Sample("jpeg2000/grey16.jp2")), hxSTREAM_READ, u"jp2"},
        {ReadWholeFile(Sample("dicom/grey8.dcm")), hxSTREAM_READ, u"dcm"},
        {ReadWholeFile(Sample("dicom/grey8.dcm")), hxSTREAM_READ_PROPERTIES, u"dcm"},
        // DICOM files cannot be written, so a file that is also to be written is none.
        {ReadWholeFile(Sample("dicom/grey8.dcm")), hxSTREAM_READ_WRITE, u""},
        {almostDicom, hxSTREAM_READ, u""},
    };
    int number = 0;
    for (const auto& [bytes, mode, format] : kCases) {
        const auto file = MakeFile(fmt::format("unnamed{}.dat", ++number), bytes);
        SCOPED_TRACE(file);
        // An empty format stands for a file that no format claims, so Open itself must fail.
        if (format.empty()) {
            EXPECT_REPORTED(kInvalidSource, stream.Open(PathText(file), mode));
            continue;
        }
        stream.Open(PathText(file), mode);
        EXPECT_EQ(stream.Format(), format);
        stream.Close();
    }
    // Its name still leads to the format.
    const auto named = MakeFile("stripped.jpg", WithoutLeadingSegments(jpeg));
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(named)), Read(Sample("jpeg/grey.jpg"))));
}

TEST_F(OpenTest, WhatCannotBeOpenedFailsAndLeavesTheStreamUsable)
{
    const Bytes junk(200, 'x');
    const Bytes quillon = {'t', 'l', 's', 'r'};
    // The missing source comes first, while the stream has no earlier file that it could open
    // again. The four bytes under qrs give another code than junk does: that file is refused as
    // not supported, not as invalid.
    const std::pair<Variant, HRESULT> cases[] = {
        {Variant::Missing(), kInvalidSource},
        {u"", E_INVALIDARG},
        {PathOf("absent.png"), kInvalidSource},
        {PathOf("absent.xyz"), kInvalidSource},
        {PathText(MakeFile("junk.png", junk)), kInvalidSource},
        {PathText(MakeFile("junk.xyz", junk)), kInvalidSource},
        {PathText(MakeFile("listed.qrs", quillon)), kNotSupported},
        {small, kInvalidSource},
    };
    for (const auto& [source, code] : cases) {
        EXPECT_REPORTED(code, stream.Open(source));
        EXPECT_FALSE(stream.IsOpen());
    }
    // The same stream still reads a good file after all these failures.
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(largeFile)), large));
}

TEST_F(OpenTest, ARefusalKeepsTheFormatsOwnWords)
{
    const auto reasonFrom = [&](const api::Stream& reader) -> std::string {
        try {
            reader.Open(PathOf("absent.png"));
            // An empty text means that no error came, which the check for the file name below then
            // catches.
            return {};
        } catch (const Error& error) {
            return error.Detail();
        }
    };
    EXPECT_THAT(reasonFrom(stream), testing::HasSubstr("absent.png"));
    // The dispatcher passes on exactly the text that the png stream gives when it is used
    // directly.
    EXPECT_EQ(reasonFrom(stream), reasonFrom(api::Stream::Create(u"HxStreamLib.HxStreampng")));
}

TEST_F(OpenTest, EachNameChoosesItsOwnFormat)
{
    // The expected first bytes show the format chosen from the name. Unknown and absent
    // extensions, as in c.xyz and e, get the same start as a.tif.
    const std::pair<const char*, std::string_view> files[] = {
        {"a.tif", "II"}, {"b.png", "\x89P"}, {"c.xyz", "II"},
        {"d.BMP", "BM"}, {"e", "II"},        {"f.jpeg", "\xFF\xD8"}};
    for (const auto& [name, start] : files) {
        SCOPED_TRACE(name);
        WriteWithStream(PathOf(name), small);
        const Bytes written = ReadWholeFile(folder / name);
        EXPECT_TRUE(AsText(written).starts_with(start));
        // Each file is read back under a png name, so only its content can lead to the right
        // format.
        EXPECT_EQ(ReadWithStream(PathText(MakeFile("renamed.png", written))).Width(), 7);
    }

    EXPECT_EQ(Open(MakeFile("a.tiff", ReadWholeFile(folder / "a.tif"))).Format(), u"tif");
    // The same bytes that are tif under a tiff name are taken for seq when the extension says
    // nothing.
    EXPECT_EQ(Open(MakeFile("a.unknown", ReadWholeFile(folder / "a.tif"))).Format(), u"seq");
}

TEST_F(OpenTest, AnExportThatLosesSomethingLeavesTheImageWithItsFile)
{
    const auto file = MemberOf<api::Stream>(small.Raw(), u"File");
    const auto saveAs = [&](const Variant& name) {
        file.Open(name, hxSTREAM_WRITE);
        file.Write();
        file.Close();
    };
    saveAs(PathOf("whole.tif"));
    saveAs(PathOf("lossy.jpg"));
    // The jpg was written but has not become the image's file, so a later save without a name
    // still goes to the lossless one.
    EXPECT_EQ(file.FileName(), u"whole.tif");
    EXPECT_EQ(file.Format(), u"tif");

    remove(folder / "whole.tif");
    saveAs(Variant::Missing());
    EXPECT_TRUE(SameImage(Read(folder / "whole.tif"), small));
}

TEST_F(OpenTest, AnImageTakesItsFramesFromAStreamThatHasGoneOn)
{
    const api::Image movie = NoiseImage(hxptGray16, 9, 4, 3);
    api::Stream reader = Open(Write("movie.tif", movie));
    // Frames are to be fetched when they are needed, so the image must reach movie.tif by itself
    // after the reader has closed it, opened another file and been released.
    const api::Image deferred = reader.Read(hxicfFramesOnDemand);
    reader.Close();
    reader.Open(PathText(smallFile));
    reader = nullptr;
    EXPECT_TRUE(SameImage(deferred, movie));
}

TEST_F(OpenTest, NothingOfOneFileCutsTheNext)
{
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(smallFile)), small));
    // Were the size 7 x 5 of the first file kept as a setting, this image would be cut to it.
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(largeFile)), large));

    stream.SetWidth(4);
    stream.SetOriginY(2);
    const api::Image crop = ReadWithStream(PathText(smallFile));
    EXPECT_EQ(crop.Width(), 4);
    // With an origin of 2 in y, the top row of the crop is row 2 of the file.
    EXPECT_EQ(PixelAt(crop, 3, 0), PixelAt(small, 3, 2));
    // A missing source opens the same file again, and the crop still applies.
    EXPECT_TRUE(SameImage(ReadWithStream(Variant::Missing()), crop)) << "the same file again";
    // Another file drops the crop, although the caller had set it.
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(largeFile)), large));

    ReadWithStream(PathText(smallFile));
    // The path stays the same but the content is now larger, so a size remembered for that path
    // would cut it.
    Write("small.png", large);
    EXPECT_TRUE(SameImage(ReadWithStream(PathText(smallFile)), large)) << "a file that has changed";
}

TEST_F(OpenTest, AChosenFormatHoldsForAnyNameAndKeepsItsSettings)
{
    const api::Image flat = NewImage(hxptGray8, 200, 200);
    const auto sizeAtLevel = [&](const char* name, LONG level) {
        // The format has to be chosen before the png interface is asked for, since that belongs to
        // the format object.
        stream.SetFormat(u"png");
        stream.SetReadWriteMode(hxSTREAM_WRITE);
        stream.As<api::PngStream>().SetCompressionLevel(level);
        WriteWithStream(PathOf(name), flat);
        return file_size(folder / name);
    };
    // The larger file at level 1 shows that the level set before Open has reached the writer, and
    // neither extension has changed the format.
    EXPECT_GT(sizeAtLevel("fast.tif", 1), sizeAtLevel("tight.bmp", 9));

    // No format is set again here: the earlier choice still holds, so the jpg name receives png
    // data, as the next line reads from the content.
    WriteWithStream(PathOf("third.jpg"), small);
    EXPECT_EQ(Open(folder / "third.jpg").Format(), u"png");
}

} // namespace
} // namespace hx::test
