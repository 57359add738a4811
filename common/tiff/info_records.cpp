/*
 * Translates the fixed-layout records of private tags into lists of named values and back. Tables
 * state where each field lies, how it is stored and which word says that it is set; Decode and
 * Encode walk these tables and know nothing of single fields. The public functions choose the
 * record size, the version and the tables, and the image record adds rules for its tint, channel
 * name and wavelengths. Decoding checks the size before it touches a field, since the offsets are
 * not checked one by one. Encoding asks a callback for each value, and gives an entry without
 * values if nothing was stored.
 */
#include "common/tiff/info_records.h"

#include "platform/text/strings.h"

#include <algorithm>
#include <utility>

namespace hx::tiff {
namespace {

// A word takes two bytes and is unsigned, a long takes four and is signed.
enum Storage { kWord, kLong, kDouble, kText };

/// Fields that share a present word stand together, and the first of them decides for all.
struct Field {
    /// The offset of the word that says whether the field is set.
    std::size_t present;
    // In bytes from the start of the record. Offsets need not be multiples of the value's size, as
    // with the double at 20, so values go through Load and Store.
    std::size_t offset;
    Storage storage;
    std::u16string_view name;
    /// Of a text, with its NUL.
    std::size_t width = 0;
};
using Fields = std::span<const Field>;

/// In place of a present word: the field is set unless it is 0 or empty.
constexpr std::size_t kUnlessZero = 0;

constexpr std::u16string_view kTint = u"Tint";
// Stands for no tint in a stored record, and is dropped both on reading and on writing.
constexpr std::int32_t kNoTint = -1;
constexpr std::u16string_view kStartingWavelength = u"StartingWavelength";
constexpr std::u16string_view kEndingWavelength = u"EndingWavelength";

constexpr std::size_t kImageInfoSize = 1352;
constexpr std::size_t kVersionedImageInfoSize = 1349;
constexpr std::uint32_t kLastImageInfoVersion = 8;

// Shared by both forms of the image record. It ends at byte 420 + 8 = 428, where the two tails
// begin to differ.
constexpr Field kImageInfoHead[] = {
    {4, 8, kDouble, u"EmissionWavelength"},
    {16, 20, kDouble, u"ExcitationWavelength"},
    {28, 32, kDouble, u"Magnification"},
    {40, 44, kDouble, u"NumericalAperture"},
    {52, 56, kDouble, u"RefractiveIndex"},
    {64, 68, kText, u"ChannelName", 260},
    {328, 332, kLong, u"_BayerPixelFormat"},
    {328, 336, kLong, u"_BayerPixelOffset"},
    {kUnlessZero, 340, kLong, u"TintDisplayState"},
    {344, 348, kLong, u"_2DRT_Deconvolve"},
    {352, 356, kDouble, u"_2DRT_SphericalAberration"},
    {352, 364, kLong, u"_2DRT_Thickness"},
    {352, 368, kDouble, u"_2DRT_ISN"},
    {376, 380, kLong, kTint},
    {kUnlessZero, 384, kDouble, kStartingWavelength},
    {kUnlessZero, 392, kDouble, kEndingWavelength},
    {kUnlessZero, 400, kLong, u"ImagingModality"},
    {404, 408, kDouble, u"EmbeddingRefractiveIndex"},
    {416, 420, kDouble, u"SphericalAberration"},
};

// The tail of the 1352-byte form. Bytes after the last field stay 0 when a record is written.
constexpr Field kImageInfoTail[] = {
    {428, 432, kDouble, u"CouplerMagnification"},
    {440, 444, kDouble, u"ZoomMagnification"},
    {452, 456, kDouble, u"EffectiveMagnification"},
};

// The tail of the 1349-byte form, packed without padding: the text at 432 takes 129 bytes, so the
// next starts at 561. The last ends at 733 + 616 = 1349, the size of the record.
constexpr Field kVersionedImageInfoTail[] = {
    {kUnlessZero, 428, kLong, u"CaptureBitDepth"},
    {kUnlessZero, 432, kText, u"CaptureDescription", 129},
    {kUnlessZero, 561, kText, u"CaptureResolutionDescription", 128},
    {689, 693, kLong, u"CaptureResolutionInfoSelected"},
    {689, 697, kLong, u"CaptureResolutionInfoWidth"},
    {689, 701, kLong, u"CaptureResolutionInfoHeight"},
    {689, 705, kLong, u"CaptureResolutionInfoScaleX"},
    {689, 709, kLong, u"CaptureResolutionInfoScaleY"},
    {689, 713, kLong, u"CaptureResolutionInfoCenterView"},
    {689, 717, kLong, u"CaptureResolutionInfoViewLeft"},
    {689, 721, kLong, u"CaptureResolutionInfoViewTop"},
    {689, 725, kLong, u"CaptureResolutionInfoViewRight"},
    {689, 729, kLong, u"CaptureResolutionInfoViewBottom"},
    {kUnlessZero, 733, kText, u"CaptureCameraType", 616},
};

constexpr std::size_t kFrameInfoSize = 2504;
// Records are written as version 3, while versions 1 to 5 are read.
constexpr std::uint32_t kWrittenFrameInfoVersion = 3;
constexpr std::uint32_t kLastFrameInfoVersion = 5;

// Lies in the same record as kFrameFields, whose "Site" fills the gap between 24 and 288. The
// tables are apart so that capture values can be read and written on their own.
constexpr Field kCaptureFields[] = {
    {4, 8, kDouble, u"Magnification"},
    {16, 20, kWord, u"CaptureBinningX"},
    {16, 22, kWord, u"CaptureBinningY"},
    {288, 292, kDouble, u"CaptureExposure"},
    {300, 304, kDouble, u"CaptureGain"},
    {312, 316, kDouble, u"CaptureOffset"},
    {324, 328, kDouble, u"CaptureGamma"},
    {336, 340, kDouble, u"CaptureWhiteBalanceRed"},
    {336, 348, kDouble, u"CaptureWhiteBalanceGreen"},
    {336, 356, kDouble, u"CaptureWhiteBalanceBlue"},
    {364, 368, kLong, u"CaptureSubRegionLeft"},
    {364, 372, kLong, u"CaptureSubRegionTop"},
    {364, 376, kLong, u"CaptureSubRegionRight"},
    {364, 380, kLong, u"CaptureSubRegionBottom"},
    {384, 388, kLong, u"CaptureResolutionInfoViewLeft"},
    {384, 392, kLong, u"CaptureResolutionInfoViewTop"},
    {384, 396, kLong, u"CaptureResolutionInfoViewRight"},
    {384, 400, kLong, u"CaptureResolutionInfoViewBottom"},
    {700, 704, kText, u"CaptureDeviceModel", 128},
    {832, 836, kText, u"CaptureDeviceUniqueID", 128},
    {964, 968, kText, u"CaptureDeviceSpecialDescription", 540},
};

constexpr Field kFrameFields[] = {
    {24, 28, kText, u"Site", 260},
    {1508, 1512, kDouble, u"SphericalAberration"},
    {1520, 1524, kDouble, u"DistanceFromCoverslip"},
    {kUnlessZero, 1532, kLong, u"_TimePhaseIndex"},
};

FieldKind KindOf(const Field& field)
{
    return field.storage == kText     ? FieldKind::Text
           : field.storage == kDouble ? FieldKind::Real
                                      : FieldKind::Integer;
}

// The caller must have checked that the record is long enough for the field.
FieldValue LoadField(ByteSpan record, const Field& field)
{
    const std::uint8_t* place = &record[field.offset];
    if (field.storage == kText)
        return std::string(UpToNul(AsText({place, field.width})));
    if (field.storage == kDouble)
        return Load<double>(place);
    // Both branches become a 32-bit integer, so a word of 65535 stays 65535 and does not turn
    // negative.
    return field.storage == kWord ? Load<std::uint16_t>(place) : Load<std::int32_t>(place);
}

// The value must be of the kind that KindOf names for the field, or std::get throws.
void StoreField(Bytes& record, const Field& field, const FieldValue& value)
{
    std::uint8_t* place = &record[field.offset];
    if (field.storage == kText)
        std::get<std::string>(value).copy(reinterpret_cast<char*>(place), field.width - 1);
    else if (field.storage == kDouble)
        Store(place, std::get<double>(value));
    else if (field.storage == kWord)
        Store(place, static_cast<std::uint16_t>(std::get<std::int32_t>(value)));
    else
        Store(place, std::get<std::int32_t>(value));
    // Marks the whole group as set, including fields that share the word and are stored later or
    // not at all.
    if (field.present != kUnlessZero)
        Store<std::uint32_t>(&record[field.present], 1);
}

bool IsZero(const FieldValue& value)
{
    // Compares with the default of whichever type is held: 0, 0.0 or an empty text.
    return std::visit([]<class Value>(const Value& held) { return held == Value(); }, value);
}

RecordValues Decode(ByteSpan record, std::initializer_list<Fields> parts)
{
    RecordValues values;
    for (const Fields fields : parts) {
        for (const Field& field : fields) {
            FieldValue value = LoadField(record, field);
            // A magnification of 0 is kept if its word is set, whereas a "TintDisplayState" of 0
            // is left out, because it has no word to tell 0 from unset.
            if (field.present == kUnlessZero ? !IsZero(value)
                                             : Load<std::uint32_t>(&record[field.present]) != 0)
                values.push_back({field.name, std::move(value)});
        }
    }
    return values;
}

TiffTagEntry Encode(std::size_t size, std::uint32_t version, std::initializer_list<Fields> parts,
                    const ValueSource& source)
{
    Bytes record(size);
    // The version lies at offset 0, so no presence word can be there, and 0 is free to serve as
    // kUnlessZero.
    Store(record.data(), version);
    bool hasContent = false;
    for (const Fields fields : parts) {
        std::size_t group = kUnlessZero;
        for (const Field& field : fields) {
            // True if the field before had the same presence word. The exchange also notes this
            // field's word for the next round.
            const bool follows = std::exchange(group, field.present) == field.present;
            // The first field of the group was not stored, so the rest are not even asked for.
            // Storing "CaptureBinningY" without "CaptureBinningX" would set the shared word and
            // make X read as 0.
            if (follows && group != kUnlessZero && record[group] == 0)
                continue;
            const std::optional<FieldValue> value = source(field.name, KindOf(field));
            // An empty text counts as missing and leaves its presence word at 0.
            if (!value || (field.storage == kText && IsZero(*value)))
                continue;
            StoreField(record, field, *value);
            hasContent = true;
        }
    }
    return hasContent ? TiffTagEntry{TIFF_BYTE, std::move(record)} : TiffTagEntry();
}

bool HasVersion(ByteSpan record, std::size_t size, std::uint32_t lastVersion)
{
    // The size comes first, so that the version word is known to be there before it is loaded.
    if (record.size() != size)
        return false;
    const auto version = Load<std::uint32_t>(record.data());
    return version >= 1 && version <= lastVersion;
}

RecordValues DecodeImageInfo(ByteSpan record, Fields tail)
{
    RecordValues values = Decode(record, {kImageInfoHead, tail});
    // Removes only exact matches: a tint of -1 here, and below a channel name that is marked as
    // set but empty.
    std::erase(values, NamedValue{kTint, kNoTint});
    std::erase(values, NamedValue{u"ChannelName", ""});

    const auto isWavelength = [](const NamedValue& field) {
        return field.name == kStartingWavelength || field.name == kEndingWavelength;
    };
    const auto isPositiveWavelength = [&](const NamedValue& field) {
        return isWavelength(field) && std::get<double>(field.value) > 0;
    };
    // The wavelengths stand for a band and are kept only as a pair. With a start of 500 and an end
    // of 0 only one is positive, so the start is removed too.
    if (std::ranges::count_if(values, isPositiveWavelength) != 2)
        std::erase_if(values, isWavelength);
    return values;
}

} // namespace

// Takes the first value of that name out of the list, so that what remains is what the caller has
// not yet dealt with.
std::optional<FieldValue> TakeValue(RecordValues& values, std::u16string_view name)
{
    const auto found = std::ranges::find(values, name, &NamedValue::name);
    if (found == values.end())
        return std::nullopt;
    // Moved out before the erase, which invalidates the iterator.
    std::optional<FieldValue> value = std::move(found->value);
    values.erase(found);
    return value;
}

std::optional<RecordValues> DecodeImageInfo(const TiffTagEntry& tag)
{
    // This form is known by its size alone; its first word is not looked at.
    if (tag.ByteValues().size() != kImageInfoSize)
        return std::nullopt;
    return DecodeImageInfo(tag.data, kImageInfoTail);
}

std::optional<RecordValues> DecodeVersionedImageInfo(const TiffTagEntry& tag)
{
    if (!HasVersion(tag.ByteValues(), kVersionedImageInfoSize, kLastImageInfoVersion))
        return std::nullopt;
    return DecodeImageInfo(tag.data, kVersionedImageInfoTail);
}

std::optional<FrameInfo> DecodeFrameInfo(const TiffTagEntry& tag)
{
    if (!HasVersion(tag.ByteValues(), kFrameInfoSize, kLastFrameInfoVersion))
        return std::nullopt;
    // One record is decoded twice, once with each table, to keep capture and frame values apart.
    return FrameInfo{Decode(tag.data, {kCaptureFields}), Decode(tag.data, {kFrameFields})};
}

TiffTagEntry EncodeImageInfo(const ValueSource& source)
{
    // Encode sees one field at a time, so whether both ends of the band exist is settled
    // beforehand. The source is therefore asked for them twice and must give the same answer.
    const bool hasBand =
        source(kStartingWavelength, FieldKind::Real) && source(kEndingWavelength, FieldKind::Real);
    const auto stored = [&](std::u16string_view name, FieldKind kind) -> std::optional<FieldValue> {
        if (!hasBand && (name == kStartingWavelength || name == kEndingWavelength))
            return std::nullopt;
        std::optional<FieldValue> value = source(name, kind);
        // A missing value does not equal kNoTint and is passed on as missing.
        if (name == kTint && value == FieldValue(kNoTint))
            return std::nullopt;
        return value;
    };
    return Encode(kImageInfoSize, 0, {kImageInfoHead, kImageInfoTail}, stored);
}

TiffTagEntry EncodeCaptureInfo(const ValueSource& source)
{
    // The record has its full size, but the frame fields stay 0 and so read back as unset.
    return Encode(kFrameInfoSize, kWrittenFrameInfoVersion, {kCaptureFields}, source);
}

TiffTagEntry EncodeFrameInfo(const ValueSource& source)
{
    return Encode(kFrameInfoSize, kWrittenFrameInfoVersion, {kCaptureFields, kFrameFields}, source);
}

} // namespace hx::tiff
