/*
 * Finds which file and plane each frame comes from when a set spans more frames than its image
 * holds. MapSetFrames widens the record's counts to the set's lengths, then asks the set for the
 * source of each frame at the place LocationOf builds. The sources are kept channel after channel,
 * the order in which DmFrameReader indexes them.
 */
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set.h"

#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/set_location.h"

#include <limits>

namespace hx::dm3 {
namespace {

/// The location of a frame of a channel: Z fastest, then the dimensions after it in order.
api::ImageSetLocations LocationOf(const DmSetFrames& frames, LONG channel, LONG frame)
{
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    LONG stride = 1;
    for (std::size_t d = 1; d < imagesets::kSetDimensionCount; ++d) {
        const LONG length = std::max<LONG>(frames.lengths[d], 1);
        // With lengths 3 and 2 in the first two dimensions of the loop, frame 4 gets 4 / 1 % 3 =
        // 1, then 4 / 3 % 2 = 1.
        locations.SetIndex(hxSetDimension(d), frame / stride % length);
        stride *= length;
    }
    locations.SetIndex(hxsdChannel, channel);
    return locations;
}

} // namespace

bool MapSetFrames(const api::ImageSet& set, DmImageRecord& record)
{
    record.setFrames.reset();
    std::int64_t frames = 1;
    std::array<LONG, imagesets::kSetDimensionCount> lengths{};
    for (std::size_t d = 0; d < lengths.size(); ++d) {
        lengths[d] = set.Length(hxSetDimension(d));
        frames *= std::max<LONG>(lengths[d], 1);
        // Checked at each step, so that the next product still fits in 64 bits.
        Require(frames <= std::numeric_limits<LONG>::max(), imagesets::kCorruptSetHeader,
                "The set holds more than 2^31 - 1 frames.");
    }
    // The image's own planes suffice: setFrames stays empty and the counts stay as they were.
    if (frames <= record.planeCount)
        return false;
    auto setFrames = std::make_shared<DmSetFrames>();
    setFrames->lengths = lengths;
    record.channels = std::max<LONG>(lengths[hxsdChannel], 1);
    record.zPlanes = std::max<LONG>(lengths[hxsdZ], 1);
    record.timePoints = std::max<LONG>(lengths[hxsdTime], 1);
    // FramesPerChannel divides this by the channels, so both are set before the loop.
    record.planeCount = LONG(frames);
    // Each read then finds its file without calling the set.
    for (LONG c = 0; c < record.channels; ++c) {
        for (LONG f = 0; f < record.FramesPerChannel(); ++f) {
            const api::FrameSource source = set.FrameSource(LocationOf(*setFrames, c, f));
            Require(source, imagesets::kCorruptSetData, "A frame of the set has no source.");
            setFrames->sources.push_back({source.FilePath(), source.FileFrame()});
        }
    }
    record.setFrames = std::move(setFrames);
    return true;
}

} // namespace hx::dm3
