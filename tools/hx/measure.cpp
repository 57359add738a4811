/*
 * Measures the regions that a threshold finds in the first frame of an image and prints them as
 * comma-separated rows on standard output, with a one-line summary on standard error. One regions
 * object carries the work: the threshold fills it, and the count, the measurements and the mask
 * are then read from it, so the threshold has to run first. Each measurement becomes a column with
 * one value for each region, and the table is printed once the columns are complete. Listing the
 * measurements needs no threshold, only a regions object to ask.
 */
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/images.h"
#include "platform/automation/enum_variant.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"
#include "tools/hx/arrays.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

#include <cmath>

namespace hx::cli {
namespace {

// One column of the table. `values` is indexed by region, from 0, and an empty `unit` leaves the
// brackets out of the heading.
struct Column {
    std::string name;
    std::string unit;
    std::vector<double> values;
};

/// The library's texts are keys, which it leaves to the user interface to put into words.
std::string InWords(std::u16string text)
{
    constexpr std::pair<std::u16string_view, std::u16string_view> kWords[] = {
        {u"Pixel unit abbrev", u"pixel"},
        {u"Luminance unit abbrev", u"level"},
        {u"Degree unit abbrev", u"degree"},
    };
    // Keys that, read as words, misspell their measurement or turn its ratio upside down.
    constexpr std::pair<std::u16string_view, std::u16string_view> kMisleadingKeys[] = {
        {u"Perimeter over convex perimeter desc", u"convex perimeter over perimeter"},
        {u"blbm_area ratio desc", u"area over the area with its holes"},
        {u"mumber of holes desc", u"number of holes"},
    };
    constexpr std::u16string_view kDescriptionMark = u" desc";

    // These are compared whole and before anything is replaced or cut: they end in " desc"
    // themselves, so "mumber of holes desc" would no longer match once its ending was gone.
    for (const auto& [key, words] : kMisleadingKeys) {
        if (text == key)
            return ToUtf8(words);
    }
    // Unlike the keys above, these are replaced wherever they stand within a longer text.
    for (const auto& [key, word] : kWords)
        text = ReplaceAll(text, key, word);
    if (text.ends_with(kDescriptionMark))
        text.resize(text.size() - kDescriptionMark.size());
    return ToUtf8(text);
}

std::string TextAttribute(const api::Measure& measure, hxMeasurementAttributeID attribute)
{
    return InWords(ValueOr(measure.Attributes(attribute), std::u16string()));
}

// True where a measurement gives one number for each region, which is the only shape that a Column
// can hold.
bool IsScalar(const api::Measure& measure)
{
    return measure.Attributes(hxmaidOneDimPerFeature).As<bool>();
}

api::Regions RegionsOf(const Session& session, const api::Image& image)
{
    return session.Engine().MemberObject(image, u"RegionFeatures").As<api::Regions>();
}

/// The measurements that give one number for each region.
std::vector<api::Measure> ScalarMeasures(const api::Regions& regions)
{
    const api::Measures measures = regions.As<api::BasicFeatures>().Measures();
    // The collection is filled first, so that the loop sees what the libraries offer and not only
    // what was already chosen.
    measures.AddAll();
    std::vector<api::Measure> scalars;
    for (const Variant& member : Enumerate(measures.Get())) {
        if (const auto measure = api::Measure::Query(member); IsScalar(measure))
            scalars.push_back(measure);
    }
    return scalars;
}

std::vector<api::Measure> ChooseMeasures(const api::Regions& regions,
                                         const std::vector<std::string>& names)
{
    // "all" has this meaning only when it stands alone; beside other names it is looked up as the
    // name of a measurement.
    if (names == std::vector<std::string>{"all"})
        return ScalarMeasures(regions);

    const api::Measures measures = regions.As<api::BasicFeatures>().Measures();
    std::vector<api::Measure> chosen;
    for (const std::string& name : names) {
        api::Measure measure;
        // The result is dropped on purpose: a lookup that fails leaves `measure` empty, and the
        // test below turns that into a usage error that names the measurement. The empty test
        // comes first there, so an empty measure is never asked for its attributes.
        ToHResult([&] { measure = measures.Item(FromUtf8(name)); });
        if (!measure || !IsScalar(measure))
            throw UsageError("--measures: " + name + " is not among those of hx measure --list");
        // Columns follow the order of the names given, and a name given twice makes two columns.
        chosen.push_back(measure);
    }
    return chosen;
}

/// The ranges of a threshold, as the user would give one: "39:255", or one for each channel.
std::string RangesText(const Variant& ranges)
{
    const SAFEARRAY* array = ArrayOf(ranges);
    // The array's memory is read in place as DOUBLERANGE below, without conversion, so anything
    // but an array of records is refused here.
    Require(ranges.Type() == (VT_ARRAY | VT_RECORD) && array, E_UNEXPECTED);
    const std::span ends(static_cast<const DOUBLERANGE*>(array->pvData), ElementCount(array));
    std::vector<std::string> texts;
    for (const DOUBLERANGE& range : ends)
        texts.push_back(fmt::format("{}:{}", range.low, range.high));
    // Two ranges, 39:255 and 12:200, give "39:255, 12:200 for the channels"; a single one gives
    // just "39:255".
    return fmt::format("{}{}", fmt::join(texts, ", "), texts.size() > 1 ? " for the channels" : "");
}

/// The range that the threshold took, as the user would give it: "39:255".
std::string FindRegions(const Session& session, const api::Regions& regions,
                        const MeasureOptions& options)
{
    // The first argument names the flag to change and the second its new state, so any
    // connectivity other than 8 clears it.
    regions.SetOptionFlags(hxofConnect8, options.connectivity == 8 ? hxofConnect8 : hxofNoFlags);
    const auto threshold =
        session.Engine().MemberObject(regions, u"Threshold").As<api::Threshold>();
    // Without a range the threshold is left to find its own, which the summary calls automatic.
    if (options.range) {
        const double ends[] = {options.range->first, options.range->second};
        threshold.SetIntensityRange(hxiiAllChannels, SafeArray::From(ends));
    }
    // When holes are to be filled, the minimum area waits until after the filling. With a minimum
    // of 20, a ring of 16 pixels around a hole of 9 would be dropped here, though it counts 25
    // once filled.
    if (!options.fillHoles)
        threshold.As<api::ThresholdEx>().SetMinimumArea(options.minimumArea);
    threshold.Execute();
    if (options.fillHoles) {
        // As a union, a region takes in those that lie in its holes, so no pixel counts twice.
        regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofKeepRegionsAsUnion);
        regions.FillHoles();
        regions.CleanUpBordersAndNoise(Variant::Missing(), hxrbNoBorder, options.minimumArea);
    }
    // Read back after Execute, so that it also tells the range that was found automatically.
    return RangesText(threshold.IntensityRange(hxiiAllChannels));
}

Column Compute(const api::Measure& measure, LONG regionCount)
{
    // Checked before each measurement, so Ctrl-C takes effect between two columns.
    RequireNotCancelled();
    Column column{TextAttribute(measure, hxmaidName), TextAttribute(measure, hxmaidUnitsAbbrev)};
    // With no regions the values are not asked for; the column stays empty, passes the check below
    // as 0 == 0, and still gives the table its heading.
    if (regionCount > 0)
        column.values = NumbersOf(measure.value());
    // PrintTable indexes the values by region without a check of its own and relies on this one.
    Require(std::ssize(column.values) == regionCount, E_UNEXPECTED);
    return column;
}

/// The mask lies pixel for pixel on the image, so it takes the image's pixel size too: measured in
/// turn, it gives the regions' areas in the same unit.
void SaveMask(const Session& session, const api::Image& image, const api::Regions& regions,
              const MeasureOptions& options)
{
    const auto mask = api::Image::Query(regions.CreateFeatureMask());
    if (const api::SpatialCalib calibration = image.SpatialCalibration())
        mask.SetSpatialCalibration(calibration);
    WriteImage(session, mask, options.mask, {.overwrite = options.overwrite});
}

// Builds the whole text in memory and prints it at once. Each row begins with its line break, so
// two regions of 12 and 40 pixels read "region,Area [pixel]", "0,12", "1,40", and no regions leave
// the heading alone.
void PrintTable(const std::vector<Column>& columns, LONG regionCount)
{
    fmt::memory_buffer text;
    const fmt::appender out(text);
    fmt::format_to(out, "region");
    for (const Column& column : columns)
        fmt::format_to(out, ",{}{}", column.name,
                       column.unit.empty() ? "" : fmt::format(" [{}]", column.unit));
    for (LONG region = 0; region < regionCount; ++region) {
        fmt::format_to(out, "\n{}", region);
        for (const Column& column : columns)
            fmt::format_to(out, ",{}", column.values[region]);
    }
    fmt::print("{}\n", std::string_view(text.data(), text.size()));
}

/// "301 regions; threshold 39:255, automatic; frame 1 of 30".
void PrintSummary(LONG regionCount, const std::string& range, const MeasureOptions& options,
                  LONG frames)
{
    // Goes to standard error, so that redirected output holds the table only.
    fmt::print(stderr, "{} region{}; threshold {}, {}{}\n", regionCount,
               regionCount == 1 ? "" : "s", range, options.range ? "given" : "automatic",
               frames > 1 ? fmt::format("; frame 1 of {}", frames) : "");
}

} // namespace

void Measure(const MeasureOptions& options)
{
    // No value passes a range that has NaN at an end, so it would find nothing and say no more.
    if (options.range && (std::isnan(options.range->first) || std::isnan(options.range->second)))
        throw UsageError(fmt::format("--range: {}:{} is not a range of numbers",
                                     options.range->first, options.range->second));
    if (IsSameFile(options.file, options.mask))
        throw UsageError("--mask must not be the file that is measured");

    // Asked before the host starts, so a mask that cannot be written costs no reading or
    // measuring.
    if (!options.mask.empty())
        RequireWritable(options.mask, options.overwrite);

    const Session session;
    // Must come before ReadSource, since the options apply only to files read afterwards.
    session.Use(options.read);
    FrameUse use{.frames = Frames::First};
    if (!options.mask.empty())
        use.outputs.emplace_back(options.mask, "--mask");
    const auto [image, frames] = ReadSource(session, options.file, options.planes, use);
    Concerning(options.file, [&] {
        const api::Regions regions = RegionsOf(session, image);
        const std::string range = FindRegions(session, regions, options);
        const LONG count = regions.Count();

        std::vector<Column> columns;
        // The columns are computed before the mask is written, so an unknown name or a failed
        // measurement leaves no mask behind.
        for (const api::Measure& measure : ChooseMeasures(regions, options.measures))
            columns.push_back(Compute(measure, count));
        if (!options.mask.empty())
            SaveMask(session, image, regions, options);
        PrintSummary(count, range, options, frames);
        Concerning("standard output", [&] { PrintTable(columns, count); });
    });
}

void ListMeasures()
{
    const Session session;
    // A blank image of one pixel serves only to obtain a regions object; nothing is measured on
    // it.
    const api::Image image = session.Engine().Images().Add(u"", 1, 1, 1, hxptGray8);
    const std::vector<api::Measure> measures = ScalarMeasures(RegionsOf(session, image));
    for (const api::Measure& measure : measures) {
        fmt::print("{:<28} {:<32} {}\n", TextAttribute(measure, hxmaidName),
                   InWords(measure.DisplayName()), InWords(measure.Description()));
    }
    fmt::print(stderr,
               "{} measurements that give one number for each region; the libraries' others give "
               "several, or measure lines, points and pairs of channels\n",
               measures.size());
}

} // namespace hx::cli
