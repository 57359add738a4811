/*
 * Reads DM2.5 files by walking their flat records with `Dm25Walk`, which holds the position and
 * the current display type. `FileInfoDm25` walks the whole file once and notes where each image
 * record starts and which display type was in force there. `ImageInfoDm25` later resumes from such
 * a start, takes the image's fields and the records that follow, and stops at the next image
 * record. `ReadInfo` must therefore run before the pixel reads, which depend on the data position
 * and type it stores. The scan, the description and the ranged read each hold the tag lock.
 */
#include "imagesets/HxImageSetFileDm3Lib/reader/dm25_records.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"

#include <array>
#include <optional>

namespace hx::dm {
namespace dm25 {

// Compared with the header's code as a signed number, so an image record is stored as 0xFFFF and
// read as -1.
enum RecordCode : std::int16_t {
    kImageRecord = -1,
    kEnd = 0,
    kSkipped = 1,
    kCalibration = 8,
    kBlob = 11,
    kUnits = 30,
    kScale0 = 31,
    kScale1 = 32,
    kOrigin0 = 33,
    kOrigin1 = 34,
    kByte = 36,
    kDisplay1 = 45,
    kDisplay2 = 46,
    kUnitText = 53,
    kDisplay3 = 54,
    kDisplay4 = 55,
    kKeywords = 59,
    kDescription = 60,
    kWord = 61,
    kTagGroup = 63,
    kNamedWord = 65,
    kDisplay3Too = 500,
    kDisplay7 = 550,
};

// These codes have a meaning only under display type 1; see `ApplyDisplayRecord`.
enum DisplayCode : std::int16_t { kLow = 17, kHigh = 18, kBrightness = 20, kContrast = 21 };

constexpr std::uint64_t kImageFields = 8;
/// A unit code, two scales and two origins.
constexpr std::int64_t kCalibrationBytes = 2 + 4 * 4;
// The text has a fixed width and need not end in a zero.
constexpr std::int64_t kUnitTextBytes = 16;
// A 16-bit code and a 32-bit length.
constexpr std::uint64_t kHeaderBytes = 6;

struct Header {
    std::int16_t code = 0;
    // Signed, so a stored length of 0x80000000 or more turns negative and is refused by `TrySkip`.
    // For several codes the content's own form decides how far the walk moves, and this length is
    // ignored.
    std::int32_t length = 0;
};

/// The fields of an image record.
struct ImageFields {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t dataType = 0;
    // Just after the four 16-bit fields; the pixel data runs from here to `end`.
    std::uint64_t dataPosition = 0;
    std::uint64_t end = 0;
};

/// Walks the records from the start of the file, all numbers big-endian.
class Dm25Walk {
public:
    /// From the record at `position`, after records that left `displayType`.
    explicit Dm25Walk(const std::shared_ptr<AbstractSink>& sink, const Dm25ImageStart& from = {})
        : stream_(sink), displayType_(from.displayType)
    {
        stream_.Seek(0, static_cast<std::int64_t>(from.position));
        stream_.SetSwapBytes(true);
    }

    /// The next record's header, or none after the end record and where the file ends before
    /// one.
    std::optional<Header> Next()
    {
        // Once the end record was met, further calls keep returning none, whatever bytes follow
        // it.
        if (done_)
            return std::nullopt;
        // Too few bytes for a header is remembered apart from the end record, so that
        // `RequireEnded` can tell the two apart.
        if (stream_.Remaining() < kHeaderBytes) {
            cut_ = true;
            return std::nullopt;
        }
        // Taken before the header is read, so that a later walk started here meets the same header
        // again.
        recordStart_ = stream_.GetPosition();
        Header header;
        std::uint16_t code = 0;
        std::uint32_t length = 0;
        stream_.ReadU16(code).ReadU32(length);
        header = {static_cast<std::int16_t>(code), static_cast<std::int32_t>(length)};
        // The start of the content, from which `TrySkipTo` measures what was already read.
        start_ = stream_.GetPosition();
        done_ = header.code == kEnd;
        return done_ ? std::nullopt : std::optional(header);
    }

    /// Where the record of the last header begins, and the display type before it.
    Dm25ImageStart RecordStart() const { return {recordStart_, displayType_}; }

    /// Whether the records ran to the end record.
    bool Ended() const { return done_; }

    /// The walk of a whole file raises nothing for a file that ends before its end record.
    void RequireEnded() const
    {
        if (cut_)
            RaiseError(kSeekPastEnd, 0);
    }

    /// Moves to the end of a record whose content is `length` bytes.
    void SkipTo(std::int64_t length)
    {
        if (!TrySkipTo(length))
            RaiseOutside();
    }

    /// False, without moving, when the end of the record lies outside the file.
    bool TrySkipTo(std::int64_t length)
    {
        // With a length of 108 and 8 bytes already read, 100 are left to skip. If more was read
        // than the length allows, the difference is negative and `TrySkip` refuses it.
        const std::int64_t consumed = static_cast<std::int64_t>(stream_.GetPosition() - start_);
        return TrySkip(length - consumed);
    }

    void Skip(std::int64_t count)
    {
        if (!TrySkip(count))
            RaiseOutside();
    }

    /// A negative skip would read the same records again; one past the end is damage too.
    bool TrySkip(std::int64_t count)
    {
        if (count < 0 || static_cast<std::uint64_t>(count) > stream_.Remaining())
            return false;
        // Origin 1 moves from the current position, while origin 0 in the constructor counts from
        // the start of the file.
        stream_.Seek(1, count);
        return true;
    }

    ImageFields ReadImageFields(const Header& header)
    {
        // A record shorter than its own 8 bytes of fields raises in `SkipTo`, so `end` is never
        // before `dataPosition`.
        ImageFields fields;
        std::uint16_t reserved = 0;
        stream_.ReadU16(fields.width).ReadU16(fields.height).ReadU16(reserved);
        stream_.ReadU16(fields.dataType);
        // Types 4 and 3 share one descriptor from here on.
        if (fields.dataType == 4)
            fields.dataType = 3;
        fields.dataPosition = stream_.GetPosition();
        SkipTo(header.length);
        fields.end = stream_.GetPosition();
        return fields;
    }

    float ReadFloat()
    {
        // The bytes are put in order as an integer first and only then taken as a float, so no
        // float with swapped bytes ever exists.
        std::uint32_t bits = 0;
        stream_.ReadU32(bits);
        return std::bit_cast<float>(bits);
    }

    std::uint16_t ReadU16()
    {
        std::uint16_t value = 0;
        stream_.ReadU16(value);
        return value;
    }

    std::uint32_t ReadU32()
    {
        std::uint32_t value = 0;
        stream_.ReadU32(value);
        return value;
    }

    /// A 32-bit length and that many bytes, which must be in the file.
    std::string ReadSizedText()
    {
        const std::uint32_t length = ReadU32();
        // Checked before the string is made; otherwise a damaged length could ask for almost 4 GiB
        // of memory.
        stream_.RequireRemaining(length);
        std::string text(length, '\0');
        stream_.ReadBytes(text.data(), length, true);
        return text;
    }

    /// Moves past the content of a record that carries nothing the reader keeps.
    bool SkipKnown(const Header& header)
    {
        // A false result leaves the stream at the start of the content, so the caller can offer
        // the header to the next handler.
        switch (header.code) {
        case kSkipped:
            // The length of this record counts its own header: 20 means 14 bytes of content, and
            // anything below 6 is raised as damage.
            Skip(static_cast<std::int64_t>(header.length) -
                 static_cast<std::int64_t>(kHeaderBytes));
            return true;
        case kBlob:
            // Skipped unread: reading would first make room for up to 2 GiB.
            Skip(header.length);
            return true;
        case kByte: {
            std::uint8_t byte = 0;
            stream_.ReadU8(byte);
            return true;
        }
        case kKeywords:
            SkipKeywords();
            return true;
        case kWord:
            ReadU32();
            return true;
        case kTagGroup: {
            // The group is parsed just to get past it and is then dropped. Its reader runs with
            // the stream's byte swapping off, unlike the records around it.
            TagGroup group(true);
            TagReadResult result;
            SwapScope plain(stream_, false);
            ReadFromStream(group, stream_, 1, 0, result);
            return true;
        }
        case kNamedWord: {
            ReadU32();
            std::array<char, 255> text{};
            stream_.ReadShortString(text.data(), text.size());
            return true;
        }
        default:
            return false;
        }
    }

    /// Moves past a record of one of an image's values, whose content is as long as its values
    /// whatever the record's length says; true when the header was one.
    bool SkipValue(const Header& header)
    {
        // The sizes here must agree with what `ApplyRecord` reads for the same codes, or the walk
        // would lose its place between headers.
        switch (header.code) {
        case kCalibration:
            Skip(kCalibrationBytes);
            return true;
        case kUnits:
            Skip(sizeof(std::uint16_t));
            return true;
        case kScale0:
        case kScale1:
        case kOrigin0:
        case kOrigin1:
            Skip(sizeof(float));
            return true;
        case kUnitText:
            Skip(kUnitTextBytes);
            return true;
        case kDescription:
            // The description carries its own 32-bit length, which widens without a sign, so a
            // huge value stays positive and is refused as lying outside the file.
            Skip(ReadU32());
            return true;
        default:
            return false;
        }
    }

    /// Display-type records; true when the header was one.
    bool NoteDisplayType(const Header& header)
    {
        // These records move the stream no further than their header; the next header is expected
        // right behind it. The type holds until another such record replaces it, even across image
        // records, which is why each image start carries it along.
        switch (header.code) {
        case kDisplay1:
            displayType_ = 1;
            return true;
        case kDisplay2:
            displayType_ = 2;
            return true;
        case kDisplay3:
        case kDisplay3Too:
            displayType_ = 3;
            return true;
        case kDisplay4:
            displayType_ = 4;
            return true;
        case kDisplay7:
            displayType_ = 7;
            return true;
        default:
            return false;
        }
    }

    int DisplayType() const { return displayType_; }
    RawStream& Stream() { return stream_; }

private:
    [[noreturn]] static void RaiseOutside()
    {
        RaiseFailureText("A DM2.5 record runs outside the file.");
    }

    void SkipKeywords()
    {
        // Each keyword is a run of entries, every one headed by a 16-bit code and a 32-bit length,
        // up to an entry of code 0.
        const std::uint32_t count = ReadU32();
        for (std::uint32_t i = 0; i < count; ++i) {
            while (true) {
                std::uint16_t code = 0;
                std::uint32_t length = 0;
                stream_.ReadU16(code).ReadU32(length);
                // The closing entry has a length too, already read by now, so the stream stands at
                // the next keyword.
                if (code == 0)
                    break;
                std::array<char, 256> text{};
                // Codes 1 to 4 move by their own form and ignore the entry's length; any other
                // code relies on it, and a negative length raises.
                if (code == 1)
                    stream_.ReadShortString(text.data(), 64);
                else if (code == 2)
                    ReadU16();
                else if (code == 3)
                    stream_.ReadShortString(text.data(), 256);
                else if (code == 4)
                    stream_.Seek(1, 1);
                else
                    Skip(static_cast<std::int32_t>(length));
            }
        }
    }

    RawStream stream_;
    std::uint64_t recordStart_ = 0;
    std::uint64_t start_ = 0;
    bool done_ = false;
    bool cut_ = false;
    // Stays -1 until a first display record, unless the walk resumes from a start that carries a
    // type.
    int displayType_;
};

} // namespace dm25

using namespace dm25;

std::u16string Dm25UnitName(std::int16_t code)
{
    // A code outside -4 to 4 gives an empty text, which `ApplyRecord` then sets as the units of
    // both axes.
    switch (code) {
    case -4:
        return u"1/?";
    case -3:
    case 3:
        return u"micrometer";
    case -2:
    case 2:
        return u"nanometer";
    case -1:
    case 1:
        return u"angstrom";
    case 0:
        return u"pixel";
    case 4:
        return u"?";
    default:
        return {};
    }
}

/// Most files of other formats end up here. Their first record's length runs outside the file,
/// and saying so costs no exception.
bool FileInfoDm25::ReadFileStructure()
{
    // Returning false says that the records do not form a DM2.5 file. Known records that run
    // outside the file raise instead, because their handlers use `Skip` rather than `TrySkip`.
    TagLockGuard lock(TagLock());
    Dm25Walk walk(sink_);
    while (const std::optional<Header> header = walk.Next()) {
        if (header->code == kImageRecord) {
            // Both lists grow together, so the index pushed here, counted from 0 in a fresh
            // object, is also the place of the image's start in `starts_`.
            imageIndices.push_back(imageCount++);
            starts_.push_back(walk.RecordStart());
        } else if (walk.NoteDisplayType(*header) || walk.SkipKnown(*header) ||
                   walk.SkipValue(*header))
            continue;
        // Just image records and unknown codes get this far, since the handlers above have already
        // moved past their content. The image's fields are not read here, only stepped over.
        if (!walk.TrySkipTo(header->length))
            return false;
    }
    // A file that stops before its end record is refused as well.
    return walk.Ended();
}

std::unique_ptr<ImageInfo> FileInfoDm25::CreateImage(std::uint32_t position,
                                                     std::uint32_t fileHandle)
{
    // A position beyond the scanned images throws from `at`. The sink is shared, so the image can
    // go on reading without this object.
    return std::make_unique<ImageInfoDm25>(position, fileHandle, sink_, starts_.at(position));
}

ImageInfoDm25::ImageInfoDm25(std::uint32_t imageListIndex, std::uint32_t fileHandle,
                             std::shared_ptr<AbstractSink> sink, const Dm25ImageStart& start)
    : ImageInfo(imageListIndex, fileHandle), sink_(std::move(sink)), start_(start)
{
}

void ImageInfoDm25::ReadInfo()
{
    TagLockGuard lock(TagLock());
    // The first header met is the image's own, and the walk begins with the display type that the
    // scan had reached there.
    Dm25Walk walk(sink_, start_);
    bool mine = false;
    while (const std::optional<Header> header = walk.Next()) {
        if (header->code == kImageRecord) {
            // Only the records between this image's record and the next one are its own.
            if (mine)
                return;
            mine = true;
            TakeImageFields(walk.ReadImageFields(*header));
        } else if (!walk.NoteDisplayType(*header) && !walk.SkipKnown(*header)) {
            // Tried last, because `ApplyRecord` treats each code it does not know as a display
            // record and may raise for it.
            if (mine)
                ApplyRecord(walk, *header);
            else if (!walk.SkipValue(*header))
                walk.SkipTo(header->length);
        }
    }
    // Reached when no further image record follows; the walk must then have met the end record.
    walk.RequireEnded();
}

void ImageInfoDm25::TakeImageFields(const ImageFields& fields)
{
    dimensions_ = {fields.width, fields.height};
    calibration_.emplace();
    // `ApplyRecord` writes to axes 0 and 1 without checking, so both must exist before any later
    // record is applied.
    calibration_->axes.resize(2);
    // The result can be null for a type without a descriptor; `DataFits` and `ReadDataRange` test
    // for that before using it.
    dataType_ = manager_->GetDataTypeDescriptor(fields.dataType);
    // Types 5, 27 and 28 are stored packed, so their bytes cannot be addressed as plain values,
    // and `ReadDataRange` declines them.
    layoutKind_ = kLayoutPlain;
    if (fields.dataType == 5)
        layoutKind_ = kLayoutPacked5;
    if (fields.dataType == 27 || fields.dataType == 28)
        layoutKind_ = kLayoutPacked27;
    dataPosition_ = fields.dataPosition;
    // What the record really holds, which `DataFits` compares with what the dimensions call for.
    storedBytes_ = fields.end - fields.dataPosition;
}

void ImageInfoDm25::ApplyRecord(Dm25Walk& walk, const Header& header)
{
    std::vector<CalibrationValues>& axes = calibration_->axes;
    const auto allUnits = [&](std::u16string units) { axes[0].units = axes[1].units = units; };
    // Each case must consume its content exactly, since nothing realigns the stream before the
    // next header. The header's length matters just to display codes that are passed over.
    switch (header.code) {
    case kCalibration: {
        // The reads follow the stored order: unit code, both scales, then both origins, 18 bytes
        // in all.
        const std::u16string units = Dm25UnitName(static_cast<std::int16_t>(walk.ReadU16()));
        axes[0].scale = walk.ReadFloat();
        axes[1].scale = walk.ReadFloat();
        axes[0].origin = walk.ReadFloat();
        axes[1].origin = walk.ReadFloat();
        allUnits(units);
        break;
    }
    case kUnits:
        allUnits(Dm25UnitName(static_cast<std::int16_t>(walk.ReadU16())));
        break;
    case kScale0:
    case kScale1:
        axes[header.code == kScale0 ? 0 : 1].scale = walk.ReadFloat();
        hasCalibration_ = true;
        break;
    case kOrigin0:
    case kOrigin1:
        axes[header.code == kOrigin0 ? 0 : 1].origin = walk.ReadFloat();
        break;
    case kUnitText: {
        std::array<char, kUnitTextBytes> text{};
        walk.Stream().ReadBytes(text.data(), text.size(), true);
        // Cut at the first zero: "nm" followed by 14 zeros gives two characters, while a text that
        // fills all 16 bytes is taken whole.
        allUnits(
            NarrowToWide({text.data(), strnlen(text.data(), text.size())}, kCodePageWindows1252));
        break;
    }
    case kDescription:
        description_ = NarrowToWide(walk.ReadSizedText(), kCodePageWindows1252);
        break;
    default:
        ApplyDisplayRecord(walk, header);
    }
}

void ImageInfoDm25::ApplyDisplayRecord(Dm25Walk& walk, const Header& header)
{
    // Every code that no other handler knows arrives here, so under another display type, or
    // before any was set, even an unknown record ends the reading of the image.
    if (walk.DisplayType() != 1)
        RaiseFailureText("Unrecognized display type.");
    switch (header.code) {
    case kLow:
        displayLow_ = walk.ReadFloat();
        hasDisplayRange_ = true;
        break;
    case kHigh:
        displayHigh_ = walk.ReadFloat();
        hasDisplayRange_ = true;
        break;
    case kBrightness:
        brightness_ = walk.ReadFloat();
        hasBrightness_ = true;
        break;
    case kContrast:
        contrast_ = walk.ReadFloat();
        hasContrast_ = true;
        break;
    default:
        // Other display codes are passed over by the length in their header; the four above take
        // one 32-bit float each.
        walk.SkipTo(header.length);
    }
}

bool ImageInfoDm25::DataFits() const
{
    // Without a plain layout there is no size to compare, so the answer is true and the read
    // methods decide.
    if (dataType_ == nullptr || layoutKind_ != kLayoutPlain)
        return true;
    // For example, 10 by 10 values of 2 bytes need 200 bytes: a record length of 208 leaves
    // exactly that after the fields, and 207 is one too few.
    const std::optional<std::uint64_t> bytes = PixelBytes();
    return bytes && *bytes <= storedBytes_;
}

std::int32_t ImageInfoDm25::ReadDataRange(void* destination, std::uint64_t offset,
                                          std::uint64_t count)
{
    TagLockGuard lock(TagLock());
    if (dataType_ == nullptr || layoutKind_ != kLayoutPlain)
        return kDmNoRangedRead;
    const std::uint64_t length = *PixelBytes();
    // Every value of a DM2.5 file is big-endian and swapped whole, so a range starts and ends
    // at a value.
    const TagDataType element = TypeFromImagingType(*dataType_);
    const std::uint64_t size = element.ByteSize();
    // The zero size is tested first because the remainders divide by it, and `length - offset`
    // comes after the offset test, so it cannot wrap. With 200 bytes of 2-byte values, offset 198
    // and count 2 pass, while offset 199 or a count of 4 at 198 is refused.
    if (size == 0 || offset > length || count > length - offset || offset % size != 0 ||
        count % size != 0)
        return kDmNoData;
    // Each read has its own stream, so it neither depends on nor disturbs the position of a record
    // walk.
    RawStream stream(sink_);
    stream.Seek(0, static_cast<std::int64_t>(dataPosition_ + offset));
    stream.ReadBytes(destination, count, true);
    // The bytes arrive in file order and are swapped in place, `count / size` values at a time:
    // 200 bytes of 2-byte values make 100.
    TagDataType::MakeArray(element, count / size)
        .SwapValues(static_cast<std::uint8_t*>(destination), count);
    return kDmOk;
}

std::int32_t ImageInfoDm25::ReadData(void* destination, std::uint64_t capacity,
                                     std::uint32_t& written)
{
    // Cleared first, so that every early return reports that nothing was written.
    written = 0;
    // This packed layout has a status of its own; types 27 and 28 go on and are declined by
    // `ReadDataRange`.
    if (layoutKind_ == kLayoutPacked5)
        return kDmLayoutUnreadable;
    const std::optional<std::uint64_t> bytes = PixelBytes();
    if (!bytes)
        return kDmNoRangedRead;
    // The whole image or nothing: a buffer that is too small is left untouched.
    if (capacity < *bytes)
        return kDmBufferTooSmall;
    const std::int32_t status = ReadDataRange(destination, 0, *bytes);
    if (status == kDmOk)
        written = static_cast<std::uint32_t>(*bytes);
    return status;
}

} // namespace hx::dm
