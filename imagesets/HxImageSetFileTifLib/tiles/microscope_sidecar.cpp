/*
 * Reads what electron microscopes write beside their images: settings that hold for a set, and the
 * stage position and date of each frame. SEM sections are parsed by shared helpers, TEM ones key
 * by key here, and both end in the same structures. A missing section gives no settings, but
 * throws when a frame is read. Both frame readers pass their date and time texts through one
 * parser.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/microscope_sidecar.h"

#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "platform/automation/date.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/text/numbers.h"

namespace hx::tifset {
namespace {

using imagesets::kCorruptSetHeader;

constexpr std::string_view kTem = "TemImageFile";
constexpr double kNanometresPerMicrometre = 1000;

int Field(std::string_view text, std::size_t start, std::size_t length)
{
    // A start beyond the end would make substr throw; it gives 0 instead, so a time of "12:30" has
    // 0 seconds.
    return start < text.size() ? LeadingInt(text.substr(start, length)) : 0;
}

double Number(const HXU::CHxIniFile& file, std::string_view section, std::string_view key)
{
    return file.GetDouble(section, key, 0);
}

/// The stage position and date of a frame.
MicroscopeFrame FrameOf(double stageX, double stageY, const std::string& date,
                        const std::string& time)
{
    MicroscopeFrame frame{stageX, stageY};
    // A date too short to hold a year is no date of any form.
    if (date.size() < 4 || time.empty())
        return frame;
    frame.date = ParseMicroscopeDate(date, time);
    // True when a slash stands at neither of the places that the parser looks at, as in
    // "12.05.2010". A date with slashes that fails to convert leaves `date` empty and this false.
    frame.datedOtherwise = date[2] != '/' && (date.size() == 4 || date[4] != '/');
    return frame;
}

} // namespace

std::optional<MicroscopeSettings> ReadSemSettings(const HXU::CHxIniFile& file)
{
    const std::optional<HXU::SemImageSettings> section = HXU::ReadSemImageSettings(file);
    if (!section)
        return std::nullopt;
    MicroscopeSettings settings{*section};
    // Given in nanometres and kept in micrometres: 250 becomes 0.25.
    if (section->pixelSize)
        settings.pixelSize = *section->pixelSize / kNanometresPerMicrometre;
    return settings;
}

std::optional<MicroscopeSettings> ReadTemSettings(const HXU::CHxIniFile& file)
{
    if (!file.HasSection(kTem))
        return std::nullopt;
    MicroscopeSettings settings{{
        .magnification = Number(file, kTem, "Magnification"),
        // The instrument spells the key so.
        .acceleratingVoltage = Number(file, kTem, "AcceralatingVoltage"),
        .extractionVoltage = Number(file, kTem, "ExtractionVoltage"),
        .suppressorVoltage = Number(file, kTem, "SuppressorVoltage"),
        .emissionCurrent = Number(file, kTem, "Emission"),
    }};
    // A missing, zero or negative calibration leaves the pixel size unset.
    if (const double calibration = file.GetDouble(kTem, "Calibration", -1); calibration > 0) {
        // A calibration of 5000 at magnification 50000 gives 5000 * 10 / 50000 = 1. Without a
        // magnification, the calibration is divided by 1000 alone, which also avoids dividing by
        // zero.
        settings.pixelSize = settings.magnification > 0 ? calibration * 10 / settings.magnification
                                                        : calibration / kNanometresPerMicrometre;
    }
    return settings;
}

MicroscopeFrame ReadSemFrame(const HXU::CHxIniFile& file, std::int32_t tileWidth,
                             std::int32_t tileHeight)
{
    const std::optional<HXU::SemImageFrame> section = HXU::ReadSemImageFrame(file);
    Require(section, kCorruptSetHeader, "A side-car lacks its section.");
    const std::string& size = section->dataSize;
    const std::size_t x = size.rfind('x');
    const std::int32_t width = LeadingInt(size);
    // "1024x768" gives 1024 and 768, while a size without an "x" counts as square.
    const std::int32_t height = x == std::string::npos ? width : LeadingInt(size.substr(x + 1));
    Require(width == tileWidth && height == tileHeight, kCorruptSetHeader,
            "A side-car gives another size than its set's tiles.");
    return FrameOf(section->stageX, section->stageY, section->date, section->time);
}

MicroscopeFrame ReadTemFrame(const HXU::CHxIniFile& file)
{
    Require(file.HasSection(kTem), kCorruptSetHeader, "A description lacks its section.");
    return FrameOf(Number(file, kTem, "StagePositionX"), Number(file, kTem, "StagePositionY"),
                   file.GetString(kTem, "Date"), file.GetString(kTem, "Time"));
}

std::optional<DATE> ParseMicroscopeDate(std::string_view date, std::string_view time)
{
    // Fields are taken by position and the separators are not checked: "14:05:09" gives 14, 5 and
    // 9.
    CalendarTime calendar{
        .hour = Field(time, 0, 2), .minute = Field(time, 3, 2), .second = Field(time, 6, 2)};
    // The place of the first slash tells the order: "2011/03/07" and "03/07/2011" are both 7 March
    // 2011, as the short form puts the month first.
    if (date.size() > 4 && date[4] == '/') {
        calendar.year = Field(date, 0, 4);
        calendar.month = Field(date, 5, 2);
        calendar.day = Field(date, 8, 2);
    } else if (date.size() > 2 && date[2] == '/') {
        calendar.month = Field(date, 0, 2);
        calendar.day = Field(date, 3, 2);
        calendar.year = Field(date, 6, 4);
    } else {
        return std::nullopt;
    }
    const std::optional<DATE> converted = DateFromCalendar(calendar);
    // Zero is midnight of 30 December 1899 in Automation dates, and is taken as no date.
    if (converted && *converted == 0)
        return std::nullopt;
    return converted;
}

bool ProbeSemSidecar(const std::filesystem::path& path)
{
    if (!TryReadWholeFile(path))
        return false;
    HXU::CHxIniFile file;
    // A file that can be read but does not load as an INI file still passes the probe.
    if (file.Load(path) != HXU::CHxIniFile::kOk)
        return true;
    const std::optional<HXU::SemImageSettings> settings = HXU::ReadSemImageSettings(file);
    // Fails only for a settings section without an instrument name; a file lacking the section
    // passes.
    return !settings || !settings->instructName.empty();
}

std::u16string TileFileNameFromSidecar(std::u16string_view sidecarName, int kind)
{
    // `kind` is the subscript itself, so the order here must follow the values of the tile kinds.
    constexpr std::u16string_view kLetters[] = {u"tif", u"bmp", u"jpg", u"png"};
    std::u16string name(sidecarName);
    if (kind < kTileTiff || kind > kTilePng || name.size() < 3)
        return name;
    // The last three characters are replaced whatever they are, so the name needs a three-letter
    // extension: "tile_01.txt" with kind 2 becomes "tile_01.jpg".
    return name.replace(name.size() - 3, 3, kLetters[kind]);
}

} // namespace hx::tifset
