#include "HxStreamLib/formats/fits/fits_keyword_writer.h"

#include "HxStreamLib/core/instrument_settings.h"
#include "HxStreamLib/formats/fits/fits_cards.h"
#include "HxStreamLib/formats/fits/fits_file.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr char kDateComment[] = "Date of data acquisition";
/// That of "2004-03-05T14:30:00".
constexpr std::size_t kDateLength = 19;

constexpr std::string_view kLongStringNotice[] = {
    "  This FITS file may contain long string keyword values that are",
    "  continued over multiple keywords. This convention uses the '&'",
    "  character at the end of a string which is then continued",
    "  on subsequent keywords whose name = 'CONTINUE'.",
};

/// A card is ASCII, and CFITSIO blanks all else, which would make seconds of microseconds.
void WriteCard(FitsFile& file, std::string_view card)
{
    file.WriteCard(ReplaceAll(card, "\xB5", "u"));
}

/// Empty for anything but a date or a text.
std::string FormatAttributeText(const Variant& value)
{
    if (value.Type() == VT_BSTR)
        return ToWindows1252(value.As<std::u16string>()).substr(0, kDateLength);
    if (value.Type() != VT_DATE || !(value.As<double>() > 0))
        return {};
    const std::optional<CalendarTime> time = CalendarFromDate(value.As<double>());
    return time ? fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", time->year, time->month,
                              time->day, time->hour, time->minute, time->second)
                : "";
}

/// What follows the tag, up to the next blank.
std::string_view ExtractTaggedValue(std::string_view text, std::string_view tag)
{
    const std::size_t found = text.find(tag);
    if (found == text.npos)
        return {};
    text.remove_prefix(found + tag.size());
    return text.substr(0, text.find(' '));
}

/// The keywords of the acquisition that the image's own attributes have given.
struct Acquisition {
    bool hasDate = false;
    bool hasExposure = false;
};

/// An image from a spectrometer's file has lists of "name=value" texts.
void WriteSpeSourceKeywords(FitsFile& file, const api::Attributes& attributes, Acquisition& written)
{
    enum { kObserver = 1, kDate = 2, kTiming = 5 };
    const auto valueOf = [](const std::string& text) { return text.substr(text.find('=') + 1); };
    if (const auto origin = TextList(attributes, u"HistoryOrigin1"); origin.size() > kDate) {
        file.WriteText("OBSERVER", valueOf(origin[kObserver]), "Observer who acquire the data");
        file.WriteText("DATE-OBS", valueOf(origin[kDate]), kDateComment);
        written.hasDate = true;
    }
    if (const auto camera = TextList(attributes, u"HOEDevicesCameras1"); camera.size() > kTiming) {
        const double time = LeadingDouble(ExtractTaggedValue(camera[kTiming], "ExposureTiming="));
        file.WriteNumber("EXPTIME", time, "Exposure time in milliseconds");
        written.hasExposure = true;
    }
}

Acquisition WriteAcquisition(FitsFile& file, const api::Attributes& attributes)
{
    Acquisition written;
    if (EndsWithNoCase(SourcePathOf(attributes), u".spe") &&
        attributes.HasValue(u"HistoryOrigin1")) {
        // The image is worth more than these keywords.
        ToHResult([&] { WriteSpeSourceKeywords(file, attributes, written); });
        return written;
    }
    const std::string date = FormatAttributeText(attributes.Value(u"DateAcquisition"));
    if (!date.empty()) {
        file.WriteText("DATE-OBS", date, kDateComment);
        written.hasDate = true;
    }
    const std::string exposure = FormatAttributeText(attributes.Value(u"CaptureExposure"));
    if (!exposure.empty()) {
        file.WriteText("EXPTIME", exposure, "Exposure time");
        written.hasExposure = true;
    }
    return written;
}

void WriteSettingsKeywords(FitsFile& file, const std::vector<InstrumentSetting>& settings)
{
    if (settings.empty())
        return;
    file.WriteText("LONGSTRN", "OGIP 1.0", "The OGIP long string convention may be used.");
    for (const std::string_view line : kLongStringNotice)
        WriteCard(file, fmt::format("COMMENT {}", line));
    for (const auto& [name, value, unit] : settings) {
        for (const std::string& card : CardsOfSetting(name, value, unit))
            WriteCard(file, card);
    }
}

/// The cards of the file that the image came from. Its date and exposure stay unless the image
/// has given them anew.
void WriteStoredCards(FitsFile& file, const api::Attributes& attributes, bool hasReals,
                      Acquisition written)
{
    const std::u16string prefix = std::u16string(kFitsGroup) + u"::";
    for (LONG i = 0, count = attributes.Count(); i < count; ++i) {
        const std::u16string key = attributes.Key(i);
        // Only an image of integers may name a value that stands for no data.
        if (!key.starts_with(prefix) || (hasReals && key == prefix + u"BLANK   ") ||
            (written.hasDate && key == prefix + u"DATE-OBS") ||
            (written.hasExposure && key == prefix + u"EXPTIME "))
            continue;
        const std::string value = ToWindows1252(attributes.Value(key).As<std::u16string>());
        if (const auto card = CardOfAttribute(ToWindows1252(key.substr(prefix.size())), value))
            WriteCard(file, *card);
    }
}

} // namespace

std::u16string SourcePathOf(const api::Attributes& attributes)
{
    const Variant path = attributes.Value(kSourcePathKey);
    return path.Type() == VT_BSTR ? path.As<std::u16string>() : u"";
}

void WriteFitsKeywords(FitsFile& file, const api::Attributes& attributes, bool hasReals)
{
    file.WriteDate();
    const Acquisition written = WriteAcquisition(file, attributes);
    ToHResult([&] { WriteSettingsKeywords(file, InstrumentSettings(attributes)); });
    WriteStoredCards(file, attributes, hasReals, written);
}

} // namespace hx::stream
