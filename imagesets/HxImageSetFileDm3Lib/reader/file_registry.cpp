/*
 * Opens DM files, hands out numbered handles for them and their images, and routes the public Dm
 * functions to one shared registry. A file goes through ReadFile, which tries the tag stream first
 * and DM2.5 second, and ends in `files_`; an image open picks a list position from that entry,
 * reads the image's information and ends in `images_`. Images share the stream of their file, so
 * closing a file closes its images too. TagLock guards the maps and counters;
 * ImageInfoDm3::ReadInfo takes it again under OpenImageEntry, so it has to admit the same thread
 * twice.
 */
#include "imagesets/HxImageSetFileDm3Lib/reader/file_registry.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/file_paths.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/display_index.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/dm25_records.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/tag_lookups.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"

#include <algorithm>
#include <array>

namespace hx::dm {

// Splits the image list into thumbnails and images by position. With three list entries and one
// thumbnail that names ImageIndex 0, imageCount is 3 - 1 = 2, entry 0 is marked and imageIndices
// becomes {1, 2}. A thumbnail without a readable ImageIndex still counts in thumbnailCount but
// adds no position, so that vector can be shorter than the count.
bool FileInfoDm3::ReadFileStructure()
{
    if (rootGroup_ == nullptr)
        RaiseMessageText("No file tags.");
    imageListGroup_ = GetTagListAtPath(rootGroup_, "ImageList");
    const std::uint64_t listCount = imageListGroup_ ? imageListGroup_->NumberOfElements() : 0;
    imageCount = 0;
    thumbnailCount = 0;
    if (const TagGroupRef thumbnails = GetTagListAtPath(rootGroup_, "Thumbnails")) {
        thumbnailCount = static_cast<std::uint32_t>(thumbnails->NumberOfElements());
        for (std::uint64_t i = 0; i < thumbnailCount; ++i) {
            TagGroupRef thumbnail;
            std::uint32_t index = 0;
            if (thumbnails->GetGroupAt(i, thumbnail) &&
                FindTagUInt32(thumbnail, "ImageIndex", index))
                thumbnailIndices.push_back(index);
        }
    }
    // More thumbnails than list entries leave no images.
    imageCount =
        listCount > thumbnailCount ? static_cast<std::uint32_t>(listCount - thumbnailCount) : 0;
    // Each list entry is held in memory, so a mark for each costs less than the entry.
    std::vector<bool> isThumbnail(listCount);
    // An index beyond the list marks nothing: it comes from the file and would write outside the
    // vector. Two thumbnails that name the same entry mark it once.
    for (const std::uint32_t index : thumbnailIndices)
        if (index < listCount)
            isThumbnail[index] = true;
    // The scan stops at imageCount positions, so where the thumbnails mark fewer entries than they
    // number, the surplus at the end of the list is left out.
    for (std::uint32_t position = 0; imageIndices.size() < imageCount && position < listCount;
         ++position)
        if (!isThumbnail[position])
            imageIndices.push_back(position);
    imageCount = static_cast<std::uint32_t>(imageIndices.size());
    return true;
}

std::unique_ptr<ImageInfo> FileInfoDm3::CreateImage(std::uint32_t position,
                                                    std::uint32_t fileHandle)
{
    TagGroupRef image;
    if (imageListGroup_ != nullptr)
        imageListGroup_->GetGroupAt(position, image);
    // The displays are indexed once per file and shared by its images; a file that is asked for
    // its counts alone is spared the work.
    if (displays_ == nullptr)
        displays_ = std::make_shared<DisplayIndex>(rootGroup_);
    return std::make_unique<ImageInfoDm3>(position, fileHandle, image, displays_, littleEndian_);
}

namespace {

/// Whether the file begins with a version that tag streams have: 1 to 4, big-endian.
bool HasTagStreamVersion(const File& file)
{
    std::array<std::uint8_t, 4> head{};
    if (file.ReadSomeAt(0, head) != head.size())
        return false;
    // The bytes 00 00 00 03 give 3 and pass; 03 00 00 00 give 50331648 and do not.
    const std::uint32_t version = std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 |
                                  std::uint32_t(head[2]) << 8 | head[3];
    return version >= 1 && version <= 4;
}

} // namespace

ImageFileRegistry& ImageFileRegistry::Instance()
{
    static ImageFileRegistry registry;
    return registry;
}

// The handle is taken before the path is looked at, so a failed open uses it up and `handle` is
// set even then; when the numbers have run out, `handle` stays as it was. Exceptions from opening
// or reading end here as kDmFileUnreadable.
std::int32_t ImageFileRegistry::OpenFile(std::u16string_view path, std::uint32_t& handle,
                                         std::string* reason)
{
    TagLockGuard lock(TagLock());
    // Takes the place of a reason that the caller did not ask for, so that the code below can
    // write to `why` without a null test.
    std::string unasked;
    std::string& why = reason != nullptr ? *reason : unasked;
    why.clear();
    if (nextFileHandle_ == kNoHandle)
        return kDmHandlesExhausted;
    handle = nextFileHandle_++;
    if (path.empty())
        return kDmFileUnreadable;
    try {
        return ReadFile(OpenFileHandle(NormalizeFilePath(path), false), handle, why);
    } catch (const std::exception&) {
        return kDmFileUnreadable;
    }
}

std::int32_t ImageFileRegistry::OpenFile(File opened, std::uint32_t& handle, std::string* reason)
{
    TagLockGuard lock(TagLock());
    std::string unasked;
    std::string& why = reason != nullptr ? *reason : unasked;
    why.clear();
    if (nextFileHandle_ == kNoHandle)
        return kDmHandlesExhausted;
    handle = nextFileHandle_++;
    try {
        return ReadFile(std::move(opened), handle, why);
    } catch (const std::exception&) {
        return kDmFileUnreadable;
    }
}

std::int32_t ImageFileRegistry::ReadFile(File opened, std::uint32_t handle, std::string& reason)
{
    // The sink is built on this File, so it lives on the heap: handing the pointer to `info` later
    // does not change its address.
    auto file = std::make_unique<File>(std::move(opened));
    auto sink = std::make_shared<FileSinkObj>(*file);
    auto stream = std::make_shared<RawStream>(sink);
    stream->Seek(0, 0);
    std::shared_ptr<FileInfo> info;
    const bool tagged = HasTagStreamVersion(*file);
    std::string tagFailure;
    try {
        // A file that names no version of a tag stream would fail its read at once: it goes to
        // DM2.5 without the cost of that failure.
        if (tagged) {
            const TagGroupRef root = TagGroup::NewGroup();
            TagReadResult result;
            ReadTagFile(*root, *stream, result);
            // Reached when the whole stream has been read; an exception before this leaves `info`
            // null, which sends the file on to DM2.5.
            info = std::make_shared<FileInfoDm3>(root, result.byteOrder == kLittleEndianOrder);
        }
    } catch (const std::exception& error) {
        tagFailure = error.what();
        info = nullptr;
    }
    // What is no tag stream may be a DM2.5 file.
    const bool tagsFailed = tagged && !info;
    // From here on `info` is set either way and no longer tells whether the tags were read, which
    // is why tagsFailed is worked out first.
    if (!info)
        info = std::make_shared<FileInfoDm25>(sink);
    // A file that names a version of a tag stream is refused for what its tags' reading found,
    // not for what the DM2.5 records that it was then taken for lack.
    const auto refuse = [&](std::int32_t status) {
        // A file that names no tag stream version leaves `reason` empty, as there is no tag
        // failure to report.
        if (tagsFailed)
            reason = std::move(tagFailure);
        return status;
    };
    if (!info->ReadFileStructure())
        return refuse(kDmFileUnreadable);
    // Tags that end early or do not read, where no DM2.5 image is found either, are damaged tags
    // rather than a file without images.
    if (tagsFailed && info->imageCount == 0)
        return refuse(kDmInfoUnreadable);
    info->stream = stream;
    // The size has to be asked before the move on the next line, which leaves `file` null.
    info->fileSize = file->Size();
    info->file = std::move(file);
    files_.emplace(handle, std::move(info));
    return kDmOk;
}

std::int32_t ImageFileRegistry::CloseFile(std::uint32_t handle)
{
    TagLockGuard lock(TagLock());
    const auto found = files_.find(handle);
    if (found == files_.end())
        return kDmBadHandle;
    // These images hold the file's stream, so they go before the stream and the descriptor do.
    std::erase_if(images_, [&](const auto& image) { return image.second->FileHandle() == handle; });
    // This copy keeps the FileInfo alive past the erasure of its map entry, until its file is
    // closed below.
    const std::shared_ptr<FileInfo> info = found->second;
    files_.erase(found);
    // The stream reads through the file's descriptor: it goes first.
    info->stream.reset();
    CloseFileHandle(*info->file);
    return kDmOk;
}

std::int32_t ImageFileRegistry::GetImageCounts(std::uint32_t handle, DmImageCounts& counts) const
{
    TagLockGuard lock(TagLock());
    const auto found = files_.find(handle);
    if (found == files_.end())
        return kDmBadHandle;
    counts = {found->second->imageCount, found->second->thumbnailCount};
    return kDmOk;
}

// Turns a position among the images or the thumbnails into one in the file's own list: with
// imageIndices {1, 2}, image 0 is list entry 1. The new handle is spent before the checks, so a
// refused image leaves behind a number that Image does not find.
std::int32_t ImageFileRegistry::OpenImageEntry(std::uint32_t file, std::uint32_t position,
                                               bool thumbnail, std::uint32_t& image,
                                               std::string* reason)
{
    TagLockGuard lock(TagLock());
    if (reason != nullptr)
        reason->clear();
    if (nextImageHandle_ == kNoHandle)
        return kDmHandlesExhausted;
    image = nextImageHandle_++;
    const auto found = files_.find(file);
    if (found == files_.end())
        return kDmBadHandle;
    FileInfo& info = *found->second;
    const std::vector<std::uint32_t>& positions =
        thumbnail ? info.thumbnailIndices : info.imageIndices;
    // The second test matters for thumbnails, whose count includes those that gave no index.
    if (position >= (thumbnail ? info.thumbnailCount : info.imageCount) ||
        position >= positions.size())
        return kDmBadPosition;
    try {
        std::unique_ptr<ImageInfo> opened = info.CreateImage(positions[position], file);
        // Comes before the size checks because it fills in the type and dimensions that they go
        // by.
        opened->ReadInfo();
        // An image larger than its stored data would read what lies beyond it, and one that
        // claims more pixels than the file has bytes would cost more than the file to describe.
        if (!opened->DataFits() || !opened->ClaimFits(info.fileSize))
            return kDmNoData;
        opened->SetStream(info.stream);
        images_.emplace(image, std::move(opened));
        return kDmOk;
    } catch (const std::exception& error) {
        // An image of five dimensions, for example, ends here with the text "Too many dimensions."
        if (reason != nullptr)
            *reason = error.what();
        return kDmInfoUnreadable;
    }
}

std::int32_t ImageFileRegistry::CloseImage(std::uint32_t image)
{
    TagLockGuard lock(TagLock());
    return images_.erase(image) == 0 ? kDmBadHandle : kDmOk;
}

// Takes no lock itself: the caller must hold TagLock over both the lookup and the use of the
// pointer, since CloseImage and CloseFile destroy the image behind it.
ImageInfo* ImageFileRegistry::Image(std::uint32_t handle) const
{
    const auto found = images_.find(handle);
    return found == images_.end() ? nullptr : found->second.get();
}

std::int32_t DmOpenFile(std::u16string_view path, std::uint32_t& file, std::string* reason)
{
    return ImageFileRegistry::Instance().OpenFile(path, file, reason);
}

std::int32_t DmOpenFile(File opened, std::uint32_t& file, std::string* reason)
{
    return ImageFileRegistry::Instance().OpenFile(std::move(opened), file, reason);
}

std::int32_t DmCloseFile(std::uint32_t file)
{
    return ImageFileRegistry::Instance().CloseFile(file);
}

std::int32_t DmGetImageCounts(std::uint32_t file, DmImageCounts& counts)
{
    return ImageFileRegistry::Instance().GetImageCounts(file, counts);
}

std::int32_t DmOpenImage(std::uint32_t file, std::uint32_t position, std::uint32_t& image,
                         std::string* reason)
{
    return ImageFileRegistry::Instance().OpenImageEntry(file, position, false, image, reason);
}

std::int32_t DmOpenThumbnail(std::uint32_t file, std::uint32_t position, std::uint32_t& image,
                             std::string* reason)
{
    return ImageFileRegistry::Instance().OpenImageEntry(file, position, true, image, reason);
}

std::int32_t DmCloseImage(std::uint32_t image)
{
    return ImageFileRegistry::Instance().CloseImage(image);
}

std::int32_t DmGetImageDescription(std::uint32_t image, DmImageDescription& description)
{
    TagLockGuard lock(TagLock());
    const ImageInfo* info = ImageFileRegistry::Instance().Image(image);
    if (info == nullptr)
        return kDmBadHandle;
    info->BuildDescription(description);
    return kDmOk;
}

std::int32_t DmGetImageText(std::uint32_t image, std::uint32_t kind, char16_t* buffer,
                            std::uint32_t capacity, std::uint32_t& length, std::uint32_t index)
{
    TagLockGuard lock(TagLock());
    const ImageInfo* info = ImageFileRegistry::Instance().Image(image);
    if (info == nullptr)
        return kDmBadHandle;
    return info->GetText(kind, buffer, capacity, length, index);
}

std::int32_t DmReadImageData(std::uint32_t image, void* destination, std::uint64_t offset,
                             std::uint64_t count)
{
    TagLockGuard lock(TagLock());
    ImageInfo* info = ImageFileRegistry::Instance().Image(image);
    if (info == nullptr)
        return kDmBadHandle;
    // A failing read may throw, and the caller is to get a status instead; `destination` may be
    // partly written by then.
    try {
        return info->ReadDataRange(destination, offset, count);
    } catch (const std::exception&) {
        return kDmNoData;
    }
}

} // namespace hx::dm
