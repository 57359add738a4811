/*
 * Keeps a stack of frames and joins their blobs into labels through three dimensions. Each frame
 * is linked to the next by the overlap of their blobs, and AssignLabels turns the links into sets
 * with one number each. Initialize comes first, then the frames, then DoLabeling; the results can
 * be read only after that. Appending or replacing a frame discards the results but keeps the links
 * that still hold, so that labelling again repeats little work.
 */
#include "HxRegionLib/segmentation/label_workspace.h"

#include "interfaces/host/errors.h"

#include <numeric>

namespace hx::region {
namespace {

/// The blobs of all frames, numbered through, in sets that are each led by their earliest blob.
class BlobSets {
public:
    explicit BlobSets(size_t count) : leaders_(count), joined_(count)
    {
        std::iota(leaders_.begin(), leaders_.end(), 0);
    }

    // The earlier leader always wins, so an entry never points to a later blob. Number depends on
    // that.
    void Join(int32_t a, int32_t b)
    {
        joined_[a] = joined_[b] = true;
        const int32_t leaderA = LeaderOf(a);
        const int32_t leaderB = LeaderOf(b);
        leaders_[std::max(leaderA, leaderB)] = std::min(leaderA, leaderB);
    }

    /// Numbers the sets from 1 in the order of their leaders, and gives each blob's number.
    std::vector<int32_t> Number(bool skipSingles) &&
    {
        // If 4 blobs have only 0 and 2 joined, the numbers are 1, 2, 1, 3, or 1, 0, 1, 0 when
        // single blobs are skipped. Works in place and uses up the sets, hence the call on an
        // rvalue.
        int32_t count = 0;
        for (int32_t blob = 0; blob < std::ssize(leaders_); ++blob) {
            // A blob points to an earlier one, whose entry is its number by now.
            int32_t& entry = leaders_[blob];
            if (entry != blob)
                entry = leaders_[entry];
            else
                entry = skipSingles && !joined_[blob] ? 0 : ++count;
        }
        return std::move(leaders_);
    }

private:
    int32_t LeaderOf(int32_t blob)
    {
        while (leaders_[blob] != blob)
            blob = leaders_[blob] = leaders_[leaders_[blob]];
        return blob;
    }

    std::vector<int32_t> leaders_;
    std::vector<bool> joined_;
};

std::vector<int32_t> LabelAllBlobs(std::span<const CLabel3DFrame> frames, bool skipSingles)
{
    // Summed in 64 bits, so that too many blobs are reported as an error instead of overflowing.
    int64_t total = 0;
    for (const CLabel3DFrame& frame : frames)
        total += frame.tagCount;

    BlobSets sets(Narrow<int32_t>(total, E_OUTOFMEMORY));
    int32_t first = 0;
    for (const CLabel3DFrame& frame : frames) {
        for (const TagLink& link : frame.links)
            sets.Join(first + link.tag, first + frame.tagCount + link.nextTag);
        first += frame.tagCount;
    }
    return std::move(sets).Number(skipSingles);
}

} // namespace

// Callable only while the frame still has its source. The labels and statistics are indexed by
// tag, so they do not fit a mask with another number of blobs.
const CHxScanList& CLabel3DFrame::Mask() const
{
    const CHxScanList& list = source.mask->List();
    Require(list.FeatureCount() == tagCount, hxheWrongState,
            "A mask has been changed since it became a frame of the stack.");
    return list;
}

int32_t CLabel3DFrame::LabelledTagCount() const
{
    return int32_t(std::ssize(labels) - std::ranges::count(labels, 0));
}

void Label3DWorkspace::Initialize(hxRequiredOverlap requiredOverlap, bool keepMasks)
{
    // Has to come first, since it sets the required overlap back to unknown. The other control
    // flags are left as they were.
    Reset();
    requiredOverlap_ = requiredOverlap;
    SetFlags(controlFlags_, hxcsf3dKeepScanLists, keepMasks);
}

void Label3DWorkspace::Reset()
{
    DropResults();
    requiredOverlap_ = hxroUnknown;
    frames_.clear();
}

int32_t Label3DWorkspace::AppendFrame(FrameMask source)
{
    Require(requiredOverlap_ != hxroUnknown, hxheWrongState);
    DropResults();
    CLabel3DFrame frame = MakeFrame(std::move(source));
    if (!frames_.empty())
        Link(frames_.back(), frame);
    frames_.push_back(std::move(frame));
    return int32_t(frames_.size() - 1);
}

void Label3DWorkspace::ReplaceFrame(int32_t index, FrameMask source)
{
    // The new frame must be linked to its neighbours again, which takes their masks.
    Require(requiredOverlap_ != hxroUnknown && Has(hxcsf3dKeepScanLists), hxheWrongState);
    Require(index >= 0 && index < std::ssize(frames_), E_INVALIDARG, "There is no such frame.");
    DropResults();
    frames_[index] = MakeFrame(std::move(source));
    // The links of the frame before point to tags of the replaced one. DoLabeling makes them anew,
    // along with those of the new frame.
    if (index > 0)
        frames_[index - 1].linked = false;
}

void Label3DWorkspace::DoLabeling()
{
    Require(requiredOverlap_ != hxroUnknown, hxheWrongState);
    if (hasResults_)
        return;
    DropResults();
    // Labels that need two frames cannot arise from one. The call then succeeds, but there are no
    // results.
    if (frames_.size() < (Has(hxcsf3dExcludeSingleFrameLabels) ? 2 : 1))
        return;

    for (size_t i = 0; i + 1 < frames_.size(); ++i) {
        // Without kept masks, each frame but the last was linked when its successor came, so no
        // released mask is needed here.
        if (!frames_[i].linked)
            Link(frames_[i], frames_[i + 1]);
    }
    AssignLabels();
    hasResults_ = true;
}

void Label3DWorkspace::FollowFilledMasks()
{
    // The sums per label go in any case, as filling changes areas even where the number of blobs
    // stays the same.
    labelStats_.reset();
    for (int32_t i = 0; i < std::ssize(frames_); ++i) {
        // A blob that lay in a hole has become part of the one around it, and later tags move up.
        if (const CHxScanList& mask = frames_[i].source.mask->List();
            mask.FeatureCount() != frames_[i].tagCount)
            ReplaceFrame(i, frames_[i].source);
        else
            frames_[i].stats = StatsOf(mask);
    }
    // Works only if a frame was replaced, which discarded the results; otherwise they still stand
    // and this returns at once.
    DoLabeling();
}

hxControlStatusFlags3D Label3DWorkspace::Status() const
{
    hxControlStatusFlags3D status = hxcsf3dNone;
    SetFlags(status, hxcsf3dInitialized, requiredOverlap_ != hxroUnknown);
    SetFlags(status, hxcsf3dReadyForLabeling, !frames_.empty());
    SetFlags(status, hxcsf3dResultsAvailable, hasResults_);
    SetFlags(status, hxcsf3dUserCanceledLabeling, userCancelled_);
    return status;
}

void Label3DWorkspace::SetControlFlags(hxControlStatusFlags3D mask, hxControlStatusFlags3D flags)
{
    const auto shapesFrames =
        hxcsf3dKeepScanLists | hxcsf3dExcludeSingleFrameLabels | hxcsf3dGetBoundsAndAreas;
    // Only flags inside `mask` that would really change are checked, so setting one to its present
    // value is allowed at any time.
    const LONG changed = (LONG{controlFlags_} ^ flags) & mask;
    Require(!HasAny(changed, ~hxcsf3dSettableFlagsMask), E_INVALIDARG,
            "Status flags cannot be set.");
    // Equal to this one flag means that there are no frames, no results and no cancelled run.
    // Earlier frames would lack what a later flag asks for.
    Require(!HasAny(changed, shapesFrames) || Status() == hxcsf3dInitialized, E_INVALIDARG,
            "This flag is set after InitializeLabeling and before the first frame.");
    controlFlags_ = (controlFlags_ & ~mask) | (flags & mask);
}

void Label3DWorkspace::RequireResults() const
{
    Require(hasResults_, hxheWrongState);
}

void Label3DWorkspace::RequireMasks() const
{
    RequireResults();
    Require(Has(hxcsf3dKeepScanLists), E_INVALIDARG, "The masks of the frames were not kept.");
}

std::span<const CLabel3DFrame> Label3DWorkspace::Frames() const
{
    RequireResults();
    return frames_;
}

const CLabel3DFrame& Label3DWorkspace::Frame(int32_t index) const
{
    RequireResults();
    Require(index >= 0 && index < std::ssize(frames_), E_INVALIDARG, "There is no such frame.");
    return frames_[index];
}

std::span<const Label3DWorkspace::FrameRange> Label3DWorkspace::FrameRanges() const
{
    RequireResults();
    return frameRanges_;
}

const FeatureStats& Label3DWorkspace::ComputeBoundsAndAreas()
{
    Require(hasResults_ && Has(hxcsf3dGetBoundsAndAreas), hxheWrongState);
    // Summed up on the first request and kept until the results or the masks change.
    if (labelStats_)
        return *labelStats_;

    FeatureStats stats{std::vector<uint64_t>(LabelCount()), std::vector<CHxRect>(LabelCount())};
    for (const CLabel3DFrame& frame : frames_) {
        for (int32_t tag = 0; tag < frame.tagCount; ++tag) {
            // Tags with label 0 belong to no entry. If label 2 has 5 pixels in one frame and 7 in
            // the next, areas[1] becomes 12.
            if (const int32_t label = frame.labels[tag]) {
                stats.areas[label - 1] += frame.stats.areas[tag];
                stats.boxes[label - 1].UnionWith(frame.stats.boxes[tag]);
            }
        }
    }
    return labelStats_.emplace(std::move(stats));
}

CLabel3DFrame Label3DWorkspace::MakeFrame(FrameMask source) const
{
    const CHxScanList& mask = source.mask->List();
    // The reference stays valid after the move, because only the shared pointer moves and not the
    // mask.
    return {.source = std::move(source), .tagCount = mask.FeatureCount(), .stats = StatsOf(mask)};
}

FeatureStats Label3DWorkspace::StatsOf(const CHxScanList& mask) const
{
    // Copied per frame and not looked up later, since the mask may be released as soon as the
    // frame is linked.
    if (!Has(hxcsf3dGetBoundsAndAreas))
        return {};
    return {{mask.FeatureAreas().begin(), mask.FeatureAreas().end()},
            {mask.FeatureBoxes().begin(), mask.FeatureBoxes().end()}};
}

void Label3DWorkspace::Link(CLabel3DFrame& frame, const CLabel3DFrame& next) const
{
    frame.links = LinkTagsByOverlap(frame.Mask(), next.Mask(), requiredOverlap_);
    frame.linked = true;
    if (!Has(hxcsf3dKeepScanLists))
        frame.source = {};
}

void Label3DWorkspace::AssignLabels()
{
    const std::vector<int32_t> all = LabelAllBlobs(frames_, Has(hxcsf3dExcludeSingleFrameLabels));
    std::vector<FrameRange> ranges;
    auto first = all.begin();
    for (int32_t i = 0; i < std::ssize(frames_); ++i) {
        frames_[i].labels.assign(first, first + frames_[i].tagCount);
        first += frames_[i].tagCount;
        for (const int32_t label : frames_[i].labels) {
            // Labels are numbered in order of appearance, so an unknown one is the next entry.
            // With the labels 1 and 2 in frame 0 and 1 and 3 in frame 1, the ranges are 0 to 1, 0
            // to 0 and 1 to 1.
            if (label > std::ssize(ranges))
                ranges.push_back({i, i});
            else if (label > 0)
                ranges[label - 1].last = i;
        }
    }
    frameRanges_ = std::move(ranges);
}

// The frames with their links stay; what their labels say is out of reach until DoLabeling sets
// `hasResults_` again.
void Label3DWorkspace::DropResults()
{
    hasResults_ = false;
    userCancelled_ = false;
    frameRanges_.clear();
    labelStats_.reset();
}

} // namespace hx::region
