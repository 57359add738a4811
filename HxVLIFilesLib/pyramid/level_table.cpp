#include "HxVLIFilesLib/pyramid/level_table.h"

#include "common/values/geometry.h"
#include "platform/base/numeric.h"

#include <tiff.h>

#include <algorithm>
#include <cmath>

namespace hx::vli {
namespace {

/// More directories than a pyramid has: a stack of pages.
constexpr std::size_t kMostDirectories = 99;

/// Whether `reduced` is `full` over `factor`, rounded either way.
bool IsReducedBy(std::uint32_t full, std::uint32_t reduced, std::int64_t factor)
{
    const std::int64_t down = full / factor;
    return reduced == down || (full % factor != 0 && reduced == down + 1);
}

class LevelScan {
public:
    LevelScan(std::span<const tiff::DirectoryInfo> chain, bool aperio)
        : chain_(chain), aperio_(aperio)
    {
    }

    LevelTable Scan(bool bigTiff)
    {
        const std::size_t count = chain_.size();
        table_.fullWidth = Size(First().width);
        table_.fullHeight = Size(First().length);
        if (count >= 2 && count <= kMostDirectories)
            FindLargest();
        else if (!(bigTiff && count == 1))
            table_.fullWidth = table_.fullHeight = -1;
        if (table_.IsPyramid())
            ListLevels();
        return std::move(table_);
    }

private:
    const tiff::DirectoryInfo& First() const { return chain_.front(); }

    bool IsAccepted(const tiff::DirectoryInfo& directory) const
    {
        const bool wholeImage = directory.subfileType == 0 ||
                                (directory.subfileType == FILETYPE_REDUCEDIMAGE && !aperio_);
        return wholeImage && directory.photometric == First().photometric &&
               directory.samplesPerPixel == First().samplesPerPixel;
    }

    static std::int32_t Size(std::uint32_t extent) { return Narrow<std::int32_t>(extent); }

    void FindLargest()
    {
        for (std::size_t i = 1; i < chain_.size(); ++i) {
            const tiff::DirectoryInfo& directory = chain_[i];
            if (!IsAccepted(directory))
                continue;
            if (directory.width == First().width && directory.length == First().length) {
                // Pages of one size are a sequence, not a pyramid, whatever came before them.
                table_.fullWidth = table_.fullHeight = -1;
                table_.hasReducedLevels = false;
                return;
            }
            table_.hasReducedLevels = true;
            if (Size(directory.width) > table_.fullWidth &&
                Size(directory.length) > table_.fullHeight) {
                table_.fullWidth = Size(directory.width);
                table_.fullHeight = Size(directory.length);
                largest_ = i;
            }
        }
    }

    VLILevelRecord LevelOf(std::size_t index, double scaleX, double scaleY) const
    {
        const tiff::DirectoryInfo& directory = chain_[index];
        VLILevelRecord level{scaleX, scaleY, Size(directory.width), Size(directory.length), index};
        if (directory.IsTiled()) {
            level.tileWidth = Size(directory.tileWidth);
            level.tileHeight = Size(directory.tileLength);
            level.tileCount = std::int64_t{DivideRoundingUp(directory.width, directory.tileWidth)} *
                              DivideRoundingUp(directory.length, directory.tileLength);
        }
        return level;
    }

    /// Only levels that reduce both ways by the same whole factor line up with the first.
    bool LinesUpWithFirst(const tiff::DirectoryInfo& directory, double scaleX, double scaleY) const
    {
        const HXU::tCHxPoint<double> whole = HXU::ScaleRectToLevel({scaleX, scaleY});
        if (whole.x != 0 && whole.x == whole.y)
            return true;
        // A side that the factor does not divide may be rounded up, as many writers halve it, so
        // that the level's scale falls just below the factor; and a short side rounded either way
        // strays far from it, so the factor is sought along either side.
        const auto reducesBy = [&](std::int64_t factor) {
            return factor >= 2 &&
                   IsReducedBy(std::uint32_t(table_.fullWidth), directory.width, factor) &&
                   IsReducedBy(std::uint32_t(table_.fullHeight), directory.length, factor);
        };
        return reducesBy(std::llround(scaleX)) || reducesBy(std::llround(scaleY));
    }

    void ListLevels()
    {
        table_.levels.push_back(LevelOf(largest_, 1, 1));
        for (std::size_t j = 0; j < chain_.size(); ++j) {
            const tiff::DirectoryInfo& directory = chain_[j];
            if (j == largest_ || !IsAccepted(directory) || directory.width == 0 ||
                directory.length == 0)
                continue;
            const double scaleX = double(table_.fullWidth) / directory.width;
            const double scaleY = double(table_.fullHeight) / directory.length;
            if (LinesUpWithFirst(directory, scaleX, scaleY))
                table_.levels.push_back(LevelOf(j, scaleX, scaleY));
        }
        std::stable_sort(table_.levels.begin() + 1, table_.levels.end(),
                         [](const auto& a, const auto& b) { return a.scaleX < b.scaleX; });
    }

    std::span<const tiff::DirectoryInfo> chain_;
    bool aperio_;
    std::size_t largest_ = 0;
    LevelTable table_;
};

} // namespace

LevelTable ScanLevels(std::span<const tiff::DirectoryInfo> chain, bool bigTiff, bool aperio)
{
    if (chain.empty())
        return {};
    return LevelScan(chain, aperio).Scan(bigTiff);
}

} // namespace hx::vli
