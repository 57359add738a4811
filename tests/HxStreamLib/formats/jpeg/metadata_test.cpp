#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "platform/automation/date.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"
#include "tests/HxStreamLib/formats/jpeg/jpeg_files.h"

namespace hx::test {
namespace {

using namespace std::literals;

struct JpegMetadataTest : JpegTest {
    /// Changes the configuration that an earlier read saved for the user, as the user may.
    void EditSavedConfiguration(std::u16string_view from, std::u16string_view to) const
    {
        // The whole user folder is searched, so the tests do not depend on where the file lies in
        // it. If no read has saved it yet, the assertion ends this method before the iterator is
        // used.
        const std::filesystem::recursive_directory_iterator userFiles(userFolder.Path());
        const auto saved = std::ranges::find_if(userFiles, [](const auto& entry) {
            return entry.path().filename() == "VesFilePropertyConfig.xml";
        });
        ASSERT_NE(saved, end(userFiles));
        const std::u16string edited =
            ReplaceAll(DecodeTextFile(ReadWholeFile(saved->path())), from, to);
        WriteWholeFile(saved->path(), AsBytes(ToUtf8(edited)));
    }
};

// These are TIFF's own type numbers, written into the entries unchanged.
enum TiffType : std::uint16_t {
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSignedByte = 6,
    kSignedRational = 10,
    kDouble = 12,
};

/// An EXIF segment: the values, then the EXIF directory, then the first directory.
class Exif {
public:
    // Add the tags of the EXIF directory, call EndSubdirectory, add those of the first directory,
    // then call Segment once. Meanwhile out_ collects the header, the long values and the finished
    // directories, and entries_ the directory in progress.
    explicit Exif(ByteOrder order) : order_(order), out_(order), entries_(order)
    {
        // The 0 at byte 4 keeps the place for the offset of the first directory, which Segment
        // fills in.
        out_.Text(order == ByteOrder::Big ? "MM" : "II").U16(42).U32(0);
    }

    Exif& Text(std::uint16_t tag, std::string text)
    {
        // The count includes the closing zero: "abc" makes 4 bytes and stays inside its entry,
        // while "Cells" makes 6 and does not.
        return Add(tag, kAscii, text.size() + 1, ByteWriter().Text(text).U8(0));
    }

    template <class... Numbers>
    Exif& Number(std::uint16_t tag, TiffType type, Numbers... parts)
    {
        // The C++ type of each part sets its width, so a kShort needs a std::uint16_t. A rational
        // takes two parts but still counts as 1.
        ByteWriter value(order_);
        (value.Write(parts), ...);
        return Add(tag, type, 1, value);
    }

    Exif& Add(std::uint16_t tag, TiffType type, std::uint32_t count, const ByteWriter& value)
    {
        // The count is not compared with the value, so a test can make the two disagree.
        entries_.U16(tag).U16(type).U32(count);
        if (value.Size() <= 4) {
            entries_.Append(value.Data()).Zeros(4 - value.Size());
        } else {
            // The offset must be taken before the value is appended, because the size at that
            // moment is where the value begins.
            entries_.U32(out_.Size());
            out_.Append(value.Data());
        }
        return *this;
    }

    /// What has been added so far goes into the EXIF directory.
    Exif& EndSubdirectory() { return Number(34665, kLong, EndDirectory()); }

    std::string Segment()
    {
        out_.Patch(4, EndDirectory());
        // Offsets count from the byte order mark, so the prefix is put in front only after they
        // are all written.
        return "Exif\0\0"s.append(AsText(out_.Data()));
    }

private:
    std::uint32_t EndDirectory()
    {
        const std::uint32_t offset = out_.Size();
        // An entry has 12 bytes: 2 for the tag, 2 for the type, 4 for the count and 4 for the
        // value or its offset.
        out_.U16(entries_.Size() / 12).Append(entries_.Data());
        entries_ = ByteWriter(order_);
        return offset;
    }

    ByteOrder order_;
    ByteWriter out_;
    ByteWriter entries_;
};

using Datasets = std::vector<std::pair<int, std::string>>;

/// An APP13 segment with a named resource of odd size before the IPTC record.
std::string Iptc(const Datasets& datasets, std::string_view tail = {})
{
    ByteWriter record(ByteOrder::Big);
    for (const auto& [number, value] : datasets)
        record.U8(0x1C).U8(2).U8(number).U16(value.size()).Text(value);
    // The tail goes in as it is, for a dataset whose length does not match its bytes.
    record.Text(tail);

    ByteWriter out(ByteOrder::Big);
    // The size of 1 is followed by one data byte and one byte of padding. A reader that skipped
    // the bare size would look for the next 8BIM one byte too early.
    out.Text("Photoshop 3.0\0"sv).Text("8BIM").U16(0x0406).Text("\2ab\0"sv).U32(1).U16(0);
    out.Text("8BIM").U16(0x0404).U16(0).U32(record.Size()).Append(record.Data());
    return std::string(AsText(out.Data()));
}

Variant FrameValue(const api::Image& image, std::u16string_view key)
{
    return image.Frame(0).Attributes().Value(key);
}

std::u16string FrameText(const api::Image& image, std::u16string_view key)
{
    return FrameValue(image, key).As<std::u16string>();
}

TEST_F(JpegMetadataTest, ReadsWhatCamerasAndEditorsWrite)
{
    SKIP_WITHOUT_SAMPLES();
    // As Pillow reads them.
    const api::Image camera = Read(Sample("jpeg/exif-camera.jpg"));
    EXPECT_EQ(FrameText(camera, u"EXIF::Camera model"), u"Canon PowerShot S40");
    EXPECT_EQ(FrameValue(camera, u"EXIF::Exposure time").As<double>(), 0.002);
    EXPECT_EQ(FrameValue(camera, u"EXIF::Flash").As<LONG>(), 24);

    const api::Image tagged = Open(Sample("jpeg/iptc.jpg"), hxSTREAM_READ_PROPERTIES).Read();
    EXPECT_EQ(FrameText(tagged, u"IPTC::City"), u"Budapest");
    EXPECT_EQ(FrameText(tagged, u"IPTC::Keywords"),
              u"HvK, 2006, summer, July, holiday, Hungary, Budapest");

    // EXIF, IPTC and XMP all have this text.
    const api::Stream stream = Open(Sample("jpeg/xmp.jpg"));
    // The second read of the same stream must not add the text again.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(stream.Read().Description(), u"XMPFiles BlueSquare test file, created in "
                                               u"Photoshop CS2, saved as .psd, .jpg, and .tif.");
    }
}

TEST_F(JpegMetadataTest, ReadsExifInBothByteOrders)
{
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        Exif exif(order);
        // 40000 would come out negative if the short were read as signed.
        exif.Text(36867, "2017:03:15 10:20:30").Number(34855, kShort, std::uint16_t{40000});
        exif.Number(37380, kSignedRational, -1, 4).Number(37382, kDouble, 2.5);
        exif.Number(50000, kSignedByte, std::int8_t{-3});
        // None of these is stored.
        exif.Text(36868, "    :  :     :  :  ").Text(306, "2017:13:01 00:00:00");
        exif.Number(33434, kRational, 1, 0).Number(274, kShort, std::uint16_t{6});
        // Nine characters do not fit in an entry, so its four bytes count as an offset, here one
        // far outside the segment.
        exif.Add(37385, kShort, 2, ByteWriter().U32(1)).Add(272, kAscii, 9, ByteWriter().U32(~0u));
        exif.EndSubdirectory().Text(271, "abc").Text(270, "Cells").Text(33432, "Ours");

        // The prefix of the first segment differs in case, and the reader must pass over it to the
        // real one.
        const api::Image image =
            Read(FileWith({{kApp1, "ExiF\0\0"s}, {kApp1, exif.Segment()}, {kComment, "Remark"}}));
        EXPECT_EQ(image.Description(), u"Remark\r\nCells");
        EXPECT_EQ(image.Attributes().Value(u"Copyright").As<std::u16string>(), u"Ours");
        EXPECT_EQ(FrameText(image, u"EXIF::Camera make"), u"abc");
        EXPECT_EQ(FrameValue(image, u"EXIF::Date taken").date,
                  DateFromCalendar({2017, 3, 15, 10, 20, 30}));
        EXPECT_EQ(FrameValue(image, u"EXIF::ISO speed").As<LONG>(), 40000);
        EXPECT_EQ(FrameValue(image, u"EXIF::Exposure bias").As<double>(), -0.25);
        EXPECT_EQ(FrameValue(image, u"EXIF::Subject distance").As<double>(), 2.5);
        EXPECT_EQ(FrameValue(image, u"EXIF::EXIF Tag #50000").As<LONG>(), -3);
        EXPECT_EQ(image.Frame(0).Attributes().Count(), 6);
    }
}

TEST_F(JpegMetadataTest, MergesIptcDatasets)
{
    // "REMARK" differs from the comment only in case and is not repeated in the description.
    // Datasets 15 and 20 are merged into Categories.
    const Datasets datasets = {
        {0, "\0\2"s}, {120, "REMARK"}, {120, "Cells"}, {116, "Ours"}, {116, "Theirs"},  {25, "red"},
        {25, "blue"}, {15, "A"},       {20, "B"},      {10, "\5"},    {55, "20170315"},
    };
    // The cut at 50 falls after 42 bytes of headers, the 7 bytes of the first dataset and 1 byte
    // of the second. The second marker has no identifier of its own, so both must be joined before
    // the datasets are read.
    const std::string segment = Iptc(datasets);
    const api::Image image = Read(FileWith(
        {{kComment, "Remark"}, {kApp13, segment.substr(0, 50)}, {kApp13, segment.substr(50)}}));
    EXPECT_EQ(image.Description(), u"Remark\r\nCells");
    EXPECT_EQ(image.Attributes().Value(u"Copyright").As<std::u16string>(), u"Ours, Theirs");
    EXPECT_EQ(FrameText(image, u"IPTC::Keywords"), u"red, blue");
    EXPECT_EQ(FrameText(image, u"IPTC::Categories"), u"A, B");
    EXPECT_EQ(FrameValue(image, u"IPTC::Urgency").As<LONG>(), 5);
    EXPECT_EQ(FrameValue(image, u"IPTC::Date created").date, DateFromCalendar({2017, 3, 15}));
    EXPECT_EQ(image.Frame(0).Attributes().Count(), 4);

    // Seven digits are no date and stay text. The tail claims 9 bytes but has 4. The count of 1 is
    // the date alone: with such an ending the keyword is not stored either.
    const api::Image cut =
        Read(FileWith({{kApp13, Iptc({{25, "red"}, {55, "2017031"}}, "\x1C\2\5\0\x09name"sv)}}));
    EXPECT_EQ(FrameText(cut, u"IPTC::Date created"), u"2017031");
    EXPECT_EQ(cut.Frame(0).Attributes().Count(), 1);
}

TEST_F(JpegMetadataTest, AddsUnknownItemsToAConfigurationThatTheUserMayEdit)
{
    const auto file = FileWith({{kApp13, Iptc({{200, "new"}, {120, "Cells"}})}});
    EXPECT_EQ(FrameText(Read(file), u"IPTC::Adobe IPTC Tag #200"), u"new");

    // The read above added the unknown item to the saved configuration, which gives this edit
    // something to replace.
    EditSavedConfiguration(u"<Property>Adobe IPTC Tag #200<", u"<Property>description<");
    EXPECT_EQ(Read(file).Description(), u"Adobe IPTC Tag #200 = new\r\nCells");
    // Only a caption makes the lines worth keeping.
    EXPECT_EQ(Read(FileWith({{kComment, "Remark"}, {kApp13, Iptc({{200, "new"}})}})).Description(),
              u"Remark");
}

TEST_F(JpegMetadataTest, StoresNoExifWithoutItsCollection)
{
    Exif exif(ByteOrder::Little);
    exif.Text(271, "abc").Text(270, "Cells").Number(50000, kSignedByte, std::int8_t{-3});
    const auto file = FileWith({{kApp1, exif.Segment()}, {kComment, "Remark"}});
    EXPECT_EQ(Read(file).Frame(0).Attributes().Count(), 2);

    // With no collection named EXIF, even tag 270 no longer reaches the description.
    EditSavedConfiguration(u"<Name>EXIF<", u"<Name>Camera<");
    const api::Image image = Read(file);
    EXPECT_EQ(image.Description(), u"Remark");
    EXPECT_EQ(image.Frame(0).Attributes().Count(), 0);
}

TEST_F(JpegMetadataTest, SurvivesDamagedMarkers)
{
    const auto exifIn = [](ByteOrder order) {
        Exif exif(order);
        exif.Text(36867, "2017:03:15 10:20:30").Number(34855, kShort, std::uint16_t{400});
        exif.Number(37380, kSignedRational, -1, 4).Number(37382, kDouble, 2.5);
        return exif.EndSubdirectory().Text(271, "abc").Number(282, kRational, 72, 1).Segment();
    };
    // One dataset each for a caption, a keyword, a number and a date, so that damage can fall on
    // each kind.
    const std::string iptc = Iptc({{120, "Cells"}, {25, "red"}, {10, "\5"}, {55, "20170315"}});
    ReadDamagedCopies({FileWith({{kApp1, exifIn(ByteOrder::Little)}}),
                       FileWith({{kApp1, exifIn(ByteOrder::Big)}}),
                       FileWith({{kComment, "Remark"}, {kApp13, iptc}})});
}

} // namespace
} // namespace hx::test
