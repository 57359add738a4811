/*
 * Turns the bytes of a series description into a LeiSeries. SeriesParser checks the magic number
 * and the version, then follows a chain of directories, which name blocks by id and offset and may
 * end with the offset of the next directory. The blocks of the first directory fill one shared
 * LeiSeries, while of later directories only the experiment block is checked. Blocks are read in
 * directory order, and two depend on earlier ones: the images block needs the name length from the
 * series block, and the settings block needs the dimensions.
 */
#include "HxStreamLib/formats/lei/lei_series.h"

#include "HxStreamLib/core/messages.h"
#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <set>

namespace hx::stream {
namespace {

constexpr std::uint32_t kMagic = 0x016033F0;
constexpr std::uint32_t kOldestVersion = 0x2000'0000;
constexpr std::uint32_t kNewestVersion = 0x2600'0000;
constexpr std::uint32_t kVersionStep = 0x0100'0000;

enum BlockId : std::uint32_t {
    kEndOfDirectory = 0,
    kSeriesBlock = 10,
    kImagesBlock = 15,
    kDimensionsBlock = 20,
    kSettingsBlock = 30,
    kTimeBlock = 40,
    /// What some settings blocks call themselves.
    kOtherSettingsBlock = 50,
    kExperimentBlock = 60,
    kLutBlock = 70,
    kChannelBlock = 80,
};

enum SettingType : std::uint16_t { kRealSetting = 5, kTextSetting = 8 };

constexpr std::size_t kPreambleBytes = 16;
constexpr std::size_t kChannelRecordBytes = 40;
constexpr std::size_t kTimeDimensionBytes = 12;
constexpr std::size_t kLongestDescription = 255;

// In characters.
constexpr std::size_t kSettingDescriptionLength = 64;
constexpr std::size_t kSettingTextLength = 32;
constexpr std::size_t kTimeStampLength = 32;

// Takes the full width of the field from the reader and only then cuts the text at its first NUL,
// so the reader stands behind the field however short the text is. The count has 64 bits, so that
// doubling a 32-bit count cannot wrap.
std::u16string FixedText(ByteReader& in, std::uint64_t characters)
{
    return std::u16string(UpToNul(FromUtf16Le(in.Take(characters * sizeof(char16_t)))));
}

std::u16string CountedText(ByteReader& in)
{
    return FixedText(in, in.U32());
}

void SkipTexts(ByteReader& in, int count)
{
    for (int i = 0; i < count; ++i)
        in.Skip(std::uint64_t{in.U32()} * sizeof(char16_t));
}

/// As in "2004:03:05,14:30:00: 250", where the milliseconds count only after a blank.
std::optional<DATE> ParseTimeStamp(std::u16string text)
{
    // Pads a short stamp with NULs. Otherwise substr would throw for a start past the end, and
    // index 20 might not exist.
    text.resize(kTimeStampLength);
    const auto number = [&](std::size_t start, std::size_t length) {
        return LeadingInt(std::u16string_view(text).substr(start, length));
    };
    // In the example the blank is at index 20, and the number read from there is the 250
    // milliseconds.
    return DateFromCalendar({number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                             number(17, 2), text[20] == u' ' ? number(20, text.npos) : 0});
}

LeiDimension ReadDimension(ByteReader& in)
{
    LeiDimension dimension;
    dimension.id = in.U32();
    dimension.size = in.I32();
    const std::u16string length = CountedText(in.Skip(4));
    dimension.length = LeadingDouble(length);
    // The unit is what follows the last blank. Without a blank it stays unset, which later keeps
    // the length out of the calibration and the Z positions.
    if (const std::size_t blank = length.rfind(u' '); blank != length.npos)
        dimension.unit = length.substr(blank + 1);
    dimension.origin = LeadingDouble(CountedText(in));
    return dimension;
}

// Nothing is kept of these three blocks, but a file in which they are broken is refused.

void CheckExperimentBlock(ByteReader in)
{
    SkipTexts(in.Skip(8), 4);
}

void CheckLutBlock(ByteReader in)
{
    const std::int32_t count = in.I32();
    in.Skip(4);
    for (std::int32_t i = 0; i < count; ++i) {
        in.Skip(4);
        // Versions differ in the texts of a table, so one that makes no sense is forgiven.
        if (FAILED(ToHResult([&] { SkipTexts(in, 3); })))
            return;
        // Reached only if the three texts could be skipped. After a failure the start of the next
        // table is unknown, so the loop ends instead.
        in.Skip(8);
    }
}

void CheckChannelBlock(ByteReader in)
{
    // A negative count becomes 0 here. Multiplied as it is by an unsigned size, it would turn into
    // a huge number.
    in.Skip(std::max(in.I32(), 0) * kChannelRecordBytes);
}

// Good for one Parse, which moves the result out. The block readers take their ByteReader by
// value, so none of them disturbs the position in the directory.
class SeriesParser {
public:
    explicit SeriesParser(ByteSpan file) : file_(file) {}

    LeiSeries Parse()
    {
        ByteReader in(file_);
        Require(in.Skip(4).U32() == kMagic, kInvalidSource, "The file is no Leica series.");
        const std::uint32_t version = in.U32();
        // Only whole steps pass: 0x2100'0000 is accepted, 0x2100'0001 is not.
        Require(version >= kOldestVersion && version <= kNewestVersion &&
                    version % kVersionStep == 0,
                kInvalidSource, "The series is of an unknown version.");

        std::set<std::uint32_t> visited;
        // The chain ends at offset 0 or at a directory that was visited before, so directories
        // that point at each other cannot loop forever. The offset is inserted before the body
        // runs, hence a set of size 1 means the first series.
        for (std::uint32_t next = in.U32(); next != 0 && visited.insert(next).second;)
            next = ReadDirectory(in.Seek(next), visited.size() == 1);
        return std::move(series_);
    }

private:
    /// Returns the offset of the next series' directory, or 0.
    std::uint32_t ReadDirectory(ByteReader& in, bool isFirstSeries)
    {
        // A block that the directory names again is read once: each reading could cost as much
        // as the whole file, and the settings of a block read twice would name the channels twice.
        std::set<std::uint32_t> read;
        // The end entry carries the offset of the next directory in place of a block's. If the
        // count runs out before such an entry, the chain ends.
        for (std::int32_t left = in.I32(); left > 0; --left) {
            const std::uint32_t id = in.U32();
            const std::uint32_t offset = in.U32();
            if (id == kEndOfDirectory)
                return offset;
            if ((isFirstSeries || id == kExperimentBlock) && read.insert(id).second)
                ReadBlock(id, offset);
        }
        return 0;
    }

    void ReadBlock(std::uint32_t id, std::uint32_t offset)
    {
        // An id without a case is passed over, and its offset is never looked at.
        switch (id) {
        case kSeriesBlock:
            return ReadSeriesBlock(OpenBlock(id, offset));
        case kImagesBlock:
            return ReadImagesBlock(OpenBlock(id, offset));
        case kDimensionsBlock:
            return ReadDimensionBlock(OpenBlock(id, offset));
        case kSettingsBlock:
            return ReadSettingsBlock(OpenBlock(id, offset));
        case kTimeBlock:
            return ReadTimeBlock(OpenBlock(id, offset));
        case kExperimentBlock:
            return CheckExperimentBlock(OpenBlock(id, offset));
        case kLutBlock:
            return CheckLutBlock(OpenBlock(id, offset));
        case kChannelBlock:
            return CheckChannelBlock(OpenBlock(id, offset));
        }
    }

    ByteReader OpenBlock(std::uint32_t id, std::uint32_t offset) const
    {
        // The preamble starts with the block's own id, which must repeat the one in the directory.
        // The returned reader stands behind the 16 bytes of the preamble, where the block readers
        // expect to start.
        ByteReader in(file_);
        const std::uint32_t found = in.Seek(offset).Sub(kPreambleBytes).U32();
        Require(found == id || (id == kSettingsBlock && found == kOtherSettingsBlock),
                kInvalidSource, "A block is not what its directory says.");
        return in;
    }

    void ReadSeriesBlock(ByteReader in)
    {
        // Kept for ReadImagesBlock, whose names are fields of this many characters.
        nameLength_ = in.Skip(8).I32();
        Require(EqualsNoCase(CountedText(in), u"tif"), kInvalidSource,
                "The planes of the series are no TIFF files.");
    }

    void ReadImagesBlock(ByteReader in)
    {
        const std::int32_t count = in.I32();
        series_.width = in.I32();
        series_.height = in.I32();
        const std::int32_t bits = series_.bitsPerSample = in.I32();
        const std::int32_t samples = series_.samplesPerPixel = in.I32();
        Require((bits == 8 || bits == 12 || bits == 16) && (samples == 1 || samples == 3),
                kInvalidSource, "A series must have 1 or 3 samples of 8, 12 or 16 bits.");

        // The length is 0 until a series block was read, so that block must come first in the
        // directory. A length of 0 would also let any count add empty names without using up bytes
        // of the file.
        Require(nameLength_ >= 1, kInvalidSource, "The length of the file names is not known.");
        series_.fileNames.clear();
        for (std::int32_t i = 0; i < count; ++i)
            series_.fileNames.push_back(FixedText(in, nameLength_));
    }

    void ReadDimensionBlock(ByteReader in)
    {
        SkipTexts(in.Skip(16), 3);
        series_.dimensions.clear();
        for (std::int32_t left = in.Skip(4).I32(); left > 0; --left)
            series_.dimensions.push_back(ReadDimension(in));
        SkipTexts(in, 1);
        // Cut to 255 UTF-16 units.
        series_.description = CountedText(in).substr(0, kLongestDescription);
    }

    void ReadSettingsBlock(ByteReader in)
    {
        constexpr std::size_t kTextBytes =
            (kSettingDescriptionLength + 2 * kSettingTextLength) * sizeof(char16_t);
        // The head tells how far apart the records are and how many there are. The records begin
        // right behind its 32 bytes.
        ByteReader head = in.Sub(32);
        const std::uint64_t stride = head.Seek(4).U32();
        const std::int32_t count = head.Seek(24).I32();
        // A stride of 0 would read the same record again and again. Without a channel dimension
        // there is nothing to name, so the dimensions block has to come before this one in the
        // directory.
        if (stride == 0 || series_.Along(LeiDimension::kChannel).size < 1)
            return;

        std::uint64_t record = in.Position();
        // The three texts take (64 + 2 * 32) * 2 = 256 bytes. A record with less than that left in
        // the block's reader ends the loop, whatever the count claims.
        for (std::int32_t i = 0; i < count && record + kTextBytes <= in.Size(); ++i) {
            ReadSetting(in.Seek(record));
            record += stride;
        }
    }

    /// The channels are told by the settings of their spectral mirrors.
    void ReadSetting(ByteReader& in)
    {
        in.Skip(kSettingDescriptionLength * sizeof(char16_t));
        const std::u16string key = FixedText(in, kSettingTextLength);
        const std::u16string text = FixedText(in, kSettingTextLength);
        // The value has 24 bytes of its own, with the type at 0 and the number at 8, counted from
        // the start of the value.
        ByteReader value = in.Sub(24);
        const std::uint16_t type = value.U16();
        const double number = value.Seek(8).F64();

        const auto has = [&](std::u16string_view word) {
            return FindNoCase(key, word) != key.npos;
        };
        if (!has(u"sp mirror"))
            return;
        // Values are appended in the order of the records, and LabelsOf looks them up by channel
        // index. The first value found thus belongs to channel 0, the second to channel 1.
        if (type == kRealSetting && has(u"(right)"))
            series_.emissionWavelengths.push_back(number);
        else if (type == kRealSetting && has(u"(left)"))
            series_.excitationWavelengths.push_back(number);
        else if (type == kTextSetting && has(u"stain") && !text.empty())
            series_.channelNames.push_back(text);
    }

    void ReadTimeBlock(ByteReader in)
    {
        // In 64 bits, so that the product with the record size cannot wrap.
        const std::uint64_t dimensions = in.U32();
        in.Skip(4).Skip(dimensions * kTimeDimensionBytes);
        series_.timeStamps.clear();
        for (std::int32_t left = in.I32(); left > 0; --left)
            series_.timeStamps.push_back(ParseTimeStamp(FixedText(in, kTimeStampLength)));
    }

    // Only a view: the bytes must outlive the parser. The texts in the result are copies and do
    // not need them.
    ByteSpan file_;
    LeiSeries series_;
    std::int32_t nameLength_ = 0;
};

} // namespace

LeiSeries ParseLeiSeries(ByteSpan file)
{
    return SeriesParser(file).Parse();
}

} // namespace hx::stream
