/*
 * Brings the record of an opened set up to date with frames and resolution levels that the host's
 * set has gained, then rebuilds the frame index. New frames are told by their first user position,
 * their shape is read from their files, and the dimension maxima are widened before the index is
 * built from them.
 */
#include "imagesets/HxImageSetFileHxsLib/reader/added_frames.h"

#include "imagesets/common/set_routines.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"

namespace hx::imagesets {
namespace {

/// The shape of a frame as its file tells it; a file that cannot be read leaves it unknown, and
/// the frame fails when it is read.
void ReadShape(FrameSourceEntry& entry, FrameFileReader& frames)
{
    // The shape is fetched whole before the first field is set, so a failure leaves all five
    // fields as they were. Errors other than Error pass on to the caller.
    try {
        frames.Open(entry.filePath);
        const FrameFileInfo info = frames.InfoOf(entry.fileFrame);
        entry.xSize = info.width;
        entry.ySize = info.height;
        entry.dataType = info.dataType;
        entry.interpretation = info.interpretation;
        entry.bitDepth = info.bitDepth;
    } catch (const Error&) {
    }
}

/// The host's levels, which it may have added to since the file was read.
void TakeHostLevels(OpenedSet& opened)
{
    if (!opened.resolutions)
        return;
    // The emplace drops the levels held so far, so the list mirrors the host's and repeated calls
    // do not double it.
    std::vector<ResolutionDescription>& levels = opened.record.resolutions.emplace();
    for (LONG i = 0; i < opened.resolutions.Count(); ++i) {
        const api::SetResolution level = opened.resolutions.Item(i);
        Require(level, E_POINTER);
        const api::ScanPositions tiles = level.ScanPositions();
        levels.push_back({.xResolution = level.XResolution(),
                          .yResolution = level.YResolution(),
                          .xNumber = tiles.XNumber(),
                          .yNumber = tiles.YNumber(),
                          .xExtent = tiles.XExtent(),
                          .yExtent = tiles.YExtent()});
    }
}

std::int32_t LargestField(const SetRecord& record)
{
    std::int32_t largest = 0;
    for (const FrameSourceEntry& entry : record.frameSources)
        largest = std::max(largest, entry.location[kUser1Kind]);
    return largest;
}

} // namespace

void RefreshFrameIndex(OpenedSet& opened, FrameFileReader& frames)
{
    SetRecord& record = opened.record;
    if (record.IndexedFrames() == 0 || !opened.set) {
        record.BuildFrameIndex();
        return;
    }
    // The limit is fixed before the loop adds entries. With a largest position of 3, two new
    // frames at position 4 are both taken; on the next call the limit is 4 and neither is added
    // again.
    const std::int32_t largest = LargestField(record);
    const api::FrameSources sources = opened.set.FrameSources();
    for (LONG i = 0; i < sources.Count(); ++i) {
        const api::FrameSource source = sources.Item(i);
        Require(source, E_POINTER);
        const std::u16string path = source.FilePath();
        const auto indices = GetImageSetDimensionSizes(source.Location());
        // Sources without a path have no file to read and are passed over, as are positions that
        // the record already covers.
        if (path.empty() || indices[kUser1Kind] <= largest)
            continue;
        FrameSourceEntry entry{
            .filePath = ToPath(path), .fileSeries = 0, .fileFrame = source.FileFrame()};
        std::copy_n(indices.begin(), kDimensionKinds, entry.location.begin());
        ReadShape(entry, frames);
        record.frameSources.push_back(std::move(entry));
    }
    frames.Close();
    // The added frames widen the dimensions, and so the keys of every frame.
    for (const FrameSourceEntry& entry : record.frameSources)
        for (int kind = 0; kind < kDimensionKinds; ++kind)
            record.largest[std::size_t(kind)] =
                std::max(record.largest[std::size_t(kind)], entry.location[std::size_t(kind)]);
    TakeHostLevels(opened);
    // The index must come last, after the entries and the maxima are complete.
    record.BuildFrameIndex();
}

} // namespace hx::imagesets
