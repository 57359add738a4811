#pragma once

#include "HxStreamLib/core/frame_labels.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream {

/// The records of a Zeiss ZVI file, which is a compound file with an item for each plane.
class ZviFile {
public:
    enum PixelFormat : std::int32_t { kColor8 = 1, kGrey8 = 3, kGrey16 = 4, kColor16 = 8 };

    /// The largest that any item has of each.
    struct Planes {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t pixelFormat = -1;
    };

    struct Scaling {
        double x = 0;
        double y = 0;
        std::u16string unit;
    };

    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    explicit ZviFile(const std::filesystem::path& path);

    std::int32_t ItemCount() const { return static_cast<std::int32_t>(items_.size()); }
    const Planes& Largest() const { return largest_; }
    const Scaling& PixelSize() const { return scaling_; }
    /// An index that is the same in all items labels none.
    FrameLabels LabelsOf(std::int32_t item) const;

    /// 0 by 0 if the thumbnail is too short to tell.
    Size ThumbnailSize() const { return thumbnailSize_; }
    /// The bytes of a bitmap file.
    Bytes ReadThumbnail() const;

private:
    struct Coordinates {
        std::int32_t z = 0;
        std::int32_t channel = 0;
        std::int32_t time = 0;
    };

    void ReadItem(const ByteStream& contents);
    bool Varies(std::int32_t Coordinates::*index) const;

    Storage root_;
    Size thumbnailSize_;
    Scaling scaling_;
    Planes largest_;
    std::vector<std::optional<Coordinates>> items_;
    bool zVaries_ = false;
    bool channelVaries_ = false;
    bool timeVaries_ = false;
};

} // namespace hx::stream
