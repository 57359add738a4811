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
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"
#include "tools/hx/arrays.h"
#include "tools/hx/image_files.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

namespace hx::cli {
namespace {

/// A wavelength of 0 has not been given.
void WriteWavelength(DescriptionWriter& writer, std::string_view key, double nanometres)
{
    if (nanometres > 0)
        writer.Number(key, nanometres);
    else
        writer.Null(key);
}

/// "#RRGGBB" of 0x00BBGGRR, written digit by digit: a sweep has a tint for each of its steps.
void WriteTint(DescriptionWriter& writer, LONG bgr)
{
    if (bgr == hxTintNone) {
        writer.Null("tint");
        return;
    }
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    char text[] = "#RRGGBB";
    for (std::size_t i = 0; i < 3; ++i) {
        const ULONG component = (ULONG(bgr) >> (8 * i)) & 0xFF;
        text[1 + 2 * i] = kDigits[component >> 4];
        text[2 + 2 * i] = kDigits[component & 0xF];
    }
    writer.Text("tint", {text, sizeof text - 1});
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
            writer.Text("name", ToUtf8(item.As<api::Channel>().Name()));
            WriteWavelength(writer, "excitation", item.ExcitationWavelength());
            WriteWavelength(writer, "emission", item.EmissionWavelength());
            WriteTint(writer, item.Tint());
        } else {
            writer.Text("name", "");
            writer.Null("excitation");
            writer.Null("emission");
            writer.Null("tint");
        }
        writer.EndItem();
    }
    writer.EndList();
}

} // namespace

void WriteLevels(DescriptionWriter& writer, const api::Image& image)
{
    const std::vector<double> numbers = ResolutionLevels(image);
    writer.BeginList("levels");
    for (std::size_t i = 0; i + kNumbersPerLevel <= numbers.size(); i += kNumbersPerLevel) {
        writer.BeginItem();
        writer.Integer("width", std::llround(numbers[i + 2]));
        writer.Integer("height", std::llround(numbers[i + 3]));
        writer.Number("downsample", numbers[i]);
        writer.EndItem();
    }
    // The image itself, whose downsample of 1 is written as a whole number.
    if (numbers.size() < kNumbersPerLevel) {
        writer.BeginItem();
        writer.Integer("width", image.Width());
        writer.Integer("height", image.Height());
        writer.Integer("downsample", 1);
        writer.EndItem();
    }
    writer.EndList();
}

namespace {

/// The distance between successive focus planes, where the set has several (`planes`) and a
/// range of them.
void WriteZSpacing(DescriptionWriter& writer, const api::ImageSet& set, LONG planes)
{
    const Variant range = planes < 2 ? Variant() : set.ZPositions().Range();
    if (range.IsMissing()) {
        writer.Null("zSpacing");
        return;
    }
    // The host keeps a range as one DOUBLERANGE record.
    const auto [low, high] = HXU::ToRecord<DOUBLERANGE>(range);
    writer.Number("zSpacing", (high - low) / (planes - 1));
}

/// As far as they are doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// In ISO 8601, to the second, in the local time zone; nothing for a day before the year 100 or
/// after 9999, which a date's text cannot name.
std::optional<std::string> IsoDate(DATE date)
{
    constexpr DATE kFirstDay = -657434.0;
    constexpr DATE kDayAfterTheLast = 2958466.0;
    if (!(date >= kFirstDay && date < kDayAfterTheLast))
        return std::nullopt;
    // In whole seconds, since a clock's own ticks cannot count the days up to the year 9999.
    const auto milliseconds = std::llround(UnixTimeFromDate(date) * 1e3);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}", fmt::localtime(std::time_t(milliseconds / 1000)));
}

/// The distance from a double to the next one away from 0.
double UnitInTheLastPlace(double value)
{
    const double magnitude = std::abs(value);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) + 1) - magnitude;
}

/// Every whole number up to it is a double.
constexpr double kExactWholeNumbers = 9007199254740992.0;

/// Of a value from 0 to kExactWholeNumbers: the standard rounding is a library call on the base
/// instruction set, and a series has millions of time points.
double WholeBelow(double value)
{
    return double(Truncate<std::int64_t>(value));
}

double WholeAbove(double value)
{
    const double whole = WholeBelow(value);
    return whole < value ? whole + 1 : whole;
}

constexpr int kMostPlaces = std::size(kPowersOfTen) - 1;

/// Of a magnitude below 1e15: to the 15 digits that a double keeps of any decimal, or to the
/// last of the places that kPowersOfTen gives. The places are sought from `places`, near which
/// they mostly are.
double ToFifteenDigits(double magnitude, int places)
{
    while (places > 0 && magnitude * kPowersOfTen[places] >= 1e15)
        --places;
    while (places < kMostPlaces && magnitude * kPowersOfTen[places + 1] < 1e15)
        ++places;
    const double scale = kPowersOfTen[places];
    return WholeBelow(magnitude * scale + 0.5) / scale;
}

/// The seconds from `first` to `time`, both in days: the shortest decimal that lies within two
/// units in the last place of each of them, since a library that gives a time in seconds divides
/// it into days, and digits beyond tell of that division rather than of the time; where that
/// would take more than 15 digits, the difference to 15 digits, as many as a double keeps.
double ElapsedSeconds(DATE time, DATE first)
{
    constexpr double kSecondsPerDay = 86400;
    const double days = time - first;
    const double margin = 2 * (UnitInTheLastPlace(time) + UnitInTheLastPlace(first));
    const double seconds = days * kSecondsPerDay;
    const double low = (std::abs(days) - margin) * kSecondsPerDay;
    const double high = (std::abs(days) + margin) * kSecondsPerDay;
    if (!(high < 1e15))
        return seconds;
    if (low <= 0)
        return 0;
    const auto fifteenDigits = [&](int places) {
        return std::copysign(ToFifteenDigits(std::abs(seconds), places), days);
    };
    // The fewest decimal places that have a decimal between the two: a decimal of fewer places
    // is one of more, and a grid too fine to count holds one, so the search halves the range.
    const auto fits = [&](int places) {
        const double scale = kPowersOfTen[places];
        return high * scale >= kExactWholeNumbers || WholeAbove(low * scale) <= high * scale;
    };
    if (!fits(kMostPlaces))
        return fifteenDigits(kMostPlaces);
    int places = 0;
    for (int most = kMostPlaces; places < most;) {
        const int middle = (places + most) / 2;
        if (fits(middle))
            most = middle;
        else
            places = middle + 1;
    }
    const double scale = kPowersOfTen[places];
    if (high * scale >= 1e15)
        return fifteenDigits(places);
    // Of the decimals between, the one nearest the difference.
    const double nearest = std::clamp(WholeBelow(std::abs(seconds) * scale + 0.5),
                                      WholeAbove(low * scale), WholeBelow(high * scale));
    return std::copysign(nearest / scale, days);
}

/// Seconds after the first time point: libraries give some as dates and others as times of day.
std::vector<double> TimePointsOf(const api::ImageSet& set)
{
    const api::TimePoints points = set.TimePoints();
    const LONG count = points.Count();
    std::vector<double> seconds(std::size_t(std::max(count, LONG(0))));
    for (LONG i = 0; i < count; ++i)
        seconds[std::size_t(i)] = points.Item(i).Time();
    const double first = count > 0 ? seconds.front() : 0;
    for (double& time : seconds)
        time = ElapsedSeconds(time, first);
    return seconds;
}

/// A date of -1 has not been given, nor has the first day of the calendar, 0.
void WriteDate(DescriptionWriter& writer, const char* key, DATE date)
{
    if (date == -1.0 || date == 0.0)
        return;
    if (const std::optional<std::string> text = IsoDate(date))
        writer.Text(key, *text);
}

void WriteAttributes(DescriptionWriter& writer, const api::ImageSet& set)
{
    writer.BeginObject("attributes");
    for (const auto& [key, text] : {std::pair{"Description", set.Description()},
                                    std::pair{"Experimenter", set.Experimenter()}}) {
        if (!text.empty())
            writer.Text(key, ToUtf8(text));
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
    writer.Text("name", ToUtf8(set.Name()));
    writer.Integer("width", set.Width());
    writer.Integer("height", set.Height());
    if (first) {
        writer.Text("sampleType", SampleTypeOf(first));
        writer.Integer("samples", first.Channels());
    } else {
        writer.Null("sampleType");
        writer.Null("samples");
    }
    WriteChannels(writer, set);
    const LONG planes = set.Length(hxsdZ);
    writer.Integer("z", planes);
    writer.Integer("time", set.Length(hxsdTime));
    writer.Integer("positions", set.Length(hxsdScanPosition));
    writer.Integer("sites", set.Length(hxsdSite));
    if (first) {
        WriteLevels(writer, first);
    } else {
        writer.BeginList("levels");
        writer.EndList();
    }
    WriteZSpacing(writer, set, planes);
    writer.Numbers("timePoints", TimePointsOf(set));
    if (calibration) {
        const double scale[] = {calibration.ScaleX(), calibration.ScaleY()};
        writer.Numbers("pixelSize", scale);
        writer.Text("unit", ToUtf8(calibration.UnitAbbrev()));
    } else {
        writer.Null("pixelSize");
        writer.Null("unit");
    }
    api::IntensityCalib intensity;
    if (first)
        intensity = first.IntensityCalibration();
    if (intensity)
        writer.Numbers("intensityPoints", HXU::ToVector<double>(intensity.Points()));
    else
        writer.Null("intensityPoints");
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
