#include "tools/hx/set_description.h"

#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "tools/hx/arrays.h"
#include "tools/hx/image_files.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace hx::cli {
namespace {

/// A wavelength of 0 has not been given.
Json Wavelength(double nanometres)
{
    return nanometres > 0 ? Json(nanometres) : Json();
}

/// "#RRGGBB" of 0x00BBGGRR, written digit by digit: a sweep has a tint for each of its steps.
Json TintOf(LONG bgr)
{
    if (bgr == hxTintNone)
        return nullptr;
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text(7, '#');
    for (std::size_t i = 0; i < 3; ++i) {
        const ULONG component = (ULONG(bgr) >> (8 * i)) & 0xFF;
        text[1 + 2 * i] = kDigits[component >> 4];
        text[2 + 2 * i] = kDigits[component & 0xF];
    }
    return text;
}

/// One for each channel of the set: a library that describes none, as for a folder of grey
/// images, leaves them unnamed.
void WriteChannels(DescriptionWriter& writer, const api::ImageSet& set)
{
    const api::ImageChannels all = set.Channels();
    const LONG described = all.Count();
    const LONG count = std::max(described, set.Length(hxsdChannel));
    writer.BeginList("channels");
    for (LONG i = 0; i < count; ++i) {
        writer.BeginItem();
        if (i < described) {
            const api::ImageChannel item = all.Item(i);
            writer.Value("name", ToUtf8(item.As<api::Channel>().Name()));
            writer.Value("excitation", Wavelength(item.ExcitationWavelength()));
            writer.Value("emission", Wavelength(item.EmissionWavelength()));
            writer.Value("tint", TintOf(item.Tint()));
        } else {
            writer.Value("name", "");
            writer.Value("excitation", nullptr);
            writer.Value("emission", nullptr);
            writer.Value("tint", nullptr);
        }
        writer.EndItem();
    }
    writer.EndList();
}

void WriteLevel(DescriptionWriter& writer, Json width, Json height, Json downsample)
{
    writer.BeginItem();
    writer.Value("width", std::move(width));
    writer.Value("height", std::move(height));
    writer.Value("downsample", std::move(downsample));
    writer.EndItem();
}

} // namespace

void WriteLevels(DescriptionWriter& writer, const api::Image& image)
{
    const std::vector<double> numbers = ResolutionLevels(image);
    writer.BeginList("levels");
    for (std::size_t i = 0; i + kNumbersPerLevel <= numbers.size(); i += kNumbersPerLevel)
        WriteLevel(writer, std::llround(numbers[i + 2]), std::llround(numbers[i + 3]), numbers[i]);
    if (numbers.size() < kNumbersPerLevel)
        WriteLevel(writer, image.Width(), image.Height(), 1);
    writer.EndList();
}

namespace {

/// The distance between successive focus planes, where the set has several and a range of them.
Json ZSpacingOf(const api::ImageSet& set)
{
    const LONG planes = set.Length(hxsdZ);
    if (planes < 2)
        return nullptr;
    const Variant range = set.ZPositions().Range();
    if (range.IsMissing())
        return nullptr;
    // The host keeps a range as one DOUBLERANGE record.
    const auto [low, high] = HXU::ToRecord<DOUBLERANGE>(range);
    return (high - low) / (planes - 1);
}

/// In ISO 8601, to the millisecond.
std::string IsoDate(DATE date)
{
    const auto milliseconds = std::chrono::milliseconds(std::llround(UnixTimeFromDate(date) * 1e3));
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}", std::chrono::sys_time(milliseconds));
}

/// Seconds after the first time point: libraries give some as dates and others as times of day.
std::vector<double> TimePointsOf(const api::ImageSet& set)
{
    constexpr double kSecondsPerDay = 86400;
    const api::TimePoints points = set.TimePoints();
    const LONG count = points.Count();
    std::vector<double> seconds(std::size_t(std::max(count, LONG(0))));
    for (LONG i = 0; i < count; ++i)
        seconds[std::size_t(i)] = points.Item(i).Time();
    const double first = count > 0 ? seconds.front() : 0;
    for (double& time : seconds) {
        const double elapsed = (time - first) * kSecondsPerDay;
        time = std::round(elapsed * 1e3) / 1e3;
    }
    return seconds;
}

/// A date of -1 has not been given, nor has the first day of the calendar, 0.
void WriteDate(DescriptionWriter& writer, const char* key, DATE date)
{
    if (date != -1.0 && date != 0.0)
        writer.Value(key, IsoDate(date));
}

void WriteAttributes(DescriptionWriter& writer, const api::ImageSet& set)
{
    writer.BeginObject("attributes");
    for (const auto& [key, text] : {std::pair{"Description", set.Description()},
                                    std::pair{"Experimenter", set.Experimenter()}}) {
        if (!text.empty())
            writer.Value(key, ToUtf8(text));
    }
    WriteDate(writer, "Created", set.CreationDate());
    WriteDate(writer, "Modified", set.ModifiedDate());
    WriteDate(writer, "Started", set.StartDate());
    writer.EndObject();
}

/// The image of the set's first plane, if it has one. The origin comes first in the order of the
/// planes, so where it has a plane the host need not list them all.
api::Image FirstImage(const api::ImageSet& set, const api::ImageSetLocations& origin)
{
    if (const api::FrameSource plane = set.FrameSource(origin))
        return plane.Image();
    const api::FrameSources planes = set.FrameSources();
    return planes.Count() > 0 ? planes.Item(0).Image() : api::Image();
}

/// The fields of one set; `origin` is the first location of every set.
void WriteSet(DescriptionWriter& writer, const api::ImageSet& set,
              const api::ImageSetLocations& origin)
{
    const api::Image first = FirstImage(set, origin);
    // A library may calibrate the set's images rather than the set.
    api::SpatialCalib calibration = set.SpatialCalibration();
    if (!calibration && first)
        calibration = first.SpatialCalibration();
    writer.Value("name", ToUtf8(set.Name()));
    writer.Value("width", set.Width());
    writer.Value("height", set.Height());
    writer.Value("sampleType", first ? Json(SampleTypeOf(first)) : Json());
    writer.Value("samples", first ? Json(first.Channels()) : Json());
    WriteChannels(writer, set);
    writer.Value("z", set.Length(hxsdZ));
    writer.Value("time", set.Length(hxsdTime));
    writer.Value("positions", set.Length(hxsdScanPosition));
    writer.Value("sites", set.Length(hxsdSite));
    if (first) {
        WriteLevels(writer, first);
    } else {
        writer.BeginList("levels");
        writer.EndList();
    }
    writer.Value("zSpacing", ZSpacingOf(set));
    writer.Numbers("timePoints", TimePointsOf(set));
    writer.Value("pixelSize",
                 calibration ? Json{calibration.ScaleX(), calibration.ScaleY()} : Json());
    writer.Value("unit", calibration ? Json(ToUtf8(calibration.UnitAbbrev())) : Json());
    writer.Value("intensityPoints", first ? IntensityPointsOf(first) : Json());
    WriteAttributes(writer, set);
}

} // namespace

std::string SampleTypeOf(const api::Image& image)
{
    std::string type = image.SampleClass() == hxpsFloat ? "float" : "uint";
    const fmt::format_int bits(image.BytesPerSample() * 8);
    return type.append(bits.data(), bits.size());
}

Json IntensityPointsOf(const api::Image& image)
{
    const api::IntensityCalib calibration = image.IntensityCalibration();
    return calibration ? Json(HXU::ToVector<double>(calibration.Points())) : Json();
}

void WriteSets(DescriptionWriter& writer, const api::ImageSets& sets)
{
    const LONG count = sets.Count();
    const auto origin = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    writer.BeginList("sets");
    for (LONG i = 0; i < count; ++i) {
        writer.BeginItem();
        WriteSet(writer, sets.Item(Variant(i)), origin);
        writer.EndItem();
    }
    writer.EndList();
}

} // namespace hx::cli
