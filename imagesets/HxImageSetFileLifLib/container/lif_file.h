#pragma once

#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"
#include "platform/automation/vartype.h"
#include "platform/files/file.h"
#include "platform/text/strings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

namespace hx::imagesets {

/// Where a memory block's data lies in the file.
struct LifMemoryBlock {
    std::u16string id;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

/// One parse of a LIF file: its experiment and the index of its memory blocks. Everything that
/// reads planes holds the parse that it came from, and with it the file that it reads; the file
/// is opened when the first plane is wanted and closed with the last holder.
class LifFile {
public:
    /// Reads the header, the description and the chain of blocks, but no pixel. Throws the
    /// image-set messages of a path that cannot be opened and of a damaged header.
    static std::shared_ptr<LifFile> Read(const std::filesystem::path& path,
                                         LifParseProgress* progress = nullptr);

    LifFile(const LifFile&) = delete;
    LifFile& operator=(const LifFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// The file's name without its folder and extension.
    const std::u16string& Title() const { return title_; }
    /// The version of the container: 2 has blocks of 64-bit sizes.
    std::int32_t Version() const { return version_; }
    /// When the file was last written, in UTC.
    std::optional<DATE> Date() const { return date_; }
    /// In bytes, when it was read.
    std::uint64_t Size() const { return size_; }

    const std::vector<LifElement>& Elements() const { return elements_; }
    /// In file order.
    const std::vector<LifMemoryBlock>& Blocks() const { return blocks_; }
    /// The first block whose identifier is the element's, in any case; null when there is none.
    const LifMemoryBlock* FindMemoryBlock(const LifElement& element) const;

    /// The file, opened for reading on first use; a file that has gone is kInvalidSourcePath.
    const File& Data();
    bool IsDataOpen() const { return static_cast<bool>(data_); }

private:
    LifFile() = default;

    void ReadHeader(const File& file, LifParseProgress* progress);
    void ReadBlocks(const File& file, std::uint64_t position);

    std::filesystem::path path_;
    std::u16string title_;
    std::int32_t version_ = 0;
    std::optional<DATE> date_;
    std::uint64_t size_ = 0;
    std::vector<LifElement> elements_;
    std::vector<LifMemoryBlock> blocks_;
    std::unordered_map<std::u16string_view, std::size_t, HashNoCase, EqualNoCase> blockIndex_;
    File data_;
};

/// The name of a file without its folder and its last extension.
std::u16string LifFileTitle(const std::filesystem::path& path);

} // namespace hx::imagesets
