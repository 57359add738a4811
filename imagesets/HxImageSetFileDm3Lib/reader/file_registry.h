#pragma once

// The process-wide registry of open DM files and of the images opened in them.

#include "imagesets/HxImageSetFileDm3Lib/reader/image_info.h"
#include "platform/files/file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hx::dm {

class AbstractSink;
class DisplayIndex;
class RawStream;

/// An open DM file: its images and thumbnails, by their position in the file's image list.
class FileInfo {
public:
    virtual ~FileInfo() = default;

    /// Counts the images and thumbnails and finds their positions; false when the file's
    /// structure cannot be read.
    virtual bool ReadFileStructure() = 0;
    /// The information of the image at a position of the file's image list.
    virtual std::unique_ptr<ImageInfo> CreateImage(std::uint32_t position,
                                                   std::uint32_t fileHandle) = 0;

    std::uint32_t imageCount = 0;
    std::uint32_t thumbnailCount = 0;
    std::vector<std::uint32_t> imageIndices;
    std::vector<std::uint32_t> thumbnailIndices;
    std::shared_ptr<RawStream> stream;
    /// Where the sink under the stream reads; the registry closes it.
    std::unique_ptr<File> file;
    /// When the file was read: what its images claim is held to it, without asking the system
    /// again for each of a file's many images.
    std::uint64_t fileSize = 0;
};

/// A DM tag-stream file: its whole tree but for the image data, which stays in the file.
class FileInfoDm3 final : public FileInfo {
public:
    FileInfoDm3(TagGroupRef root, bool littleEndian)
        : rootGroup_(std::move(root)), littleEndian_(littleEndian)
    {
    }

    bool ReadFileStructure() override;
    std::unique_ptr<ImageInfo> CreateImage(std::uint32_t position,
                                           std::uint32_t fileHandle) override;

private:
    TagGroupRef rootGroup_;
    TagGroupRef imageListGroup_;
    /// Found with the first image opened.
    std::shared_ptr<const DisplayIndex> displays_;
    bool littleEndian_;
};

class ImageFileRegistry {
public:
    static ImageFileRegistry& Instance();

    /// `reason` as DmOpenFile gives it.
    std::int32_t OpenFile(std::u16string_view path, std::uint32_t& handle, std::string* reason);
    std::int32_t OpenFile(File opened, std::uint32_t& handle, std::string* reason);
    std::int32_t CloseFile(std::uint32_t handle);
    std::int32_t GetImageCounts(std::uint32_t handle, DmImageCounts& counts) const;
    std::int32_t OpenImageEntry(std::uint32_t file, std::uint32_t position, bool thumbnail,
                                std::uint32_t& image, std::string* reason);
    std::int32_t CloseImage(std::uint32_t image);
    /// The image of a handle, or null.
    ImageInfo* Image(std::uint32_t handle) const;

private:
    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFF;

    /// Reads an open file as the file of `handle`.
    std::int32_t ReadFile(File opened, std::uint32_t handle, std::string& reason);

    std::map<std::uint32_t, std::shared_ptr<FileInfo>> files_;
    std::unordered_map<std::uint32_t, std::unique_ptr<ImageInfo>> images_;
    std::uint32_t nextFileHandle_ = 1;
    std::uint32_t nextImageHandle_ = 1;
};

} // namespace hx::dm
