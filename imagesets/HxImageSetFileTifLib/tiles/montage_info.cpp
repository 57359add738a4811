/*
 * Turns the key file beside a montage's tiles into tile sizes, pitches and view positions.
 * FindTsunagiInfoFile picks the file through StemFitsTile. ReadMontageInfo then reads the fixed
 * values and notes how views are numbered, which ViewKey needs to name each view whose text
 * ParseViewPosition splits.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/montage_info.h"

#include "platform/files/paths.h"
#include "platform/text/numbers.h"

#include <fmt/format.h>

namespace hx::tifset {
namespace {

constexpr std::string_view kObjectSection = "TsunagiInfo::CMiObject";
constexpr std::string_view kInfoSection = "TsunagiInfo::CTsunagiInfo";

} // namespace

std::optional<MontageInfo> ReadMontageInfo(const HXU::CHxIniFile& file)
{
    if (!file.HasSection(kObjectSection))
        return std::nullopt;
    MontageInfo info;
    info.comment = file.GetString(kInfoSection, "szComment");
    // Only a name longer than two characters loses its hyphen: "ab-" becomes "ab", but "a-" stays.
    if (info.comment.size() > 2 && info.comment.back() == '-')
        info.comment.pop_back();
    info.viewCount = file.GetInt(kInfoSection, "ViewCount", 0);
    info.xSize = file.GetDouble(kInfoSection, "dXSize", 0);
    info.ySize = file.GetDouble(kInfoSection, "dYSize", 0);
    info.xPitch = file.GetDouble(kInfoSection, "dXPitch", 0);
    info.yPitch = file.GetDouble(kInfoSection, "dYPitch", 0);
    // A missing or empty "View(0)" means that numbering starts at 1.
    info.viewsFromZero = !file.GetString(kInfoSection, "View(0)").empty();
    return info;
}

std::string ViewKey(const MontageInfo& info, std::int32_t index)
{
    // Widened to 64 bits so that adding 1 to the largest index cannot overflow.
    return fmt::format("View({})", std::int64_t(index) + (info.viewsFromZero ? 0 : 1));
}

ViewPosition ParseViewPosition(std::string_view text)
{
    const double x = LeadingDouble(text);
    const std::size_t space = text.rfind(' ');
    return {x, space == std::string_view::npos ? x : LeadingDouble(text.substr(space + 1))};
}

bool StemFitsTile(std::u16string_view stem, std::u16string_view tileFileName)
{
    std::u16string_view prefix = tileFileName.substr(0, tileFileName.rfind(u'.'));
    // "scan_0001.tif" leaves "scan_", which the stems "scan" and "scan_" fit; a shorter name
    // leaves nothing.
    prefix.remove_suffix(std::min<std::size_t>(prefix.size(), 4));
    return !stem.empty() && prefix.starts_with(stem);
}

std::optional<std::filesystem::path>
FindTsunagiInfoFile(const std::vector<std::filesystem::path>& iniFiles,
                    std::u16string_view tileFileName)
{
    std::optional<std::filesystem::path> found;
    std::size_t longest = 0;
    for (const std::filesystem::path& file : iniFiles) {
        const std::u16string name = PathText(file.filename());
        // Cutting four characters relies on each name ending in ".ini", so the caller must filter
        // the list.
        const std::u16string_view stem = std::u16string_view(name).substr(0, name.size() - 4);
        if ((!found || stem.size() > longest) && StemFitsTile(stem, tileFileName)) {
            found = file;
            longest = stem.size();
        }
    }
    return found;
}

} // namespace hx::tifset
