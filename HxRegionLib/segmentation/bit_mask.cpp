/*
 * Implements the bit mask object with its labelling of a stack of masks in three dimensions. A
 * caller initializes the stack, appends masks or regions as frames, has them labelled, and then
 * reads tables of labels, tags and links; the work itself is done by a Label3DWorkspace. The 3D
 * holes are a second object of the same class, made on demand and kept until the stack changes, is
 * labelled again, is filled or is released. The methods that change frames go through
 * StackToChange, which discards those derived holes first.
 */
#include "HxRegionLib/segmentation/bit_mask.h"

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/segmentation/holes_3d.h"
#include "HxRegionLib/segmentation/labeled_image.h"
#include "HxRegionLib/segmentation/planar_bit_mask.h"
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/HxRegionLib/bit_mask_3d.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

// Turns a caller's object into the source of a frame. A bit mask shares its pixels with the frame,
// so filling holes later edits the caller's own mask. Regions only yield a mask made from them, so
// they come with a `writeBack` that stores the filled pixels in them again. Anything else is
// hxheWrongType.
FrameMask FrameFrom(const VARIANT& source)
{
    if (const auto mask = api::BitMask::TryQuery(ObjectOf(source)))
        return {PlanarBitMask::Of(mask.Get())->Shared()};

    const auto regions = api::Regions::TryQuery(ObjectOf(source));
    Require(regions, hxheWrongType);
    regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofKeepRegionsAsUnion);
    const Variant mask = regions.CreateFeatureMask(hxfmfReturnHxBitMask);
    const auto writeBack = [regions](const CHxScanList& filled) {
        CHxFeaturesImpl::FromFeaturesObject(regions.Get())
            ->SetFromScanList(filled, hxsfmmDefault, ID_IHxBitMask3D_FillHoles3D);
    };
    return {PlanarBitMask::Of(ObjectOf(mask))->Shared(), writeBack};
}

/// For each linked tag, an array of the tag and one field of each of its links.
std::vector<Variant> LinkLists(const CLabel3DFrame& frame, int32_t TagLink::*field)
{
    // Links of the same tag must be adjacent. With the links 0 to 1, 0 to 2 and 3 to 1, the field
    // `nextTag` gives the lists {0, 1, 2} and {3, 1}; tags without links get no list.
    std::vector<Variant> lists;
    for (auto link = frame.links.begin(); link != frame.links.end();) {
        std::vector<LONG> list{link->tag};
        // The first pass always matches, since the list starts with the tag of this very link, so
        // the outer loop needs no step of its own.
        for (; link != frame.links.end() && link->tag == list.front(); ++link)
            list.push_back((*link).*field);
        lists.push_back(HXU::MakeArray(list));
    }
    return lists;
}

template <class Range, class Value>
std::vector<LONG> IndicesOf(const Range& values, Value wanted)
{
    std::vector<LONG> indices;
    for (LONG i = 0; i < std::ssize(values); ++i) {
        if (values[i] == wanted)
            indices.push_back(i);
    }
    return indices;
}

template <class T>
void ReturnList(const std::vector<T>& values, VARIANT* list, LONG* count)
{
    Out(count) = LONG(values.size());
    Out(list) = HXU::MakeArray(values);
}

// Gives a missing value instead of an array without elements, unlike ReturnList, which makes an
// array in either case.
Variant ArrayOrMissing(const std::vector<LONG>& values)
{
    return values.empty() ? Variant::Missing() : HXU::MakeArray(values);
}

// One class serves in two roles. As a stack it owns `workspace_` and perhaps `holes_`; as the
// holes of another stack it also has `parent_`, `holdsHoles_` and `tables_` set. The parent owns
// the holes by reference count, while the holes point back with a plain pointer, so that the two
// do not keep each other alive.
class CHxBitMask final : public Implements<PlanarBitMask, IHxBitMask3D> {
public:
    HRESULT InitializeLabeling(hxRequiredOverlap requiredOverlap, VARIANT_BOOL keepMasks) override
    {
        return Guarded(kIdInitializeLabeling, [&] {
            // StackToChange demands a workspace, so the first call has to make one before it.
            if (!workspace_)
                workspace_.emplace();
            StackToChange().Initialize(requiredOverlap, keepMasks != VARIANT_FALSE);
            // An object that held another's holes becomes an ordinary stack from here on, and the
            // methods that need hole tables refuse it.
            holdsHoles_ = false;
        });
    }

    HRESULT ReleaseLabeling() override
    {
        // Releases this object's own holes first, and through them any holes that were taken from
        // those in turn.
        DropHoles3D();
        parent_ = nullptr;
        holdsHoles_ = false;
        tables_ = {};
        // The workspace is emptied but not destroyed, so its control flags outlive the release and
        // Stack() still succeeds afterwards.
        if (workspace_)
            workspace_->Reset();
        return S_OK;
    }

    HRESULT AppendBitMaskForLabeling(VARIANT source, LONG* index) override
    {
        return Guarded(kIdAppendBitMaskForLabeling, [&] {
            Label3DWorkspace& stack = StackToChange();
            Out(index) = stack.AppendFrame(FrameFrom(source));
        });
    }

    HRESULT ReplaceBitMaskForLabeling(LONG index, VARIANT source) override
    {
        return Guarded(kIdReplaceBitMaskForLabeling, [&] {
            Label3DWorkspace& stack = StackToChange();
            stack.ReplaceFrame(index, FrameFrom(source));
        });
    }

    HRESULT DoLabeling() override
    {
        return Guarded(kIdDoLabeling, [&] {
            // The holes go even if the stack already has its results and the workspace has nothing
            // to do.
            DropHoles3D();
            Stack().DoLabeling();
        });
    }

    HRESULT get_ControlStatusFlags(hxControlStatusFlags3D mask,
                                   hxControlStatusFlags3D* flags) override
    {
        return Guarded(kIdControlStatusFlags, [&] {
            // Can be read before InitializeLabeling, when there is no workspace and no flag is
            // set; setting flags needs the workspace.
            auto all = workspace_ ? workspace_->Status() | workspace_->ControlFlags() : hxcsf3dNone;
            SetFlags(all, hxcsf3dThisIsHoles3D, holdsHoles_);
            Out(flags) = all & mask;
        });
    }

    HRESULT put_ControlStatusFlags(hxControlStatusFlags3D mask,
                                   hxControlStatusFlags3D flags) override
    {
        return Guarded(kIdControlStatusFlags, [&] { Stack().SetControlFlags(mask, flags); });
    }

    HRESULT get_CountOfAllFrames(LONG* count) override
    {
        return Guarded(kIdCountOfAllFrames, [&] { Out(count) = LONG(Stack().Frames().size()); });
    }

    HRESULT get_CountOfFramesWithLabels(LONG* count) override
    {
        return Guarded(kIdCountOfFramesWithLabels, [&] {
            // The number of labelled tags itself serves as the condition, so a frame counts as
            // soon as one of its tags has a label.
            Out(count) =
                LONG(std::ranges::count_if(Stack().Frames(), &CLabel3DFrame::LabelledTagCount));
        });
    }

    HRESULT get_CountOfLabels(LONG* count) override
    {
        return Guarded(kIdCountOfLabels, [&] { Out(count) = Stack().LabelCount(); });
    }

    HRESULT get_FrameRangeForEachLabel(VARIANT* result) override
    {
        return Guarded(kIdFrameRangeForEachLabel, [&] {
            std::vector<LONGRANGE> ranges;
            // Element 0 belongs to label 1. Both frame indices count from 0, and the last one is
            // included.
            for (const auto [first, last] : Stack().FrameRanges())
                ranges.push_back({first, last});
            Out(result) = HXU::MakeArray(ranges);
        });
    }

    HRESULT GetTagCountsForOneFrame(LONG index, LONG* labelled, LONG* all) override
    {
        return Guarded(kIdGetTagCountsForOneFrame, [&] {
            const CLabel3DFrame& frame = Stack().Frame(index);
            Out(labelled) = frame.LabelledTagCount();
            Out(all) = frame.tagCount;
        });
    }

    HRESULT GetTagsWithGivenLabelForOneFrame(LONG index, LONG label, VARIANT* tags,
                                             LONG* count) override
    {
        return Guarded(kIdGetTagsWithGivenLabelForOneFrame, [&] {
            const CLabel3DFrame& frame = Stack().Frame(index);
            // Label 0 is accepted and finds the tags that have no label.
            Require(label >= 0 && label <= Stack().LabelCount(), E_INVALIDARG);
            ReturnList(IndicesOf(frame.labels, label), tags, count);
        });
    }

    HRESULT GetTagLabelPairsForOneFrame(LONG index, VARIANT* result, VARIANT_BOOL onlyLabelled,
                                        LONG* count) override
    {
        return Guarded(kIdGetTagLabelPairsForOneFrame, [&] {
            const CLabel3DFrame& frame = Stack().Frame(index);
            std::vector<LONG> pairs;
            for (LONG tag = 0; tag < frame.tagCount; ++tag) {
                // With the labels {2, 0, 1} and `onlyLabelled` set, the pairs are (0, 2) and (2,
                // 1), and the count is 2 pairs rather than 4 numbers.
                if (frame.labels[tag] != 0 || !onlyLabelled)
                    pairs.insert(pairs.end(), {tag, frame.labels[tag]});
            }
            Out(count) = LONG(pairs.size() / 2);
            Out(result) = HXU::MakeArray(pairs, {pairs.size() / 2, 2});
        });
    }

    HRESULT GetTagsLinksToTagsOnNextFrame(LONG index, VARIANT* lists, LONG* count) override
    {
        return Guarded(kIdGetTagsLinksToTagsOnNextFrame, [&] {
            ReturnList(LinkLists(Stack().Frame(index), &TagLink::nextTag), lists, count);
        });
    }

    HRESULT GetTagsOverlapToTagsOnNextFrame(LONG index, VARIANT* lists, LONG* count) override
    {
        return Guarded(kIdGetTagsOverlapToTagsOnNextFrame, [&] {
            // Grouped by the same walk over the links as the list of next tags, so each overlap
            // stands at the position of its link there.
            ReturnList(LinkLists(Stack().Frame(index), &TagLink::overlap), lists, count);
        });
    }

    HRESULT get_XYBoundsForEachLabel(VARIANT* bounds) override
    {
        return Guarded(kIdXYBoundsForEachLabel, [&] {
            // Fails with hxheWrongState unless hxcsf3dGetBoundsAndAreas was set, which has to
            // happen before the first frame is appended.
            Out(bounds) = HXU::MakeArray(Stack().ComputeBoundsAndAreas().boxes);
        });
    }

    HRESULT get_PixelCountsForEachLabel(VARIANT* counts) override
    {
        return Guarded(kIdPixelCountsForEachLabel, [&] {
            const std::vector<uint64_t>& areas = Stack().ComputeBoundsAndAreas().areas;
            Out(counts) = HXU::CreateArray(VT_I8, areas.size(), areas.data());
        });
    }

    HRESULT Create3DLabeledImage(BSTR name, LONG* quickType, LONG creationFlags, VARIANT* frames,
                                 VARIANT* rect, VARIANT* selector, IHxImage** image) override
    {
        return Guarded(kIdCreate3DLabeledImage, [&] {
            const LabeledImageRequest request{View(name),  creationFlags, Out(quickType),
                                              Out(frames), Out(rect),     Out(selector)};
            CreateLabeledImage(Stack(), request, ControllingUnknown()).CopyTo(image);
        });
    }

    HRESULT get_Holes3D(IHxBitMask3D** holes) override
    {
        return Guarded(kIdHoles3D, [&] {
            // Without labels in the stack this succeeds and leaves `holes_` empty.
            EnsureHoles3D();
            holes_.CopyTo(holes);
        });
    }

    HRESULT get_ParentOfThisHoles3D(IHxBitMask3D** parent) override
    {
        return Guarded(kIdParentOfThisHoles3D, [&] { api::BitMask3D(parent_).CopyTo(parent); });
    }

    HRESULT GetHoleLabelsForGivenParentLabel(LONG parentLabel, VARIANT* labels,
                                             LONG* count) override
    {
        return Guarded(kIdGetHoleLabelsForGivenParentLabel, [&] {
            std::vector<LONG> found;
            // If there are no holes at all, any parent label is accepted and finds nothing.
            // Otherwise 0 is valid too: it stands for the blobs around holes that were left
            // without a label.
            if (const HoleTables& tables = Tables(); !tables.parentLabels.empty()) {
                Require(parentLabel >= 0 && parentLabel < std::ssize(tables.labelsInParent),
                        E_INVALIDARG, "There is no such label.");
                found = tables.labelsInParent[parentLabel];
            }
            Out(count) = LONG(found.size());
            Out(labels) = ArrayOrMissing(found);
        });
    }

    HRESULT get_ParentLabelForEachHoleLabel(VARIANT* labels) override
    {
        return Guarded(kIdParentLabelForEachHoleLabel,
                       [&] { Out(labels) = ArrayOrMissing(Tables().parentLabels); });
    }

    HRESULT GetSelectorFor3DHoleLabels(VARIANT* result, LONG* count) override
    {
        return Guarded(kIdGetSelectorFor3DHoleLabels, [&] {
            std::vector<LONG> selector;
            // Open holes are marked by the complement of their index. For closed, open, closed the
            // selector is {0, -2, 2}, and the count is 2, that of the closed ones and not the
            // length of the array.
            for (LONG index = 0; const bool closed : Tables().closed) {
                selector.push_back(closed ? index : ~index);
                ++index;
            }
            Out(count) = Tables().ClosedCount();
            Out(result) = ArrayOrMissing(selector);
        });
    }

    HRESULT GetTagsThatAre3DHolesForOneFrame(LONG index, VARIANT* tags, LONG* count) override
    {
        return Guarded(kIdGetTagsThatAre3DHolesForOneFrame, [&] {
            const HoleTables& tables = Tables();
            ReturnList(IndicesOf(tables.ClosedTags(Stack().Frame(index)), true), tags, count);
        });
    }

    HRESULT FillHoles3D() override
    {
        return Guarded(kIdFillHoles3D, [&] {
            EnsureHoles3D();
            // With no closed hole the masks are not touched, and the extracted holes stay for the
            // next call.
            if (holes_ && holes_->Tables().ClosedCount() > 0)
                FillAndDropHoles3D();
        });
    }

private:
    void FinalRelease() noexcept override
    {
        // A caller may still keep the holes object alive. Releasing here clears its `parent_`
        // before this object is gone.
        ReleaseLabeling();
        PlanarBitMask::FinalRelease();
    }

    // Fails until InitializeLabeling has been called once, or until EnsureHoles3D has given a
    // holes object its workspace.
    Label3DWorkspace& Stack()
    {
        Require(workspace_, hxheWrongState);
        return *workspace_;
    }

    /// Forgets what was derived from the frames as they are now.
    Label3DWorkspace& StackToChange()
    {
        DropHoles3D();
        tables_ = {};
        return Stack();
    }

    const HoleTables& Tables() const
    {
        // An empty table is no sign of the wrong role, since a stack may have no holes; only the
        // flag tells the two apart.
        Require(holdsHoles_, hxheWrongState);
        return tables_;
    }

    void EnsureHoles3D()
    {
        // A caller may have put the object that it was given to another use.
        if (holes_ && holes_->holdsHoles_ && !holes_->tables_.labelsInParent.empty())
            return;
        // What is left here is no holes object, or one whose frames were changed. StackToChange
        // empties its tables, while fresh ones have at least the entry for label 0 in
        // `labelsInParent`.
        DropHoles3D();
        Stack().RequireMasks();
        if (Stack().LabelCount() == 0)
            return;

        HXU::CHxProgressMeter meter(ControllingUnknown());
        const ComPtr<CHxBitMask> holes = Make<CHxBitMask>();
        // The workspace is made inside the new object and filled in place. If this throws, for
        // instance because the user cancels, `holes_` is still empty and the half-made object goes
        // with the local pointer.
        holes->tables_ = ExtractHoles3D(Stack(), holes->workspace_.emplace(), meter);
        holes->holdsHoles_ = true;
        holes->parent_ = this;
        holes_ = holes;
    }

    /// Even a fill that stops half way leaves the holes out of date.
    void FillAndDropHoles3D()
    {
        // Taken out of the member first, so that this object has no holes whichever way the fill
        // ends; the local pointer keeps them alive meanwhile.
        const ComPtr<CHxBitMask> holes = std::exchange(holes_, nullptr);
        HXU::CHxProgressMeter meter(ControllingUnknown());
        try {
            // The qualification is needed, because the method of the same name hides the free
            // function.
            region::FillHoles3D(Stack(), holes->Stack(), holes->Tables(), meter);
        } catch (...) {
            holes->ReleaseLabeling();
            // Must follow the release, which resets the workspace and would clear the mark again.
            holes->Stack().SetUserCancelled(CurrentExceptionCode() == hxheCancelled);
            throw;
        }
        holes->ReleaseLabeling();
    }

    void DropHoles3D()
    {
        // A caller that still holds the object finds it emptied and without a parent.
        if (const ComPtr<CHxBitMask> holes = std::exchange(holes_, nullptr))
            holes->ReleaseLabeling();
    }

    std::optional<Label3DWorkspace> workspace_;
    // The holes last extracted from this stack, or null. Kept so that repeated calls return the
    // same object.
    ComPtr<CHxBitMask> holes_;

    // Of the object that holds another's holes. The parent clears the pointer before it goes.
    CHxBitMask* parent_ = nullptr;
    bool holdsHoles_ = false;
    // Filled only in an object that holds holes; a parent reads them through `holes_`.
    HoleTables tables_;
};

} // namespace

const HXU::ClassEntry kBitMaskClass{CLSID_HxBitMask, u"HxRegionLib.HxBitMask",
                                    Allocate<CHxBitMask>};

api::BitMask CreateBitMask(IUnknown* owner, CHxScanList list)
{
    const api::Engine engine = HXU::GetHostEngine(owner);
    Require(engine, E_POINTER);
    const auto mask = engine.CreateObject(kBitMaskClass.progId, owner).As<api::BitMask>();
    // The host creates the object through its public class, and the pixels are then put straight
    // into the implementation behind it.
    PlanarBitMask::Of(mask.Get())->SetScanList(std::move(list));
    return mask;
}

const CHxScanList& ScanListOf(IHxBitMask* mask)
{
    return PlanarBitMask::Of(mask)->List();
}

} // namespace hx::region
