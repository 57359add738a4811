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
    const api::ImageChannels all = set.Channels();
    const LONG described = all.Count();
    const LONG count = std::max(described, set.Length(hxsdChannel));
    Json channels = ArrayOf(std::size_t(count));
    for (LONG i = 0; i < count; ++i) {
        Json& channel = channels.emplace_back(ObjectOf(4));
        if (i >= described) {
            channel.emplace("name", "");
            channel.emplace("excitation", nullptr);
            channel.emplace("emission", nullptr);
            channel.emplace("tint", nullptr);
            continue;
        }
        const api::ImageChannel item = all.Item(i);
        channel.emplace("name", ToUtf8(item.As<api::Channel>().Name()));
        channel.emplace("excitation", Wavelength(item.ExcitationWavelength()));
        channel.emplace("emission", Wavelength(item.EmissionWavelength()));
        channel.emplace("tint", TintOf(item.Tint()));
    }
    return channels;
}

} // namespace

/// The storage's levels, or the image itself as the one level.
Json LevelsOf(const api::Image& image)
{
    const std::vector<double> numbers = ResolutionLevels(image);
    Json levels = ArrayOf(std::max<std::size_t>(numbers.size() / kNumbersPerLevel, 1));
    for (std::size_t i = 0; i + kNumbersPerLevel <= numbers.size(); i += kNumbersPerLevel) {
        Json& level = levels.emplace_back(ObjectOf(3));
        level.emplace("width", std::llround(numbers[i + 2]));
        level.emplace("height", std::llround(numbers[i + 3]));
        level.emplace("downsample", numbers[i]);
    }
    if (levels.empty()) {
        Json& level = levels.emplace_back(ObjectOf(3));
        level.emplace("width", image.Width());
        level.emplace("height", image.Height());
        level.emplace("downsample", 1);
    }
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
    const api::TimePoints points = set.TimePoints();
    const LONG count = points.Count();
    Json seconds = ArrayOf(std::size_t(std::max(count, 0)));
    const double first = count > 0 ? points.Item(0).Time() : 0;
    for (LONG i = 0; i < count; ++i) {
        const double elapsed = (points.Item(i).Time() - first) * kSecondsPerDay;
        seconds.emplace_back(std::round(elapsed * 1e3) / 1e3);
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
    Json attributes = ObjectOf(5);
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

} // namespace

Json DescribeSet(const api::ImageSet& set)
{
    const api::FrameSources planes = set.FrameSources();
    const api::Image first = planes.Count() > 0 ? planes.Item(0).Image() : api::Image();
    // A library may calibrate the set's images rather than the set.
    api::SpatialCalib calibration = set.SpatialCalibration();
    if (!calibration && first)
        calibration = first.SpatialCalibration();
    Json described = ObjectOf(17);
    described.emplace("name", ToUtf8(set.Name()));
    described.emplace("width", set.Width());
    described.emplace("height", set.Height());
    described.emplace("sampleType", first ? Json(SampleTypeOf(first)) : Json());
    described.emplace("samples", first ? Json(first.Channels()) : Json());
    described.emplace("channels", ChannelsOf(set));
    described.emplace("z", set.Length(hxsdZ));
    described.emplace("time", set.Length(hxsdTime));
    described.emplace("positions", set.Length(hxsdScanPosition));
    described.emplace("sites", set.Length(hxsdSite));
    described.emplace("levels", first ? LevelsOf(first) : Json::array());
    described.emplace("zSpacing", ZSpacingOf(set));
    described.emplace("timePoints", TimePointsOf(set));
    described.emplace("pixelSize",
                      calibration ? Json{calibration.ScaleX(), calibration.ScaleY()} : Json());
    described.emplace("unit", calibration ? Json(ToUtf8(calibration.UnitAbbrev())) : Json());
    described.emplace("intensityPoints", first ? IntensityPointsOf(first) : Json());
    described.emplace("attributes", AttributesOf(set));
    return described;
}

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
    const LONG count = sets.Count();
    Json described = ArrayOf(std::size_t(std::max(count, 0)));
    for (LONG i = 0; i < count; ++i)
        described.emplace_back(DescribeSet(sets.Item(Variant(i))));
    return described;
}

Json ObjectOf(std::size_t fields)
{
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(fields);
    return object;
}

Json ArrayOf(std::size_t elements)
{
    Json array = Json::array();
    array.get_ref<Json::array_t&>().reserve(elements);
    return array;
}

} // namespace hx::cli
