/*
 * The tests compose small DICOM files element by element, save them and compare the image that the
 * stream reads with samples worked out by hand. The builder writes its elements in the order of
 * the calls, in the explicit form, which names the type of each value, or in the implicit one,
 * which does not. Other tests read sample files and are skipped where there are none.
 */
#include "platform/base/byte_writer.h"
#include "platform/files/paths.h"
#include "tests/support/frame_labels.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace std::literals;
using stream::kInvalidSource;
using testing::ElementsAre;

// The literal suffix keeps the zero at the end, which a conversion from a plain literal would
// drop. It brings the 17 characters to the even length that DICOM asks for.
constexpr std::string_view kImplicit = "1.2.840.10008.1.2\0"sv;
constexpr std::string_view kExplicit = "1.2.840.10008.1.2.1\0"sv;
// As a length it means that the element is open-ended and that a delimiter closes it.
constexpr std::uint32_t kUndefined = 0xFFFFFFFF;

// Checks nothing that it is given: the tests of refusals rely on it to write impossible shapes,
// unknown syntaxes and sets without pixels.
class DataSet {
public:
    /// Without a transfer syntax it has no preamble either.
    explicit DataSet(bool isExplicit, std::string_view syntax = {})
    {
        if (!syntax.empty()) {
            out_.Zeros(128).Text("DICM");
            Add(0x0002'0010, "UI", syntax);
        }
        // Comes last because the element with the transfer syntax is explicit whatever the form of
        // the rest. Until here the member has its default, true.
        isExplicit_ = isExplicit;
    }

    DataSet& Begin(std::uint32_t tag, std::string_view type, std::uint32_t length = kUndefined)
    {
        // The group goes out before the element, as two numbers of 16 bits: 0x0028'0010 becomes
        // 0x0028 and then 0x0010.
        out_.U16(tag >> 16).U16(tag & 0xFFFF);
        // An element has one of three heads. Implicit ones, and the items and delimiters that have
        // no type in either form, have a length of 32 bits right after the tag. The listed types
        // have two reserved bytes and then 32 bits. All others have only 16 bits, so their values
        // must stay below 65536 bytes.
        if (!isExplicit_ || type.empty())
            out_.U32(length);
        else if ("OB OW SQ UN UT"sv.find(type) != type.npos)
            out_.Text(type).U16(0).U32(length);
        else
            out_.Text(type).U16(length);
        return *this;
    }

    // Writes the value without padding, so a caller that wants an even length adds the blank, as
    // in "MONOCHROME1 ".
    DataSet& Add(std::uint32_t tag, std::string_view type, std::string_view value)
    {
        Begin(tag, type, value.size()).out_.Text(value);
        return *this;
    }

    DataSet& Add(std::uint32_t tag, std::uint16_t value)
    {
        return Add(tag, "US", AsText(AsBytes(std::array{value})));
    }

    // Takes the width before the height, though the rows come first in the file: Shape(2, 1) is
    // one row of two pixels.
    DataSet& Shape(int columns, int rows, int allocated = 8, int stored = 8)
    {
        Add(0x0028'0004, "CS", "MONOCHROME1 ").Add(0x0028'0010, rows).Add(0x0028'0011, columns);
        return Add(0x0028'0100, allocated).Add(0x0028'0101, stored);
    }

    DataSet& Frames(std::string_view count) { return Add(0x0028'0008, "IS", count); }
    DataSet& Pixels(std::string_view bytes) { return Add(0x7FE0'0010, "OW", bytes); }

    /// An open-ended sequence of one open-ended item.
    DataSet& Sequence(std::string_view type, const DataSet& item)
    {
        // The bytes of the item go in as they are, so an item may have another form than the set
        // around it. The delimiters close the item first and then the sequence.
        Begin(0x0088'0200, type).Begin(0xFFFE'E000, "").out_.Append(item.Data());
        return Begin(0xFFFE'E00D, "", 0).Begin(0xFFFE'E0DD, "", 0);
    }

    const Bytes& Data() const { return out_.Data(); }

private:
    ByteWriter out_;
    bool isExplicit_ = true;
};

struct DicomTest : StreamTest {
    DicomTest() : StreamTest(u"HxStreamLib.HxStreamdicom") {}

    std::filesystem::path FileOf(const DataSet& set) const { return MakeFile("a.dcm", set.Data()); }
};

TEST_F(DicomTest, ReadsTheSamplesAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto name : {"ct-explicit", "grey8", "mr-implicit", "palette8", "rgb-odd-size",
                            "rgb-planar", "rgb16-multiframe"}) {
        const std::string file = "dicom/"s + name + ".dcm";
        EXPECT_TRUE(MatchesSample(Read(Sample(file)), file));
    }
    ExpectPartialReadsAgree(Sample("dicom/rgb-planar.dcm"));
    ExpectPartialReadsAgree(Sample("dicom/rgb16-multiframe.dcm"));
}

TEST_F(DicomTest, RefusesTheSamplesThatItWouldMisread)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto name : {"dose32-multiframe", "mr-big-endian", "mr-rle", "rgb-jpeg"})
        EXPECT_REPORTED(kInvalidSource, Open(Sample("dicom/"s + name + ".dcm"))) << name;
    // Opening must succeed here, as the missing part is noticed only when the pixels are read.
    const api::Stream truncated = Open(Sample("broken/dicom-truncated.dcm"));
    EXPECT_REPORTED(kInvalidSource, truncated.Read());
}

TEST_F(DicomTest, FindsTheImageBehindIconsAndOddElementsInEveryEncoding)
{
    // In the last two cases no transfer syntax tells the form, so the reader has to find it out
    // from the elements themselves.
    const std::pair<bool, std::string_view> encodings[] = {
        {true, kExplicit}, {false, kImplicit}, {true, ""}, {false, ""}};
    for (const auto& [isExplicit, syntax] : encodings) {
        SCOPED_TRACE(testing::Message() << isExplicit << syntax);
        // The icon is 1 x 2 and the image 2 x 1, so a reader that took the icon's shape or pixels
        // for the image's would fail the comparison.
        const auto icon = [](bool form) { return DataSet(form).Shape(1, 2).Pixels("xx"); };
        DataSet set(isExplicit, syntax);
        set.Add(0x0008'0060, "CS", "OT")
            .Add(0x0009'0010, "UT", "text")
            .Add(0x0018'9087, "FD", "12345678");
        // Were this implicit element taken for explicit, its length would be the type "OB".
        set.Add(0x0019'0010, "OB", std::string('O' + 256 * 'B', ' '));
        set.Frames("2 ").Shape(2, 1);
        // Another shape follows the inner sequence. A reader that took the inner delimiter for the
        // end of the outer sequence would make the image 7 x 7.
        set.Sequence("SQ", DataSet(isExplicit).Sequence("SQ", icon(isExplicit)).Shape(7, 7));
        // The content of an open-ended element of type UN is implicit even in an explicit set,
        // hence the icon in that form.
        set.Sequence("UN", icon(false)).Pixels("\1\2\3\4");

        const api::Image image = Read(FileOf(set));
        EXPECT_TRUE(SameImage(image, MakeImage(hxptGray8, 2, 1, {1, 2, 3, 4})));
    }
}

TEST_F(DicomTest, StoredBitsGiveTheRangeButNotTheTypeOfTheImage)
{
    // Stored bits limit the range to 2^n - 1, so 10 bits give 1023. Eight stored of 16 allocated
    // are the exception and leave the full range.
    for (const auto& [stored, maximum] :
         {std::pair{8, 65535}, {10, 1023}, {12, 4095}, {13, 8191}}) {
        const api::Stream stream =
            Open(FileOf(DataSet(true).Shape(1, 1, 16, stored).Pixels("\1\2")));
        EXPECT_EQ(stream.BitDepth(), stored);
        EXPECT_EQ(stream.ColorSpace(), u"GrayScale");
        const api::Image image = stream.Read();
        EXPECT_EQ(image.TypeCode(), hxptGray16);
        EXPECT_EQ(image.RangeMaximum(), maximum);
        // The low byte comes first: 1 + 2 x 256 = 0x201.
        EXPECT_THAT(Samples(image), ElementsAre(0x201));
    }
}

TEST_F(DicomTest, RaisesSignedSamplesByHalfTheRangeOfTheirStoredBits)
{
    // The lowest and the highest value of each depth; those of 12 bits with their sign extended
    // to 16 and without.
    const struct {
        int allocated;
        int stored;
        // The low byte comes first here too. For 12 bits the lowest value, -2048, is 0xF800 with
        // its sign extended and 0x0800 without; both must become 0. The highest, 0x07FF = 2047,
        // becomes 4095.
        std::string_view pixels;
        std::vector<double> raised;
    } kCases[] = {
        {16, 16, "\x00\x80\xFF\x7F"sv, {0, 65535}},
        {16, 12, "\x00\xF8\xFF\x07"sv, {0, 4095}},
        {16, 12, "\x00\x08\xFF\x07"sv, {0, 4095}},
        {8, 8, "\x80\x7F"sv, {0, 255}},
    };
    for (const auto& [allocated, stored, pixels, raised] : kCases) {
        SCOPED_TRACE(testing::Message() << allocated << " " << stored);
        DataSet set(true);
        // The 1 in this element declares the samples signed.
        set.Shape(2, 1, allocated, stored).Add(0x0028'0103, std::uint16_t{1}).Pixels(pixels);
        const api::Image image = Read(FileOf(set));
        EXPECT_EQ(Samples(image), raised);
        // For 12 stored bits this is 2048: the calibration turns 0 back into -2048 and 4095 into
        // 2047.
        const double half = 1 << (stored - 1);
        const api::IntensityCalib calibration = image.IntensityCalibration();
        ASSERT_TRUE(calibration);
        EXPECT_EQ(calibration.ConvertValues(Variant(raised[0])).As<double>(), -half);
        EXPECT_EQ(calibration.ConvertValues(Variant(raised[1])).As<double>(), half - 1);
    }
}

TEST_F(DicomTest, InterleavesThePlanesOfEachFrame)
{
    DataSet set(false);
    // Three samples for each pixel, stored plane by plane. The first frame holds 1 2, 3 4 and 5 6,
    // which become the pixels 1 3 5 and 2 4 6. The 300 at the end would not survive a cut to 8
    // bits.
    set.Add(0x0028'0002, 3).Add(0x0028'0006, 1).Frames("2").Shape(2, 1, 16, 16);
    set.Pixels(
        AsText(AsBytes(std::array<std::uint16_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 300})));
    EXPECT_THAT(Samples(Read(FileOf(set))), ElementsAre(1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 300));
}

TEST_F(DicomTest, RefusesWhatItCannotRead)
{
    // All but the first lack a preamble and a syntax, which the reader accepts elsewhere. Their
    // refusal must thus come from the shape, the counts or the absence of pixels.
    const DataSet refused[] = {
        DataSet(true, "1.2.840.10008.1.2.1.99").Shape(2, 1).Pixels("xx"),
        DataSet(true).Shape(2, 1, 12, 12).Pixels("xxxx"),
        DataSet(true).Shape(0, 1).Pixels("xx"),
        DataSet(true).Add(0x0028'0002, 4).Shape(1, 1).Pixels("xxxx"),
        DataSet(true).Frames("-1").Shape(2, 1).Pixels("xx"),
        DataSet(true).Shape(2, 1),
    };
    for (const DataSet& set : refused)
        EXPECT_REPORTED(kInvalidSource, Open(FileOf(set))) << &set - refused;

    // What follows the pixels is not taken for the missing ones.
    DataSet set(true);
    // Two frames need 4 bytes and the element holds 2. The 20 bytes of the element behind it would
    // be more than enough for a reader that ignored the length.
    set.Frames("2").Shape(2, 1).Pixels("xx").Add(0xFFFC'FFFC, "OB", "padding.");
    EXPECT_REPORTED(kInvalidSource, Read(FileOf(set)));
    EXPECT_REPORTED(kInvalidSource, Open(FileOf(set), hxSTREAM_WRITE));
    // Claims about 10^17 bytes of pixels, a size that 32 bits cannot hold.
    const auto huge = FileOf(DataSet(true).Frames("999999999").Shape(9999, 9999).Pixels("xx"));
    EXPECT_REPORTED(kInvalidSource, Read(huge));
    // Its properties are the header's, however many pixels that claims.
    const api::Image described = Open(huge, hxSTREAM_READ_PROPERTIES).Read();
    EXPECT_EQ(std::tuple(described.Width(), described.Height(), described.FrameCount()),
              std::tuple(9999, 9999, 999'999'999));
}

TEST_F(DicomTest, IsRecognisedWhateverItsName)
{
    // This is the dispatcher, not the format's own class as in the other tests, and the name has
    // no extension, so only the content can lead to the format.
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(
        PathText(MakeFile("IM0001", DataSet(true, kExplicit).Shape(2, 1).Pixels("xx").Data())));
    EXPECT_EQ(ShapeOf(stream), "2 x 1 x 1, Unsigned Char of 8 bits");
}

TEST_F(DicomTest, SurvivesDamagedFiles)
{
    const DataSet icon = DataSet(true).Shape(1, 2).Pixels("xx");
    DataSet planes(false, kImplicit);
    // One pixel of 3 samples with 2 bytes each, in 2 frames, accounts for the 12 bytes of pixels
    // given below.
    planes.Add(0x0028'0002, 3).Add(0x0028'0006, 1).Frames("2 ").Shape(1, 1, 16, 12);
    ReadDamagedCopies({
        FileOf(DataSet(true, kExplicit).Shape(2, 2).Sequence("SQ", icon).Pixels("abcd")),
        FileOf(planes.Pixels("abcdefghijkl")),
        FileOf(DataSet(false).Add(0x0008'0060, "CS", "OT").Shape(2, 1, 16, 16).Pixels("abcd")),
    });
}

} // namespace
} // namespace hx::test
