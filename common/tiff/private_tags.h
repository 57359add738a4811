#pragma once

// The small records among the private tags. A decoder gives nothing for a tag that is absent or
// has the wrong type or length.

#include "common/tiff/directory_tags.h"
#include "interfaces/HxStreamLib/tiff_tags.types.h"

#include <string>

namespace hx::tiff {

/// The text of hxttHXID.
inline constexpr std::string_view kOwnFileMarker = "HX TIFF 4.0";

/// Stands in hxttLENS for a value that is not known.
inline constexpr double kNoLensValue = -1;

/// Whether the first directory of a file says that its private tags are ours.
bool HasOwnFileMarker(const DirectoryTags& tags);

/// From the older interval in milliseconds, which counts in our own files only, or else from
/// hxttFramesPerSecond. It is always positive.
std::optional<double> ReadFrameRate(const DirectoryTags& tags, bool isOwnFile);

/// hxttLMWINSCALTAG: a spatial calibration that can be read without the host that saved it.
struct ScaleRecord {
    std::string name;
    std::string unit;
    /// Units per pixel.
    double scaleX = 1;
    double scaleY = 1;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    double angle = 0;
};

std::optional<ScaleRecord> DecodeScale(const TiffTagEntry& tag);
TiffTagEntry EncodeScale(const ScaleRecord& scale);

/// hxttDISPRANGETAG: black and white. For floating-point data they count 65535ths of the range.
struct DisplayRangeRecord {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    bool isSigned = false;
};

std::optional<DisplayRangeRecord> DecodeDisplayRange(const TiffTagEntry& tag);
TiffTagEntry EncodeDisplayRange(const DisplayRangeRecord& range);

/// hxttFLOATRANGETAG: the values that floating-point data span.
struct FloatRangeRecord {
    double minimum = 0;
    double maximum = 0;
};

std::optional<FloatRangeRecord> DecodeFloatRange(const TiffTagEntry& tag);
/// As DecodeFloatRange, or from the two doubles themselves, as older files hold them.
std::optional<FloatRangeRecord> DecodeFloatRangeOfAnyForm(const TiffTagEntry& tag);
TiffTagEntry EncodeFloatRange(const FloatRangeRecord& range);

struct StagePosition {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> z;
};

/// From hxttXYPOSITION and hxttZPOSITION, and from the older stage record unless both are there.
StagePosition ReadStagePosition(const DirectoryTags& tags);

/// hxttTIMEPOINT, which older files hold as a FILETIME.
std::optional<double> DecodeTimePoint(const TiffTagEntry& tag);

} // namespace hx::tiff
