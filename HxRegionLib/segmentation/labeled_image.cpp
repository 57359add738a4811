/*
 * Turns the labels of a stack into pixel values of a new host image. CreateLabeledImage settles
 * every choice before it creates the image: the selection gives the pixel depth and, with
 * trimming, the frames, and the chosen frames limit the rectangle. TagValues then maps the
 * selection's number per label to a pixel value per tag in each frame visited. The caller's
 * arguments are overwritten only after drawing, so a refused choice leaves them as they came.
 */
#include "HxRegionLib/segmentation/labeled_image.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/segmentation/labelling_progress.h"
#include "HxRegionLib/segmentation/mask_image.h"
#include "common/sequence/sequence_access.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

using FrameRange = Label3DWorkspace::FrameRange;

// Besides the pixel types, a caller may pass these two codes, which leave the depth to ChooseKind.
constexpr LONG kSmallestType = 0;
constexpr LONG kSmallestUpTo12Bits = 2;

/// Which labels are drawn, and as what.
struct LabelSelection {
    static constexpr LONG kLeftOut = -1;

    /// Per label from label 1, its pixel value less one; negative when it is left out.
    std::vector<LONG> values;
    /// The indices that the caller listed, if any.
    std::vector<LONG> listed = {};

    bool Has(size_t index) const { return values[index] >= 0; }
};

// A value table is taken as it is. For a selector every label starts as left out, and numbers are
// given in the selector's order. With indices 4, 2, 4 and renumbering, label 5 gets 0 and label 3
// gets 1, so their pixels are 1 and 2; without renumbering they are 5 and 3.
LabelSelection SelectLabels(const Label3DWorkspace& workspace, const VARIANT& argument)
{
    const LONG count = workspace.LabelCount();
    if (workspace.Has(kSelectorIsValueTable)) {
        LabelSelection table{HXU::ToVector<LONG>(argument)};
        // The table is indexed by label later on, so it must have exactly one entry for each.
        Require(std::ssize(table.values) == count, hxheTooFewElements);
        return table;
    }

    const HXU::CHxSelector selector(argument, count, HXU::CHxSelector::kDefaultSelect,
                                    {.strict = false});
    LabelSelection selection{std::vector<LONG>(count, LabelSelection::kLeftOut),
                             {selector.ValidList().begin(), selector.ValidList().end()}};
    LONG selected = 0;
    for (const LONG index : selector) {
        Require(index < count, E_INVALIDARG, "There is no such label.");
        // A label listed twice keeps its first number, and the repeat uses up none.
        if (!selection.Has(index))
            selection.values[index] = workspace.Has(kRenumberSelectedLabels) ? selected++ : index;
    }
    return selection;
}

MaskKind ChooseKind(LONG quickType, const LabelSelection& selection)
{
    constexpr LONG kValuesOf8Bits = 255;
    constexpr LONG kValuesOf12Bits = 4095;

    for (const auto kind : {MaskKind::Labels8Bit, MaskKind::Labels12Bit, MaskKind::Labels16Bit}) {
        if (quickType == PixelTypeOf(kind))
            return kind;
    }
    Require(quickType == kSmallestType || quickType == kSmallestUpTo12Bits, E_INVALIDARG,
            "A labelled image has 8, 12 or 16 bits of grey.");
    // Values are one less than their pixels, so 254 still fits 8 bits as 255, while 255 needs 12.
    // With every label left out the largest is -1, which gives 8 bits. An empty list is handled
    // apart because max has no result for it.
    const LONG largest = selection.values.empty() ? 0 : std::ranges::max(selection.values);
    if (largest < kValuesOf8Bits)
        return MaskKind::Labels8Bit;
    return largest < kValuesOf12Bits || quickType == kSmallestUpTo12Bits ? MaskKind::Labels12Bit
                                                                         : MaskKind::Labels16Bit;
}

/// The argument's numbers, with the defaults in place of negative ones or of a missing argument.
template <size_t N>
std::array<LONG, N> NumbersOr(const VARIANT& argument, std::array<LONG, N> numbers)
{
    if (IsMissing(argument))
        return numbers;
    const HXU::ArrayArgument<LONG> given(argument, N);
    // Each number falls back by itself: {-1, 7} with defaults {2, 9} gives {2, 7}.
    for (size_t i = 0; i < N; ++i)
        numbers[i] = given[i] < 0 ? numbers[i] : given[i];
    return numbers;
}

FrameRange ChooseFrames(const Label3DWorkspace& workspace, const LabelSelection& selection,
                        const VARIANT& argument)
{
    const auto frameCount = LONG(workspace.Frames().size());
    FrameRange used{0, frameCount - 1};
    if (workspace.Has(hxcsf3dTrimCreatedFrames)) {
        // Starts as an empty range, which the first selected label replaces with its own. Labels
        // in frames 2 to 4 and 6 to 7 give 2 to 7. With no label selected it stays empty, and the
        // check below fails unless the caller names both ends.
        used = {frameCount, -1};
        for (size_t i = 0; i < selection.values.size(); ++i) {
            if (const FrameRange range = workspace.FrameRanges()[i]; selection.Has(i))
                used = {std::min(used.first, range.first), std::max(used.last, range.last)};
        }
    }
    const auto [first, last] = NumbersOr<2>(argument, {used.first, used.last});
    Require(first <= last && last < frameCount, E_INVALIDARG, "There are no such frames.");
    return {first, last};
}

// The boxes span the whole stack, so a selected label counts with its full extent even if some of
// its frames are not drawn.
CHxRect BoundsOfLabels(Label3DWorkspace& workspace, const LabelSelection& selection)
{
    const std::vector<CHxRect>& boxes = workspace.ComputeBoundsAndAreas().boxes;
    CHxRect bounds;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (selection.Has(i))
            bounds.UnionWith(boxes[i]);
    }
    return bounds;
}

CHxRect ChooseRect(Label3DWorkspace& workspace, const LabelSelection& selection,
                   std::span<const CLabel3DFrame> frames, const VARIANT& argument)
{
    // Only the chosen frames count, so a rectangle that meets masks in other frames alone is
    // refused.
    CHxRect masks;
    for (const CLabel3DFrame& frame : frames) {
        if (!frame.source.isPlaceholder)
            masks.UnionWith(frame.Mask().Bounds());
    }
    const CHxRect used =
        workspace.Has(hxcsf3dTrimCreatedImageSizeXY) ? BoundsOfLabels(workspace, selection) : masks;
    const auto [left, top, right, bottom] =
        NumbersOr<4>(argument, {used.left, used.top, used.right, used.bottom});
    const CHxRect rect{left, top, right, bottom};
    Require(rect.Meets(masks), E_INVALIDARG, "The rectangle does not meet the masks.");
    return rect;
}

std::vector<uint16_t> TagValues(const CLabel3DFrame& frame, const LabelSelection& selection,
                                MaskKind kind)
{
    std::vector<uint16_t> values;
    values.reserve(frame.labels.size());
    for (const int32_t label : frame.labels) {
        // The label is tested first, since label 0 would index before the start of the values.
        const bool drawn = label > 0 && selection.Has(label - 1);
        values.push_back(drawn ? MaskValue(kind, selection.values[label - 1]) : 0);
    }
    return values;
}

/// Returns whether the user has cancelled.
bool DrawFrames(const api::Image& image, const Label3DWorkspace& workspace,
                std::span<const CLabel3DFrame> frames, const LabelSelection& selection,
                const CHxRect& rect, MaskKind kind)
{
    HXU::CHxSequenceAccess sequence(Variant::Missing(), Variant(image), {.aoi = std::nullopt});
    BeginLabellingProgress(sequence, kLabelingImageText, workspace);
    sequence.SetRange(0, sequence.FrameCount());
    do {
        // Frame 0 of the image is the first chosen frame, because the span begins there and not at
        // the start of the stack.
        const CLabel3DFrame& frame = frames[sequence.CurrentFrame()];
        const std::vector<uint16_t> values = TagValues(frame, selection, kind);
        // The new image is black already, so a frame with nothing to draw is passed over without
        // asking for its mask.
        if (std::ranges::any_of(values, std::identity()))
            FillMaskImage(frame.Mask(), sequence.AccessFrameData(), rect, kind, values);
        if (sequence.StepProgress(sequence.CurrentFrame() + 1))
            return true;
    } while (sequence.NextFrame());
    return false;
}

void WriteBack(VARIANT& argument, Variant value)
{
    HXU::MoveVariant(HXU::ResolveVariantTarget(argument), std::move(value));
}

} // namespace

api::Image CreateLabeledImage(Label3DWorkspace& workspace, const LabeledImageRequest& request,
                              IUnknown* owner)
{
    workspace.RequireMasks();
    Require(workspace.Has(hxcsf3dGetBoundsAndAreas) ||
                !workspace.Has(hxcsf3dTrimCreatedImageSizeXY),
            E_INVALIDARG, "Trimming the image needs the bounds of the labels.");
    Require(!HasAll(workspace.ControlFlags(), kRenumberSelectedLabels | kSelectorIsValueTable),
            E_INVALIDARG, "Labels that a table gives values cannot be renumbered too.");

    const LabelSelection selection = SelectLabels(workspace, request.selector);
    const MaskKind kind = ChooseKind(request.quickType, selection);
    const FrameRange range = ChooseFrames(workspace, selection, request.frames);
    const auto frames = workspace.Frames().subspan(range.first, range.last - range.first + 1);
    const CHxRect rect = ChooseRect(workspace, selection, frames, request.rect);

    // The image stays hidden while it is drawn.
    const api::Image image = NewMaskImage(owner, request.name, rect, LONG(frames.size()), kind,
                                          request.creationFlags | hxicfHidden);
    workspace.SetUserCancelled(DrawFrames(image, workspace, frames, selection, rect, kind));
    // This holds after a cancel too: the partly drawn image is shown unless the caller asked for a
    // hidden one.
    if (!HasAny(request.creationFlags, hxicfHidden))
        image.SetVisible(true);

    request.quickType = PixelTypeOf(kind);
    WriteBack(request.frames, HXU::MakeRecord(LONGRANGE{range.first, range.last}));
    WriteBack(request.rect, HXU::MakeRecord(rect));
    // With a value table there is no list of indices to return, so the caller's table is left
    // alone.
    if (!workspace.Has(kSelectorIsValueTable))
        WriteBack(request.selector, HXU::MakeArray(selection.listed));
    return image;
}

} // namespace hx::region
