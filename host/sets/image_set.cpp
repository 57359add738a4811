#include "common/objects/operator.h"
#include "host/objects/host_object.h"
#include "host/sets/frame_sources.h"
#include "host/sets/locations.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_region.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/host_members.h"

namespace hx::host {
namespace {

class ImageSet final : public HXU::CHxOperator<IHxImageSet> {
public:
    ImageSet() : CHxDispatchImpl(CLSID_HxImageSet) {}

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] {
            name_ = View(value);
            if (const api::ObjMgrItem item = HostItem())
                item.SetDisplayName(name_);
        });
    }

    HRESULT get_Modified(VARIANT_BOOL* value) override
    {
        return Guarded(kIdModified, [&] { Out(value) = ToVariantBool(modified_); });
    }

    HRESULT put_Modified(VARIANT_BOOL value) override
    {
        modified_ = value != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_Width(LONG* value) override
    {
        return Guarded(kIdWidth, [&] { Out(value) = Images().empty() ? 0 : Images()[0].Width(); });
    }

    HRESULT get_Height(LONG* value) override
    {
        return Guarded(kIdHeight,
                       [&] { Out(value) = Images().empty() ? 0 : Images()[0].Height(); });
    }

    HRESULT get_ImageCount(LONG* value) override
    {
        return Guarded(kIdImageCount, [&] { Out(value) = LONG(Images().size()); });
    }

    HRESULT get_FrameCount(LONG* value) override
    {
        return Guarded(kIdFrameCount, [&] { Out(value) = layout_.PlaneCount(); });
    }

    HRESULT get_Length(hxSetDimension dimension, LONG* value) override
    {
        return Guarded(kIdLength, [&] { Out(value) = layout_.Lengths()[SlotOf(dimension)]; });
    }

    HRESULT get_CurrentLocation(IHxImageSetLocations** value) override
    {
        return Guarded(kIdCurrentLocation, [&] { MakeLocation(current_).CopyTo(value); });
    }

    HRESULT put_CurrentLocation(IHxImageSetLocations* value) override
    {
        return Guarded(kIdCurrentLocation, [&] {
            const SetVector location = IndicesOf(value);
            Require(std::ranges::equal(location, layout_.Lengths(), std::less()),
                    hxheIndexOutOfRange);
            if (std::exchange(current_, location) != location)
                FireObjectNotify(kIdCurrentLocation);
        });
    }

    HRESULT get_ActiveRegion(IHxSetRegion** value) override
    {
        return Guarded(kIdActiveRegion, [&] { MakeSetRegion(this, activeRegion_).CopyTo(value); });
    }

    HRESULT get_FrameSource(IHxImageSetLocations* location, IHxFrameSource** source) override
    {
        return Guarded(kIdFrameSource, [&] {
            const SetPlane* plane = layout_.Find(IndicesOf(location));
            (plane ? MakeFrameSource(*plane) : nullptr).CopyTo(source);
        });
    }

    HRESULT get_FrameSources(IHxSetRegion* region, IHxFrameSources** sources) override
    {
        return Guarded(kIdFrameSources, [&] {
            MakeFrameSources(layout_.PlanesWithin(SectionsOf(region))).CopyTo(sources);
        });
    }

    HRESULT AddImage(IHxImage* image, IHxImageSetExtents* extents,
                     IHxImageSetLocations* location) override
    {
        return Guarded(kIdAddImage, [&] {
            Require(image, hxheImageRequired);
            layout_.Place(image, LengthsOf(extents), IndicesOf(location));
            HXU::GetExtendedPropertyObject(image, hxhmImageSet)
                .SetLinkedItem(TheEngine().ItemOf(ControllingUnknown()));
        });
    }

private:
    const std::vector<api::Image>& Images() const { return layout_.Images(); }

    std::u16string name_;
    bool modified_ = false;
    SetLayout layout_;
    SetVector current_{};
    SetSections activeRegion_;
};

} // namespace

const HXU::ClassEntry kImageSetClass{CLSID_HxImageSet, u"HxImageSetLib.HxImageSet",
                                     Allocate<ImageSet>};

} // namespace hx::host
