/*
 * Keeps changed stream contents in pages of one shared file. A content reads from its original
 * until the first write or resize, which copies everything into pages and lets the original go.
 * From then on `pages_` maps each page index to a place in the file. WriteAt adds no pages, so a
 * stream must be resized before it is written past its end.
 */
#include "platform/storage/scratch_content.h"

#include "platform/base/numeric.h"

#include <algorithm>

namespace hx {
namespace {

constexpr std::uint64_t kPageSize = ScratchSpace::kPageSize;

/// Cuts a transfer at the page boundaries, and gives each piece with its place in the scratch
/// space.
template <class Span, class Visit>
void ForEachPiece(const std::vector<std::uint64_t>& pages, std::uint64_t offset, Span bytes,
                  Visit visit)
{
    while (!bytes.empty()) {
        const std::uint64_t within = offset % kPageSize;
        const Span piece = bytes.first(std::min<std::uint64_t>(bytes.size(), kPageSize - within));
        // Offset 300000 lies 37856 bytes into page 1; a page index beyond the list throws.
        visit(pages.at(offset / kPageSize) + within, piece);
        offset += piece.size();
        bytes = bytes.subspan(piece.size());
    }
}

} // namespace

std::uint64_t ScratchSpace::AllocatePage()
{
    if (!file_) {
        file_ = create_();
        file_.SetErrorCode(STG_E_MEDIUMFULL);
    }
    return std::exchange(end_, end_ + kPageSize);
}

void ScratchSpace::ReadAt(std::uint64_t offset, MutableByteSpan target) const
{
    // A page that was handed out but never written may lie past the end of the file, so what
    // cannot be read is zeros.
    std::ranges::fill(target.subspan(file_.ReadSomeAt(offset, target)), 0);
}

void ScratchContent::ReadAt(std::uint64_t offset, MutableByteSpan target) const
{
    if (original_)
        return original_->ReadAt(offset, target);
    ForEachPiece(pages_, offset, target,
                 [&](std::uint64_t place, MutableByteSpan piece) { space_.ReadAt(place, piece); });
}

void ScratchContent::WriteAt(std::uint64_t offset, ByteSpan bytes)
{
    CopyOriginal();
    ForEachPiece(pages_, offset, bytes,
                 [&](std::uint64_t place, ByteSpan piece) { space_.WriteAt(place, piece); });
}

void ScratchContent::Resize(std::uint64_t size)
{
    CopyOriginal();
    // Cutting 300000 bytes to 100000 leaves one page, of which 162144 bytes are cleared.
    const std::uint64_t pageCount = DivideRoundingUp(size, kPageSize);
    // What is cut from the last page must not come back when the stream grows again.
    if (size < size_)
        WriteAt(size, Bytes(std::min(size_, pageCount * kPageSize) - size));
    while (pages_.size() < pageCount)
        pages_.push_back(space_.AllocatePage());
    pages_.resize(pageCount);
    size_ = size;
}

void ScratchContent::CopyOriginal()
{
    if (!original_)
        return;
    size_ = original_->Size();
    pages_.clear();
    Bytes page;
    for (std::uint64_t offset = 0; offset < size_; offset += kPageSize) {
        page.resize(std::min(kPageSize, size_ - offset));
        original_->ReadAt(offset, page);
        pages_.push_back(space_.AllocatePage());
        space_.WriteAt(pages_.back(), page);
    }
    // Comes last: if the copy throws midway, the original still serves reads and the next attempt
    // starts over.
    original_.reset();
}

} // namespace hx
