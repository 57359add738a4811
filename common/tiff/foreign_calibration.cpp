/*
 * Finds the pixel size and stage offset that other programs left in private tags, in the image
 * description or in a text beside the image. ReadForeignCalibration tries the sources in turn and
 * hands the first one present to its parser. The text parsers either search a line for a key, a
 * number and a unit, or split the text into labels and values. Every size goes through
 * SizeIfUsable, so a missing, zero or broken number ends as no size.
 */
#include "common/tiff/foreign_calibration.h"

#include "common/key_file/sem_image_section.h"
#include "common/tiff/directory_tags.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <cmath>

namespace hx::tiff {
namespace {

constexpr std::uint32_t kSemKeyFileTag = 34682;
constexpr std::uint32_t kSemTextTag = 34118;
constexpr std::string_view kSidecarVersion = "$SEM_DATA_VERSION 1";
constexpr std::string_view kNanometers = "nm";
constexpr double kNanometersPerMeter = 1e9;
constexpr std::size_t kShortestResolutionText = 10;
constexpr auto kNotFound = std::string_view::npos;

std::optional<PixelSize> SizeIfUsable(double x, double y, std::string_view unit)
{
    // NaN fails the comparison with 0, so the negated test refuses it along with zero and negative
    // sizes. Infinity needs the check of its own.
    if (!(x > 0 && y > 0 && std::isfinite(x) && std::isfinite(y)))
        return std::nullopt;
    return PixelSize{x, y, std::string(unit)};
}

/// A number and the unit after it.
struct Quantity {
    double value = 0;
    // Points into the text that was searched, or at kNanometers.
    std::string_view unit;
};

/// Takes the first quantity in the rest of the line that holds `key`, and moves `text` past it.
Quantity TakeQuantity(std::string_view& text, std::string_view key)
{
    // Without the key, find gives npos and the whole text is dropped, so a later search in the
    // same view finds nothing either.
    text.remove_prefix(std::min(text.find(key), text.size()));
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    text.remove_prefix(line.size());

    // Starts behind the key, so that a digit or point in the key itself is not taken for the
    // number.
    const std::size_t start = line.find_first_of("0123456789.", key.size());
    if (start == kNotFound)
        return {};
    const Scanned<double> number = ScanDouble(line.substr(start));
    line.remove_prefix(start + number.length);
    // The unit runs from the first letter after the number to the end of the line: "12.34 nm"
    // gives 12.34 and "nm", and a bare "12.34" gets "nm" as well.
    const auto letter = std::ranges::find_if(line, [](char c) { return IsLetter(c); });
    return {number.value,
            letter == line.end() ? kNanometers : TrimRight(std::string_view(letter, line.end()))};
}

std::optional<std::string_view> UnitInKey(std::string_view key)
{
    // These three win wherever they stand in the label, even behind another pair of brackets.
    for (const std::string_view known : {"(um)", "(nm)", "(mm)"}) {
        if (key.find(known) != kNotFound)
            return Trim(known, "()");
    }
    // Without a '(' the second search starts at npos and fails too, so one test covers both
    // brackets. "Resolution (A)" gives "A", and "()" gives an empty unit rather than none.
    const std::size_t open = key.find('(');
    const std::size_t close = key.find(')', open);
    if (close == kNotFound)
        return std::nullopt;
    return key.substr(open + 1, close - open - 1);
}

std::optional<PixelSize> ReadSemIniTag(const HXU::CHxIniFile& keys)
{
    // The file counts in metres: a PixelWidth of 2.5e-9 becomes 2.5 nm. A missing key reads as 0
    // and so yields no size.
    return SizeIfUsable(keys.GetDouble("Scan", "PixelWidth", 0) * kNanometersPerMeter,
                        keys.GetDouble("Scan", "PixelHeight", 0) * kNanometersPerMeter,
                        kNanometers);
}

std::optional<PixelSize> ReadSemImageFile(const HXU::SemImageSettings& settings)
{
    const double size = settings.pixelSize.value_or(0);
    return SizeIfUsable(size, size, kNanometers);
}

std::optional<std::filesystem::path> FindSidecar(const std::filesystem::path& image)
{
    // For "scan.tif" this looks for "scan.txt".
    return FindCompanion(std::filesystem::path(image).replace_extension(".txt"));
}

// A missing or unreadable file gives an empty text, so the caller can treat it like a text without
// content.
std::u16string SidecarText(const std::optional<std::filesystem::path>& path)
{
    const std::optional<Bytes> bytes = path ? TryReadWholeFile(*path) : std::nullopt;
    return bytes ? DecodeTextFile(*bytes) : std::u16string();
}

} // namespace

ForeignCalibration ReadForeignCalibration(const DirectoryTags& tags,
                                          const std::filesystem::path& image)
{
    HXU::CHxIniFile keys;
    const auto keyText = tags.Private(kSemKeyFileTag).Text();
    if (keyText && keys.Parse(FromWindows1252(*keyText)) == keys.kOk)
        return {ReadSemIniTag(keys)};

    // The text is read once and tried twice: here as a key file, and after the text block in the
    // tag as a plain sidecar.
    const std::optional<std::filesystem::path> path = FindSidecar(image);
    const std::u16string sidecar = SidecarText(path);
    if (keys.Parse(sidecar) == keys.kOk) {
        if (const std::optional<HXU::SemImageSettings> settings = HXU::ReadSemImageSettings(keys))
            return {.pixelSize = ReadSemImageFile(*settings), .sidecar = path};
    }

    if (const TiffTagEntry& block = tags.Private(kSemTextTag); block.Text())
        return {ReadPixelSizeText(AsText(block.data))};

    // Back to Windows-1252, the encoding in which PixelSize keeps its unit. The path is reported
    // even if the text yields no size.
    if (const std::string text = ToWindows1252(sidecar); text.find(kSidecarVersion) != kNotFound)
        return {.pixelSize = ReadSemSidecar(text), .sidecar = path};

    return ReadResolutionText(tags.Text(TIFFTAG_IMAGEDESCRIPTION));
}

std::optional<PixelSize> ReadPixelSizeText(std::string_view text)
{
    const Quantity size = TakeQuantity(text, "Image Pixel Size = ");
    // The block may go on after a NUL without a line end, so the unit is cut there.
    return SizeIfUsable(size.value, size.value, UpToNul(size.unit));
}

std::optional<PixelSize> ReadSemSidecar(std::string_view text)
{
    // The bar must come before the marker in the text, because the first call moves the view past
    // its line. A bar of 200 pixels labelled "1um" gives 1 / 200 = 0.005 um.
    const Quantity bar = TakeQuantity(text, "$$SM_MICRON_BAR");
    const Quantity marker = TakeQuantity(text, "$$SM_MICRON_MARKER");
    // A missing bar reads as 0, which must not become the divisor.
    if (bar.value <= 0)
        return std::nullopt;
    const double size = marker.value / bar.value;
    return SizeIfUsable(size, size, marker.unit);
}

ResolutionText WalkResolutionText(std::string_view text)
{
    ResolutionText result;
    if (text.size() < kShortestResolutionText)
        return result;

    std::string_view label;
    // Each token is judged by the one before it. "Resolution (um)=0.5\nX offset=3" splits into
    // four tokens: "0.5" follows a resolution label and "3" an offset label. Values become labels
    // in their turn, but a number starts with none of the prefixes. The labels stored point into
    // `text`, which must outlive the result.
    for (const std::string_view token : Tokenize(text, "=\n")) {
        if (label.starts_with("Resolution") || label.starts_with("MicronsPerPixel"))
            result.lines.push_back({label, LeadingDouble(token)});
        else if (label.starts_with("X offset"))
            result.offsetX = LeadingDouble(token);
        else if (label.starts_with("Y offset"))
            result.offsetY = LeadingDouble(token);
        label = token;
    }
    return result;
}

ForeignCalibration ReadResolutionText(std::string_view text)
{
    const ResolutionText walked = WalkResolutionText(text);
    ForeignCalibration result{.offsetX = walked.offsetX, .offsetY = walked.offsetY};
    std::string_view unit;
    for (const auto& [label, size] : walked.lines) {
        if (!label.starts_with("Resolution"))
            continue;
        // A label without brackets takes the unit of an earlier line: "Resolution (um)=0.5"
        // followed by "Resolution=0.25" gives 0.25 um. A later size that is not usable leaves the
        // earlier one in place.
        unit = UnitInKey(label).value_or(unit);
        if (std::optional<PixelSize> usable = SizeIfUsable(size, size, unit))
            result.pixelSize = std::move(usable);
    }
    return result;
}

} // namespace hx::tiff
