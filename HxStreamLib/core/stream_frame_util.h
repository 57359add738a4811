#pragma once

#include "platform/automation/variant.h"

#include <map>
#include <span>

/// Says which frame of an image each frame of a file goes into. The pairs are in the order of their
/// stream frames, and one of them is current. Queries that have no pair to answer from give -1.
///
/// The library exports this class.
class CHxStreamFrameUtil {
public:
    static constexpr LONG kNoFrame = -1;

    /// Maps each of the first `frames` frames, and at least frame 0, to itself.
    explicit CHxStreamFrameUtil(LONG frames);
    CHxStreamFrameUtil(const CHxStreamFrameUtil& other);
    CHxStreamFrameUtil& operator=(const CHxStreamFrameUtil& other);
    virtual ~CHxStreamFrameUtil();

    /// The first pair becomes current if none is.
    LONG CurrentStreamFrame();
    LONG CurrentImageFrame();

    /// Makes the first pair with this frame current; false if there is none.
    bool CurrentStreamFrame(LONG streamFrame);
    bool CurrentImageFrame(LONG imageFrame);

    LONG FirstStreamFrame() const;
    LONG FirstImageFrame() const;
    LONG LastStreamFrame() const;
    LONG LastImageFrame() const;

    /// Makes the next pair current. The last pair stays current, and gives -1.
    LONG NextStreamFrame();
    LONG NextImageFrame();

    /// The number of pairs.
    LONG TotalFrames() const;

    void ResetMap();

    /// Adds a pair, unless its stream frame is mapped already.
    bool ImageStreamMap(LONG streamFrame, LONG imageFrame);

    /// Replaces the pairs by those of two arrays, as far as the shorter goes.
    bool ImageStreamArrayMap(hx::Variant streamFrames, hx::Variant imageFrames);

    /// Keeps the stream frames from `first` to `last` and numbers their image frames from 0. A
    /// `first` above 0 that is not mapped keeps nothing; a `last` that is not mapped cuts nothing.
    bool ImageStartEnd(LONG first, LONG last);

    /// An array of VT_I4 in the order of the pairs; VT_EMPTY if there is none.
    hx::Variant ImageFrames() const;
    hx::Variant StreamFrames() const;

    /// Numbers the stream frames from 0 and keeps `count` pairs; new ones map a frame to itself.
    void StreamFrames(LONG count);

    /// Keeps only the pairs with the listed frames. If one is not mapped, nothing changes and the
    /// result is false.
    bool ImageFrames(hx::Variant list);
    bool StreamFrames(hx::Variant list);

    /// Image frames by stream frame.
    const std::map<LONG, LONG>& Pairs() const { return pairs_; }

private:
    std::map<LONG, LONG> pairs_;
    LONG current_ = kNoFrame;
};
