#include "tools/hx/set_description.h"

#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "tools/hx/arrays.h"
#include "tools/hx/image_files.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace hx::cli {
namespace {

/// A wavelength of 0 has not been given.
Json Wavelength(double nanometres)
{
    return nanometres > 0 ? Json(nanometres) : Json();
}

Json TintOf(LONG bgr)
{
    if (bgr == hxTintNone)
        return nullptr;
    return fmt::format("#{:02X}{:02X}{:02X}", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

/// One for each channel of the set: a library that describes none, as for a folder of grey
/// images, leaves them unnamed.
Json ChannelsOf(const api::ImageSet& set)
{
    Json channels = Json::array();
    const api::ImageChannels all = set.Channels();
    for (LONG i = 0; i < all.Count(); ++i) {
        const api::ImageChannel channel = all.Item(i);
        channels.push_back({
            {"name", ToUtf8(channel.As<api::Channel>().Name())},
            {"excitation", Wavelength(channel.ExcitationWavelength())},
            {"emission", Wavelength(channel.EmissionWavelength())},
            {"tint", TintOf(channel.Tint())},
        });
    }
    for (LONG i = all.Count(); i < set.Length(hxsdChannel); ++i)
        channels.push_back(
            {{"name", ""}, {"excitation", nullptr}, {"emission", nullptr}, {"tint", nullptr}});
    return channels;
}

} // namespace

/// The storage's levels, or the image itself as the one level.
Json LevelsOf(const api::Image& image)
{
    const std::vector<double> numbers = ResolutionLevels(image);
    Json levels = Json::array();
    for (std::size_t i = 0; i + kNumbersPerLevel <= numbers.size(); i += kNumbersPerLevel) {
        levels.push_back({{"width", std::llround(numbers[i + 2])},
                          {"height", std::llround(numbers[i + 3])},
                          {"downsample", numbers[i]}});
    }
    if (levels.empty())
        levels.push_back({{"width", image.Width()}, {"height", image.Height()}, {"downsample", 1}});
    return levels;
}

namespace {

/// The distance between successive focus planes, where the set has several and a range of them.
Json ZSpacingOf(const api::ImageSet& set)
{
    const LONG planes = set.Length(hxsdZ);
    const Variant range = set.ZPositions().Range();
    if (planes < 2 || range.IsMissing())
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
Json TimePointsOf(const api::ImageSet& set)
{
    constexpr double kSecondsPerDay = 86400;
    Json seconds = Json::array();
    const api::TimePoints points = set.TimePoints();
    for (LONG i = 0; i < points.Count(); ++i) {
        const double elapsed = (points.Item(i).Time() - points.Item(0).Time()) * kSecondsPerDay;
        seconds.push_back(std::round(elapsed * 1e3) / 1e3);
    }
    return seconds;
}

/// A date of -1 has not been given, nor has the first day of the calendar, 0.
void AddDate(Json& attributes, const char* key, DATE date)
{
    if (date != -1.0 && date != 0.0)
        attributes.emplace(key, IsoDate(date));
}

Json AttributesOf(const api::ImageSet& set)
{
    Json attributes = Json::object();
    for (const auto& [key, text] : {std::pair{"Description", set.Description()},
                                    std::pair{"Experimenter", set.Experimenter()}}) {
        if (!text.empty())
            attributes.emplace(key, ToUtf8(text));
    }
    AddDate(attributes, "Created", set.CreationDate());
    AddDate(attributes, "Modified", set.ModifiedDate());
    AddDate(attributes, "Started", set.StartDate());
    return attributes;
}

Json Describe(const api::ImageSet& set)
{
    const api::FrameSources planes = set.FrameSources();
    const api::Image first = planes.Count() > 0 ? planes.Item(0).Image() : api::Image();
    // A library may calibrate the set's images rather than the set.
    api::SpatialCalib calibration = set.SpatialCalibration();
    if (!calibration && first)
        calibration = first.SpatialCalibration();
    return {
        {"name", ToUtf8(set.Name())},
        {"width", set.Width()},
        {"height", set.Height()},
        {"sampleType", first ? Json(SampleTypeOf(first)) : Json()},
        {"samples", first ? Json(first.Channels()) : Json()},
        {"channels", ChannelsOf(set)},
        {"z", set.Length(hxsdZ)},
        {"time", set.Length(hxsdTime)},
        {"positions", set.Length(hxsdScanPosition)},
        {"sites", set.Length(hxsdSite)},
        {"levels", first ? LevelsOf(first) : Json::array()},
        {"zSpacing", ZSpacingOf(set)},
        {"timePoints", TimePointsOf(set)},
        {"pixelSize", calibration ? Json{calibration.ScaleX(), calibration.ScaleY()} : Json()},
        {"unit", calibration ? Json(ToUtf8(calibration.UnitAbbrev())) : Json()},
        {"intensityPoints", first ? IntensityPointsOf(first) : Json()},
        {"attributes", AttributesOf(set)},
    };
}

} // namespace

std::string SampleTypeOf(const api::Image& image)
{
    return fmt::format("{}{}", image.SampleClass() == hxpsFloat ? "float" : "uint",
                       image.BytesPerSample() * 8);
}

Json IntensityPointsOf(const api::Image& image)
{
    const api::IntensityCalib calibration = image.IntensityCalibration();
    return calibration ? Json(HXU::ToVector<double>(calibration.Points())) : Json();
}

Json DescribeSets(const api::ImageSets& sets)
{
    Json described = Json::array();
    for (LONG i = 0; i < sets.Count(); ++i)
        described.push_back(Describe(sets.Item(Variant(i))));
    return described;
}

} // namespace hx::cli
