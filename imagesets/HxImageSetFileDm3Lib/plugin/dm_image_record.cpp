#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_image_record.h"

#include "common/module/module.h"
#include "common/units/length_units.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_texts.h"
#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace hx::dm3 {
namespace {

using imagesets::kCannotOpenSetFile;
using imagesets::kCorruptSetData;
using imagesets::kCorruptSetHeader;
using imagesets::kInvalidTiffTag;
using imagesets::kSetNotSupported;

constexpr std::uint64_t kLargestSize = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kLargestDataBytes = std::uint64_t{1} << 63;

/// Micrometres in one of a unit; 1 for a unit that is no length, so that Z keeps the file's
/// numbers.
double MicrometresPerUnit(std::u16string_view units)
{
    const std::optional<hxLengthUnit> unit = HXU::FindLengthUnit(units);
    switch (unit.value_or(hxluNone)) {
    case hxluNanometer:
        return 0.001;
    case hxluMillimeter:
        return 1e3;
    case hxluCentimeter:
        return 1e4;
    case hxluMeter:
        return 1e6;
    case hxluKilometer:
        return 1e9;
    case hxluInch:
        return 25400;
    case hxluFoot:
        return 304800;
    case hxluYard:
        return 914400;
    case hxluMile:
        return 1609344000;
    default:
        return 1;
    }
}

/// Sizes that the host's 32-bit counts hold, and data whose offsets fit in 63 bits.
void CheckSizes(const DmImageFacts& description)
{
    std::uint64_t bytes = description.bytesPerElement;
    for (std::uint32_t d = 0; d < description.numDimensions && d < dm::kDescribedDimensions; ++d) {
        const std::uint64_t size = description.dimensions[d];
        Require(size > 0 && size <= kLargestSize, kCorruptSetHeader,
                "An image of the file has a size of 0 or beyond 2^31 - 1.");
        Require(!__builtin_mul_overflow(bytes, size, &bytes) && bytes <= kLargestDataBytes,
                kCorruptSetHeader, "An image of the file is larger than 2^63 bytes.");
    }
}

LONG SizeOf(const DmImageFacts& description, std::uint32_t dimension)
{
    return dimension < description.numDimensions ? LONG(description.dimensions[dimension]) : 1;
}

/// Plane k lies at (k - origin) x scale, the origin counting planes and the scale in the file's
/// unit. An origin that is no number places no plane.
std::vector<double> ZPositionsOf(DmSourceFile& file, std::uint32_t image,
                                 const DmImageFacts& description, LONG planes)
{
    const dm::DmAxisCalibration& z = description.z;
    if (!description.hasCalibration || description.numDimensions <= 2 || !IsStep(z.scale) ||
        !std::isfinite(z.origin))
        return {};
    const std::u16string units = file.DimensionUnits(image, 2);
    if (units.empty())
        return {};
    const double step = z.scale * MicrometresPerUnit(units);
    std::vector<double> positions;
    for (LONG k = 0; k < planes; ++k)
        positions.push_back((k - z.origin) * step);
    return positions;
}

DmImageRecord RecordOf(DmSourceFile& file, std::uint32_t image)
{
    const DmImageFacts& description = file.Description(image);
    CheckSizes(description);
    DmImageRecord record{.imageIndex = image,
                         .width = SizeOf(description, 0),
                         .height = SizeOf(description, 1),
                         .zPlanes = SizeOf(description, 2),
                         .channels = SizeOf(description, 3),
                         .timePoints = SizeOf(description, 4)};
    std::int64_t planes = std::int64_t{record.zPlanes} * record.channels;
    Require(!__builtin_mul_overflow(planes, std::int64_t{record.timePoints}, &planes) &&
                planes <= std::int64_t(kLargestSize),
            kCorruptSetHeader, "An image of the file has more than 2^31 - 1 planes.");
    record.planeCount = LONG(planes);
    record.zPositions = ZPositionsOf(file, image, description, record.zPlanes);
    // The images of the set are calibrated in these units; taken while the image is open, they
    // stay with the file when it is closed and opened again.
    if (description.hasCalibration) {
        file.SideUnits(image, 0);
        file.SideUnits(image, 1);
    }
    return record;
}

/// Whether a failure to describe an image lies in what the file says of that image alone, rather
/// than in reading the file or in the resources of the process.
bool IsFaultOfImage(const Error& error)
{
    const HRESULT code = error.Code();
    return code == kCorruptSetHeader || code == kCorruptSetData || code == kInvalidTiffTag ||
           code == kSetNotSupported;
}

} // namespace

bool IsStep(double scale)
{
    return std::isfinite(scale) && scale != 0;
}

std::u16string SetBaseName(std::u16string_view path)
{
    const std::size_t dot = path.rfind(u'.');
    Require(dot != path.npos, imagesets::kNoSetFileName, "The file name has no extension.");
    const std::size_t slash = path.rfind(u'/');
    if (slash == path.npos)
        return std::u16string(path.substr(0, dot));
    return dot < slash ? std::u16string() : std::u16string(path.substr(slash + 1, dot - slash - 1));
}

DmSetNames::DmSetNames(std::u16string_view baseName, std::size_t images)
    : numbered_(images > 1), head_(baseName)
{
    if (!numbered_)
        return;
    constexpr std::size_t kConversionLength = 2;
    const std::u16string_view text = HXU::ThisModule().FindString(kSetNumberText);
    const std::size_t number = text.find(u'%');
    Require(number != text.npos, E_FAIL);
    head_.append(u" - ").append(text.substr(0, number));
    tail_ = text.substr(std::min(number + kConversionLength, text.size()));
}

std::u16string DmSetNames::Of(std::uint32_t image) const
{
    std::u16string name;
    Write(image, name);
    return name;
}

void DmSetNames::Write(std::uint32_t image, std::u16string& name) const
{
    // The decimal digits of the number, from the end of the room for the largest.
    std::array<char16_t, std::numeric_limits<std::uint32_t>::digits10 + 2> digits{};
    // Room for the whole name at once: a calibration of each image is named too.
    name.reserve(head_.size() + digits.size() + tail_.size());
    name.assign(head_);
    if (!numbered_)
        return;
    std::size_t first = digits.size();
    for (std::uint64_t number = std::uint64_t{image} + 1; number != 0; number /= 10)
        digits[--first] = char16_t(u'0' + number % 10);
    name.append(digits.data() + first, digits.size() - first).append(tail_);
}

DmFileScan ScanImages(DmSourceFile& file, std::u16string_view baseName)
{
    const dm::DmImageCounts counts = file.Counts();
    Require(counts.imageCount > 0 || counts.thumbnailCount > 0, kCannotOpenSetFile,
            "The file holds neither images nor thumbnails.");
    DmFileScan scan{.imageCount = counts.imageCount,
                    .names = DmSetNames(baseName, counts.imageCount)};
    scan.records.reserve(counts.imageCount);
    for (std::uint32_t i = 0; i < counts.imageCount; ++i) {
        try {
            scan.records.push_back(RecordOf(file, i));
        } catch (const Error& error) {
            if (!IsFaultOfImage(error))
                throw;
            scan.refused.push_back({i, std::current_exception()});
        }
        file.ReleaseImage(i);
        if (scan.refused.size() == kMostRefusedImages) {
            scan.unscanned = counts.imageCount - i - 1;
            break;
        }
    }
    if (scan.records.empty() && !scan.refused.empty())
        std::rethrow_exception(scan.refused.front().reason);
    return scan;
}

} // namespace hx::dm3
