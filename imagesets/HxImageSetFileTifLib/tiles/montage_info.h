#pragma once

// The TsunagiInfo file that a montage's software writes beside its tiles.

#include "common/key_file/ini_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::tifset {

struct ViewPosition {
    double x = 0;
    double y = 0;
};

struct MontageInfo {
    /// The montage's name, without a '-' that ends it.
    std::string comment;
    std::int32_t viewCount = 0;
    /// A tile's size and the step between neighbours, in the side-cars' unit of length.
    double xSize = 0;
    double ySize = 0;
    double xPitch = 0;
    double yPitch = 0;
    /// Whether the views are numbered from 0 rather than from 1.
    bool viewsFromZero = false;

    /// How far neighbours overlap, none when they lie apart.
    double OverlapX() const { return std::max(xSize - xPitch, 0.0); }
    double OverlapY() const { return std::max(ySize - yPitch, 0.0); }
};

/// Nothing for a file that is no montage's: one without the section of its object.
std::optional<MontageInfo> ReadMontageInfo(const HXU::CHxIniFile& file);

/// The key of view `index` counted from the first view.
std::string ViewKey(const MontageInfo& info, std::int32_t index);

/// "X Y": X at the start, Y after the last space, or X again without one.
ViewPosition ParseViewPosition(std::string_view text);

/// Whether a TsunagiInfo file of this stem belongs to a tile: its name without its extension and
/// its last four characters begins with the stem, case for case. An empty stem fits none.
bool StemFitsTile(std::u16string_view stem, std::u16string_view tileFileName);

/// Of the ".ini" files of a folder as it lists them, the one whose stem fits the tile and is the
/// longest, the first listed of equal ones; nothing without one.
std::optional<std::filesystem::path>
FindTsunagiInfoFile(const std::vector<std::filesystem::path>& iniFiles,
                    std::u16string_view tileFileName);

} // namespace hx::tifset
