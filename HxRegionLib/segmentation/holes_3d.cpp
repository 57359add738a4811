/*
 * Finds the 3D holes of a labelled stack and fills them. ExtractHoles3D collects the flat holes of
 * each frame into a second stack, labels that, and then opens every label that leaks to the
 * outside in a neighbouring frame. FillHoles3D adds the labels that are still closed to the
 * parent's masks and has the parent bring its results up to date. Both stacks must have the same
 * frames in the same order.
 */
#include "HxRegionLib/segmentation/holes_3d.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "HxRegionLib/segmentation/labelling_progress.h"
#include "interfaces/host/errors.h"
#include "platform/base/scope.h"

namespace hx::region {
namespace {

void Step(HXU::CHxProgressMeter& meter, LONG position)
{
    Require(!meter.StepProgress(position), hxheCancelled);
}

void LabelHoles(const Label3DWorkspace& parent, Label3DWorkspace& holes,
                HXU::CHxProgressMeter& meter)
{
    // Background passes through a corner exactly where the objects are not joined across it.
    holes.Initialize(parent.RequiredOverlap() == hxroConnect4 ? hxroConnect8 : hxroConnect4, true);
    holes.SetControlFlags(hxcsf3dGetBoundsAndAreas, hxcsf3dGetBoundsAndAreas);

    const HXU::ProgressLevel level(meter, u"", 0, LONG(parent.Frames().size()));
    for (const CLabel3DFrame& frame : parent.Frames()) {
        const Holes& found = frame.Mask().ExtractHoles();
        // A frame without holes is appended too, since the two stacks are matched by frame index.
        const int32_t index = holes.AppendFrame({.mask = std::make_shared<SharedMask>(found.list),
                                                 .isPlaceholder = found.Count() == 0});
        Step(meter, index + 1);
    }
    holes.DoLabeling();
}

/// All that is not outside: the blobs of a frame with their holes. Beyond the stack, nothing.
CHxScanList InsideOf(const Label3DWorkspace& stack, int32_t index)
{
    if (index < 0 || index >= std::ssize(stack.Frames()))
        return {};
    const CHxScanList& mask = stack.Frame(index).Mask();
    CHxScanList inside = mask;
    Combine(inside, mask.ExtractHoles().list);
    return inside;
}

/// Whether a run, and all within `reach` of it, lies on the list.
bool IsCovered(Run run, int32_t y, int32_t reach, const CHxScanList& list)
{
    // With a reach of 1, a run from 5 to 7 on row 10 needs 4 to 8 covered on each of the rows 9 to
    // 11. A single run must cover it, as a gap between two would be a way out.
    const Run wanted{run.x0 - reach, run.x1 + reach};
    for (int32_t row = y - reach; row <= y + reach; ++row) {
        const RunSpan meeting = RunsMeeting(list.Row(row), wanted);
        if (meeting.empty() || !meeting.front().Contains(wanted))
            return false;
    }
    return true;
}

// Opens each hole label that has a run not covered by the inside of the neighbouring frame. One
// such run in one frame is enough for the whole label. Beyond the stack nothing is covered, so
// holes in the first or last frame are always open.
void MarkLeaks(const CLabel3DFrame& holes, const CHxScanList& neighbourInside, int32_t reach,
               HoleTables& tables)
{
    // There is one tag per run, in the order in which ForEachRun visits them.
    const int32_t* tag = holes.Mask().Labels().data();
    holes.Mask().Rows().ForEachRun([&](Run run, int32_t y) {
        const int32_t index = holes.labels[*tag++] - 1;
        if (tables.closed[index] && !IsCovered(run, y, reach, neighbourInside))
            tables.closed[index] = false;
    });
}

/// Labels are numbered as they appear, so a new one is always the next.
void AssignParents(const CLabel3DFrame& parent, const CLabel3DFrame& holes, HoleTables& tables)
{
    const std::vector<int32_t>& owners = parent.Mask().ExtractHoles().owners;
    for (int32_t tag = 0; tag < holes.tagCount; ++tag) {
        // Already known from this or an earlier frame. This holds only while the frames are
        // visited in ascending order.
        if (holes.labels[tag] <= std::ssize(tables.parentLabels))
            continue;
        // `owners` gives the blob around a hole as a tag of the parent's frame; its label may be
        // 0.
        const int32_t parentLabel = parent.labels[owners.at(tag)];
        tables.parentLabels.push_back(parentLabel);
        tables.labelsInParent[parentLabel].push_back(holes.labels[tag]);
    }
}

void Fill(const CLabel3DFrame& frame, const CHxScanList& filling)
{
    // Edits the mask that the frame shares with its source; a source that only supplied a copy
    // gets the result through `writeBack`.
    Combine(frame.source.mask->Edit(), filling);
    if (frame.source.writeBack)
        frame.source.writeBack(frame.source.mask->List());
}

} // namespace

FeatureFlags HoleTables::ClosedTags(const CLabel3DFrame& holes) const
{
    FeatureFlags flags;
    for (const int32_t label : holes.labels)
        flags.push_back(label > 0 && label <= std::ssize(closed) && closed[label - 1]);
    return flags;
}

HoleTables ExtractHoles3D(const Label3DWorkspace& parent, Label3DWorkspace& holes,
                          HXU::CHxProgressMeter& meter)
{
    BeginLabellingProgress(meter, kExtractHolesText, parent);
    meter.SetPassCount(2);
    LabelHoles(parent, holes, meter);

    // The extra entry is for parent label 0. Each hole starts as closed, and MarkLeaks only ever
    // clears the flag.
    HoleTables tables{.labelsInParent = std::vector<std::vector<int32_t>>(parent.LabelCount() + 1),
                      .closed = std::vector<bool>(holes.LabelCount(), true)};
    // Holes joined across corners can also leak across them, so the pixels diagonally above and
    // below count as well.
    const int32_t reach = holes.RequiredOverlap() == hxroConnect8 ? 1 : 0;
    const auto frameCount = int32_t(holes.Frames().size());
    const HXU::ProgressLevel level(meter, u"", 0, frameCount);
    for (int32_t i = 0; i < frameCount; ++i) {
        if (const CLabel3DFrame& frame = holes.Frame(i); frame.tagCount > 0) {
            AssignParents(parent.Frame(i), frame, tables);
            MarkLeaks(frame, InsideOf(parent, i - 1), reach, tables);
            MarkLeaks(frame, InsideOf(parent, i + 1), reach, tables);
        }
        Step(meter, i + 1);
    }
    return tables;
}

void FillHoles3D(Label3DWorkspace& parent, const Label3DWorkspace& holes, const HoleTables& tables,
                 HXU::CHxProgressMeter& meter)
{
    // An edit of the caller's must be noticed before any mask is changed.
    for (const CLabel3DFrame& frame : parent.Frames())
        frame.Mask();

    const auto frameCount = int32_t(parent.Frames().size());
    BeginLabellingProgress(meter, kFillHolesText, parent);
    meter.SetRange(0, frameCount);
    // A cancelled or failed fill leaves the earlier frames filled, so the parent has to follow
    // them in that case too. ToHResult keeps a second error from escaping while the first one is
    // under way.
    ScopeExit afterFailure([&] { ToHResult([&] { parent.FollowFilledMasks(); }); });
    for (int32_t i = 0; i < frameCount; ++i) {
        const FeatureFlags closed = tables.ClosedTags(holes.Frame(i));
        // Frames without closed holes are skipped, so their sources are not written to.
        if (std::ranges::count(closed, true) > 0)
            Fill(parent.Frame(i), ExtractFeatures(holes.Frame(i).Mask(), closed));
        Step(meter, i + 1);
    }
    // Dismissed before the regular call, which may throw to the caller and must not be repeated.
    afterFailure.Dismiss();
    parent.FollowFilledMasks();
}

} // namespace hx::region
