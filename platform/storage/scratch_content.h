#pragma once

#include "platform/files/file.h"
#include "platform/storage/stream_content.h"

#include <memory>
#include <vector>

namespace hx {

/// One sparse file that holds the changed streams of a compound file until it is written, so that
/// neither memory nor descriptors grow with their number.
class ScratchSpace {
public:
    static constexpr std::uint64_t kPageSize = 256 * 1024;

    explicit ScratchSpace(File (*create)()) : create_(create) {}

    /// The offset of a new page of zeros.
    std::uint64_t AllocatePage();

    void ReadAt(std::uint64_t offset, MutableByteSpan target) const;
    void WriteAt(std::uint64_t offset, ByteSpan bytes) { file_.WriteAt(offset, bytes); }

private:
    File (*create_)();
    File file_;
    std::uint64_t end_ = 0;
};

/// The content of a stream: its original until the first change, then pages of the scratch space.
class ScratchContent final : public StreamContent {
public:
    /// `original` may be null.
    ScratchContent(ScratchSpace& space, std::shared_ptr<const StreamSource> original)
        : space_(space), original_(std::move(original))
    {
    }

    std::uint64_t Size() const override { return original_ ? original_->Size() : size_; }
    void ReadAt(std::uint64_t offset, MutableByteSpan target) const override;
    void WriteAt(std::uint64_t offset, ByteSpan bytes) override;
    void Resize(std::uint64_t size) override;

private:
    void CopyOriginal();

    ScratchSpace& space_;
    std::shared_ptr<const StreamSource> original_;
    std::vector<std::uint64_t> pages_;
    std::uint64_t size_ = 0;
};

} // namespace hx
