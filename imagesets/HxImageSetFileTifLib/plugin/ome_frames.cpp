/*
 * Reads the frames of an OME document from whichever TIFF files hold its planes, and answers
 * simple questions about such files. The constructor settles one layout; ReadFrames then maps each
 * frame to a plane and asks ReaderOf for the file. The readers and their use counts live in the
 * source, so frame objects over the same source share them. A reader got from ReaderOf may be
 * reopened on another file by the next call, so it must not be kept.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"

#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/common/messages.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::tifset {
namespace {

/// A description may place planes in pages past the file's last, as an acquisition cut short
/// leaves it; those planes fail alone.
void RequirePage(const CHxBigTiffReader& reader, std::size_t directory)
{
    // Directories count from 0 and pages in the message from 1: directory 7 of a file with 5 pages
    // is reported as page 8 of a file that has 5 pages.
    const std::size_t pages = reader.DirectoryCount();
    if (directory < pages)
        return;
    Throw(imagesets::kCorruptSetHeader,
          fmt::format("The description places this plane in page {} of \"{}\", which has {} {}.",
                      directory + 1, reader.Path().filename().string(), pages,
                      pages == 1 ? "page" : "pages"));
}

} // namespace

std::optional<std::int32_t> OmeFileAccess::DirectoryCount(const std::filesystem::path& path)
{
    // Stays empty when the file cannot be opened or counted, as ToHResult turns the exception into
    // a result that is dropped here. The count is capped at INT32_MAX to fit the return type.
    std::optional<std::int32_t> count;
    ToHResult([&] {
        CHxBigTiffReader reader;
        reader.Open(path);
        count = static_cast<std::int32_t>(
            std::min<std::size_t>(reader.DirectoryCount(), std::size_t(INT32_MAX)));
    });
    return count;
}

std::optional<std::string> OmeFileAccess::FirstDescription(const std::filesystem::path& path)
{
    // No value means that the file could not be read, which differs from an empty text. The text
    // is copied into a string of its own because the reader ends with the lambda.
    std::optional<std::string> text;
    ToHResult([&] {
        CHxBigTiffReader reader;
        reader.Open(path);
        text = std::string(reader.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION));
    });
    return text;
}

OmeDocumentFrames::OmeDocumentFrames(std::shared_ptr<TiffSetSource> source, std::size_t document)
    : source_(std::move(source)), document_(document), layout_(source_->FrameLayout())
{
    const OmeDocument& d = source_->ome.documents.at(document_);
    const auto plane = LocateOmeTiffPlane(source_->ome.state, d, 0, 0);
    // With no plane, a negative directory or a page past the end, the source's layout stays and
    // construction succeeds. The error then falls on the frames that need such a plane. A file
    // that does not open still throws here.
    if (!plane || plane->directory < 0)
        return;
    CHxBigTiffReader& reader = ReaderOf(plane->path);
    // Planes are read by directory, in any order: the chain is numbered now, not within the first
    // read of a plane.
    reader.File().NumberDirectories();
    if (std::size_t(plane->directory) >= reader.DirectoryCount())
        return;
    reader.SelectDirectory(std::size_t(plane->directory));
    layout_ = reader.ScanTiffDirectory();
}

CHxBigTiffReader& OmeDocumentFrames::ReaderOf(const std::filesystem::path& path)
{
    // The source's own file goes through its main reader and takes up none of the shared slots.
    if (path == source_->Path())
        return source_->Reader();
    // An open reader of the same path wins. Otherwise the slot with the smallest use number is
    // taken: numbers 5, 2 and 3 give slot 1. Equal numbers keep the earlier slot.
    std::size_t slot = 0;
    for (std::size_t i = 0; i < source_->planeFiles.size(); ++i) {
        const CHxBigTiffReader& file = source_->planeFiles[i];
        if (file.IsOpen() && file.Path() == path) {
            slot = i;
            break;
        }
        if (source_->planeFileUses[i] < source_->planeFileUses[slot])
            slot = i;
    }
    CHxBigTiffReader& reader = source_->planeFiles[slot];
    if (!reader.IsOpen() || reader.Path() != path) {
        reader.Close();
        reader.Open(path);
    }
    // The number rises with each request, so the smallest marks the slot unused for longest. It is
    // stored after Open, so a failed open does not make the slot look recent.
    source_->planeFileUses[slot] = ++source_->planeReads;
    return reader;
}

void OmeDocumentFrames::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    const OmeDocument& document = source_->ome.documents.at(document_);
    // A channel that the document does not have gives black frames, not an error.
    if (channel < 0 || channel >= document.SizeC) {
        std::fill(frames.begin(), frames.end(), std::uint8_t{0});
        return;
    }
    const PlaneLayout& layout = layout_;
    const std::size_t frameBytes = layout.BytesPerPlane();
    // Checked for the whole request before the loop, so each subspan below lies inside the buffer.
    // A larger buffer is accepted and its rest left as it is.
    Require(frames.size() >= frameBytes * std::size_t(count), E_INVALIDARG,
            "The frames do not fit.");
    for (LONG i = 0; i < count; ++i) {
        const MutableByteSpan frame = frames.subspan(i * frameBytes, frameBytes);
        const std::int32_t f = first + i;
        const std::optional<OmePlaneLocation> plane =
            LocateOmeTiffPlane(source_->ome.state, document, f, channel);
        if (!plane) {
            std::fill(frame.begin(), frame.end(), std::uint8_t{0});
            continue;
        }
        // A plane that was located but has no valid directory is an error, unlike a plane that was
        // not located at all, which is left black above. The test must precede the cast, which
        // would turn a negative number into a huge one.
        Require(plane->directory >= 0, imagesets::kCorruptSetHeader);
        CHxBigTiffReader& reader = ReaderOf(plane->path);
        RequirePage(reader, std::size_t(plane->directory));
        // When the location names a sample, only that sample of the directory is read into the
        // frame; otherwise the directory is read whole under the document's layout.
        if (plane->sample)
            reader.ReadSamplePlane(frame, std::size_t(plane->directory), *plane->sample);
        else
            reader.ReadPlane(frame, std::size_t(plane->directory), layout);
    }
}

} // namespace hx::tifset
