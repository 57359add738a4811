/*
 * Translates between the raw bytes of small private tags and plain structs, and chooses which tag
 * to believe where two can hold the same fact. Decoders check the size of a tag before they take
 * fields from it, then read in sequence, so the order of the statements is the layout of the
 * record. An encoder writes the same sequence and has to change together with its decoder. No
 * state is kept between calls.
 */
#include "common/tiff/private_tags.h"

#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"

#include <array>

namespace hx::tiff {
namespace {

constexpr double kMillisecondsPerSecond = 1000;

// 10 reserved bytes, 1 flag, two texts of 128 bytes and five doubles make 10 + 1 + 256 + 40 = 307.
constexpr std::size_t kScaleRecordSize = 307;
constexpr std::size_t kScaleReservedBytes = 10;
constexpr std::size_t kScaleTextWidth = 128;
constexpr std::uint8_t kCalibrated = 1;

constexpr std::size_t kDisplayRangeSize = 12;
constexpr std::uint32_t kDisplayRangeEnd = 0x00FF0000;

constexpr std::size_t kStageRecordSize = 312;
constexpr double kStageRecordZUnit = 1000;

// Cuts a text to 127 bytes, so that at least one of the 128 in its field is left over.
std::string_view WithRoomForNul(std::string_view text)
{
    return text.substr(0, kScaleTextWidth - 1);
}

} // namespace

bool HasOwnFileMarker(const DirectoryTags& tags)
{
    // The older tag is asked only if the newer one is absent or empty; any other text in the newer
    // one settles the answer as no. Without a text in either, the comparison is false.
    const std::optional<std::string_view> marker = tags.Private(hxttHXID).Text();
    const bool isMarked = marker && !marker->empty();
    return (isMarked ? marker : tags.Private(hxttHXIDOld).Text()) == kOwnFileMarker;
}

std::optional<double> ReadFrameRate(const DirectoryTags& tags, bool isOwnFile)
{
    // The division takes the interval as unsigned, so the rate is positive even if the stored
    // number is negative. 0 would divide by zero; it and -1 fall through to the other tag. An
    // interval of 40 gives 1000 / 40 = 25.
    const std::vector<std::int32_t> interval = tags.Private(hxttFRAME_RATE).Longs();
    if (isOwnFile && interval.size() == 1 && interval[0] != 0 && interval[0] != -1)
        return kMillisecondsPerSecond / static_cast<std::uint32_t>(interval[0]);

    const std::vector<double> rate = tags.Private(hxttFramesPerSecond).Doubles(1);
    return !rate.empty() && rate[0] > 0 ? std::optional(rate[0]) : std::nullopt;
}

std::optional<ScaleRecord> DecodeScale(const TiffTagEntry& tag)
{
    ByteReader in(tag.data);
    if (in.Size() < kScaleRecordSize || in.Skip(kScaleReservedBytes).U8() != kCalibrated)
        return std::nullopt;

    ScaleRecord scale;
    scale.name = in.FixedText(kScaleTextWidth);
    scale.unit = in.FixedText(kScaleTextWidth);
    const double pixelsPerUnitX = in.F64();
    const double pixelsPerUnitY = in.F64();
    // Turns down zero, subnormal, infinite and NaN values, so that the reciprocals below are
    // finite: 4 pixels per unit become 0.25 units per pixel.
    if (!std::isnormal(pixelsPerUnitX) || !std::isnormal(pixelsPerUnitY))
        return std::nullopt;
    scale.scaleX = 1 / pixelsPerUnitX;
    scale.scaleY = 1 / pixelsPerUnitY;
    scale.originX = Saturate(in.F64());
    scale.originY = Saturate(in.F64());
    // An unusable angle does not cost the whole calibration; it becomes 0.
    const double angle = in.F64();
    scale.angle = std::isfinite(angle) ? angle : 0;
    return scale;
}

TiffTagEntry EncodeScale(const ScaleRecord& scale)
{
    ByteWriter out;
    out.Zeros(kScaleReservedBytes).U8(kCalibrated);
    out.FixedText(WithRoomForNul(scale.name), kScaleTextWidth);
    out.FixedText(WithRoomForNul(scale.unit), kScaleTextWidth);
    out.F64(1 / scale.scaleX).F64(1 / scale.scaleY);
    out.F64(scale.originX).F64(scale.originY).F64(scale.angle);
    return {TIFF_BYTE, out.Release()};
}

std::optional<DisplayRangeRecord> DecodeDisplayRange(const TiffTagEntry& tag)
{
    ByteReader in(tag.ByteValues());
    if (in.Size() != kDisplayRangeSize)
        return std::nullopt;
    DisplayRangeRecord range;
    range.low = in.U16();
    range.high = in.U16();
    // The stored flag is the reverse of the field: 0 means signed. The word before it and the four
    // bytes after it are ignored.
    range.isSigned = in.Skip(sizeof(std::uint16_t)).U16() == 0;
    return range.high != 0 && range.high >= range.low ? std::optional(range) : std::nullopt;
}

TiffTagEntry EncodeDisplayRange(const DisplayRangeRecord& range)
{
    ByteWriter out;
    // Unsigned data from 10 to 200 become the words 10, 200, 0, 1. The closing constant fills the
    // record up to the 12 bytes that the decoder insists on.
    out.U16(range.low).U16(range.high).U16(0).U16(range.isSigned ? 0 : 1).U32(kDisplayRangeEnd);
    return {TIFF_BYTE, out.Release()};
}

// Files have always declared the two doubles as eight SHORTs.

std::optional<FloatRangeRecord> DecodeFloatRange(const TiffTagEntry& tag)
{
    ByteReader in(tag.data);
    if ((tag.type != TIFF_SHORT && tag.type != TIFF_SSHORT) || in.Size() != 2 * sizeof(double))
        return std::nullopt;
    const FloatRangeRecord range{in.F64(), in.F64()};
    // NaN fails the first comparison. The second turns down infinite ends, and also finite ones
    // whose difference overflows, such as -1e308 and 1e308.
    const bool usable =
        range.minimum <= range.maximum && std::isfinite(range.maximum - range.minimum);
    return usable ? std::optional(range) : std::nullopt;
}

std::optional<FloatRangeRecord> DecodeFloatRangeOfAnyForm(const TiffTagEntry& tag)
{
    if (const std::optional<FloatRangeRecord> range = DecodeFloatRange(tag))
        return range;
    const std::vector<double> ends = tag.Doubles(2);
    // The negated comparison also catches NaN, which a plain test for greater would let through.
    if (ends.size() != 2 || !(ends[0] <= ends[1]) || !std::isfinite(ends[1] - ends[0]))
        return std::nullopt;
    return FloatRangeRecord{ends[0], ends[1]};
}

TiffTagEntry EncodeFloatRange(const FloatRangeRecord& range)
{
    return TiffTagEntry::Of(TIFF_SHORT, std::array{range.minimum, range.maximum});
}

StagePosition ReadStagePosition(const DirectoryTags& tags)
{
    StagePosition position;
    if (const std::vector<double> xy = tags.Private(hxttXYPOSITION).Doubles(2); !xy.empty())
        position = {xy[0], xy[1], std::nullopt};
    if (const std::vector<double> z = tags.Private(hxttZPOSITION).Doubles(1); !z.empty())
        position.z = z[0];

    const TiffTagEntry& record = tags.Private(hxttSTAGE_FRAMEINFO);
    // The record is needed if x or z is still unset. Size and count must both be 312, so its
    // elements are single bytes.
    if ((position.x && position.z) || record.data.size() != kStageRecordSize ||
        record.Count() != kStageRecordSize)
        return position;
    ByteReader in(record.data);
    // Braces evaluate from left to right, which keeps the reads in the order x, y, z. A z from its
    // own tag wins over the record, but x and y are replaced. A stored z of 0.5 becomes 500.
    return {in.F64(), in.F64(), position.z.value_or(in.F64() * kStageRecordZUnit)};
}

std::optional<double> DecodeTimePoint(const TiffTagEntry& tag)
{
    if (const std::vector<double> time = tag.Doubles(1); !time.empty())
        return time[0];
    // Two 32-bit values are taken together as one 64-bit time, and only after the tag has failed
    // to give a double.
    if (tag.Longs().size() == 2)
        return DateFromFileTime(FileTimeFromTicks(Load<std::uint64_t>(tag.data.data())));
    return std::nullopt;
}

} // namespace hx::tiff
