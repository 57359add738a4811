#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "host/objects/host_object.h"
#include "host/sets/frame_sources.h"
#include "host/sets/locations.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_records.h"
#include "host/sets/set_region.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/set_templates.h"

namespace hx::host {
namespace {

/// The frames of an array of dispatch pointers, or of VARIANTs that hold them; null stays null.
std::vector<ComPtr<IHxFrame>> FramesIn(const VARIANT& source)
{
    const VARIANT value = Dereferenced(source);
    std::vector<ComPtr<IHxFrame>> frames;
    const auto add = [&](IUnknown* object) {
        frames.push_back(object ? Query<IHxFrame>(object) : nullptr);
    };
    if ((value.vt & VT_TYPEMASK) == VT_VARIANT) {
        for (const VARIANT& element : Elements<const VARIANT>(ArrayOf(value)))
            add(ObjectOf(element));
    } else {
        for (IDispatch* element : Elements<IDispatch* const>(ArrayOf(value), VT_DISPATCH))
            add(element);
    }
    return frames;
}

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

    HRESULT get_Length(hxSetDimension dimension, IHxImageSetLocations*, LONG* value) override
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
                Announce(kIdCurrentLocation);
        });
    }

    HRESULT get_ActiveRegion(IHxSetRegion** value) override
    {
        return Guarded(kIdActiveRegion, [&] { MakeSetRegion(this, activeRegion_).CopyTo(value); });
    }

    HRESULT get_FrameSource(IHxImageSetLocations* location, LONG, IHxFrameSource** source) override
    {
        return Guarded(kIdFrameSource, [&] {
            const std::optional<SetPlane> plane = layout_.Find(IndicesOf(location));
            (plane ? MakeFrameSource(*plane) : nullptr).CopyTo(source);
        });
    }

    HRESULT get_FrameSources(IHxSetRegion* region, LONG, LONG, IHxFrameSources** sources) override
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

    HRESULT DeclareSource(VARIANT source, IHxImageSetExtents* extents,
                          IHxImageSetLocations* locations) override
    {
        return Guarded(kIdDeclareSource, [&] {
            if (!(Dereferenced(source).vt & VT_ARRAY))
                return layout_.Declare(As<std::u16string>(source), BlockOf(extents, locations));
            // Frames of images, one for each scan position from the location on.
            SetVector location = IndicesOf(locations);
            for (const ComPtr<IHxFrame>& frame : FramesIn(source)) {
                if (frame) {
                    const api::Frame given(frame.Get());
                    layout_.PlaceFrame(given.Image(), given.Index(), location);
                }
                ++location[SlotOf(hxsdScanPosition)];
            }
        });
    }

    HRESULT AddFrameSource(VARIANT path, LONG fileFrame, IHxImageSetLocations* location) override
    {
        return Guarded(kIdAddFrameSource, [&] {
            layout_.Declare(As<std::u16string>(path), fileFrame, IndicesOf(location));
        });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_Experimenter(BSTR* value) override
    {
        return Guarded(kIdExperimenter, [&] { Out(value) = AllocBstr(experimenter_); });
    }

    HRESULT put_Experimenter(BSTR value) override
    {
        return Guarded(kIdExperimenter, [&] { experimenter_ = View(value); });
    }

    HRESULT get_FileName(BSTR* value) override
    {
        return Guarded(kIdFileName, [&] { Out(value) = AllocBstr(fileName_); });
    }

    HRESULT put_FileName(BSTR value) override
    {
        return Guarded(kIdFileName, [&] { fileName_ = View(value); });
    }

    HRESULT get_Updating(VARIANT_BOOL* value) override
    {
        return Guarded(kIdUpdating, [&] { Out(value) = ToVariantBool(updating_); });
    }

    HRESULT put_Updating(VARIANT_BOOL value) override
    {
        updating_ = value != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT SetSize(LONG frames, LONGLONG bytes) override
    {
        size_ = {frames, bytes};
        return S_OK;
    }

    HRESULT get_SizeFrames(LONG* value) override
    {
        return Guarded(kIdSizeFrames, [&] { Out(value) = size_.frames; });
    }

    HRESULT get_SizeBytes(LONGLONG* value) override
    {
        return Guarded(kIdSizeBytes, [&] { Out(value) = size_.bytes; });
    }

    HRESULT SetLoadedSize(LONG frames, LONGLONG bytes) override
    {
        loaded_ = {frames, bytes};
        return S_OK;
    }

    HRESULT get_LoadedFrames(LONG* value) override
    {
        return Guarded(kIdLoadedFrames, [&] { Out(value) = loaded_.frames; });
    }

    HRESULT get_LoadedBytes(LONGLONG* value) override
    {
        return Guarded(kIdLoadedBytes, [&] { Out(value) = loaded_.bytes; });
    }

    HRESULT SetDates(DATE creation, DATE modified, DATE start) override
    {
        dates_ = {creation, modified, start};
        return S_OK;
    }

    HRESULT get_CreationDate(DATE* value) override
    {
        return Guarded(kIdCreationDate, [&] { Out(value) = dates_.creation; });
    }

    HRESULT get_ModifiedDate(DATE* value) override
    {
        return Guarded(kIdModifiedDate, [&] { Out(value) = dates_.modified; });
    }

    HRESULT get_StartDate(DATE* value) override
    {
        return Guarded(kIdStartDate, [&] { Out(value) = dates_.start; });
    }

    HRESULT get_Channels(IHxImageChannels** value) override
    {
        return Guarded(kIdChannels, [&] { channels_.CopyTo(value); });
    }

    HRESULT get_ZPositions(IHxZPositions** value) override
    {
        return Guarded(kIdZPositions, [&] { zPositions_.CopyTo(value); });
    }

    HRESULT get_TimePoints(IHxTimePoints** value) override
    {
        return Guarded(kIdTimePoints, [&] { timePoints_.CopyTo(value); });
    }

    HRESULT get_SpatialCalibration(IHxSpatialCalib** value) override
    {
        return Guarded(kIdSpatialCalibration, [&] { calibration_.CopyTo(value); });
    }

    HRESULT put_SpatialCalibration(IHxSpatialCalib* value) override
    {
        return Guarded(kIdSpatialCalibration, [&] {
            calibration_ = value;
            Announce(kIdSpatialCalibration);
        });
    }

    HRESULT get_DimensionCount(LONG* value) override
    {
        return Guarded(kIdDimensionCount, [&] {
            Out(value) =
                LONG(std::ranges::count_if(layout_.Lengths(), [](LONG n) { return n > 1; }));
        });
    }

    HRESULT get_IsComplete(VARIANT_BOOL* value) override
    {
        return Guarded(kIdIsComplete, [&] { Out(value) = ToVariantBool(layout_.IsComplete()); });
    }

    HRESULT get_IsEmpty(VARIANT_BOOL* value) override
    {
        return Guarded(kIdIsEmpty, [&] { Out(value) = ToVariantBool(layout_.PlaneCount() == 0); });
    }

    HRESULT get_IsCompact(VARIANT_BOOL* value) override
    {
        return Guarded(kIdIsCompact, [&] { Out(value) = ToVariantBool(compact_); });
    }

    HRESULT put_IsCompact(VARIANT_BOOL value) override
    {
        compact_ = value != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_ActiveDimension(LONG* value) override
    {
        return Guarded(kIdActiveDimension, [&] { Out(value) = activeDimension_; });
    }

    HRESULT put_ActiveDimension(LONG value) override
    {
        activeDimension_ = value;
        return S_OK;
    }

    HRESULT get_NavigationRange(hxSetDimension dimension, VARIANT* value) override
    {
        return Guarded(kIdNavigationRange, [&] {
            const std::size_t slot = SlotOf(dimension);
            const LONGRANGE whole{0, layout_.Lengths()[slot] - 1};
            Out(value) = HXU::MakeRecord(navigation_[slot].value_or(whole));
        });
    }

    HRESULT put_NavigationRange(hxSetDimension dimension, VARIANT value) override
    {
        return Guarded(kIdNavigationRange, [&] {
            const std::size_t slot = SlotOf(dimension);
            const HXU::ArrayArgument<LONG> ends(value, 2);
            navigation_[slot] = LONGRANGE{ends[0], ends[1]};
        });
    }

    HRESULT get_FrameRate(double* value) override
    {
        return Guarded(kIdFrameRate, [&] { Out(value) = frameRate_; });
    }

    HRESULT put_FrameRate(double value) override
    {
        frameRate_ = value;
        return S_OK;
    }

    HRESULT get_WrapType(LONG* value) override
    {
        return Guarded(kIdWrapType, [&] { Out(value) = wrapType_; });
    }

    HRESULT put_WrapType(LONG value) override
    {
        return Guarded(kIdWrapType, [&] {
            Require(value >= 0 && value <= 2, E_INVALIDARG, "The wrap type is 0, 1 or 2.");
            wrapType_ = value;
        });
    }

    HRESULT get_HasThumbnail(VARIANT_BOOL* value) override
    {
        return Guarded(kIdHasThumbnail, [&] { Out(value) = ToVariantBool(hasThumbnail_); });
    }

    HRESULT put_HasThumbnail(VARIANT_BOOL value) override
    {
        hasThumbnail_ = value != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_ScanPositions(IHxScanPositions** value) override
    {
        return Guarded(kIdScanPositions, [&] { scanPositions_.CopyTo(value); });
    }

    HRESULT get_Sites(IHxSites** value) override
    {
        return Guarded(kIdSites, [&] { sites_.CopyTo(value); });
    }

    HRESULT get_TimePhases(IHxTimePhases** value) override
    {
        return Guarded(kIdTimePhases, [&] { timePhases_.CopyTo(value); });
    }

    HRESULT get_UserPositions(LONG list, IHxUserPositions** value) override
    {
        return Guarded(kIdUserPositions, [&] {
            Require(list == 1 || list == 2, hxheIndexOutOfRange);
            userPositions_[list - 1].CopyTo(value);
        });
    }

    HRESULT get_Template(IHxImageSetTemplate** value) override
    {
        return Guarded(kIdTemplate, [&] { template_.CopyTo(value); });
    }

    HRESULT putref_Template(IHxImageSetTemplate* value) override
    {
        template_ = value;
        return S_OK;
    }

private:
    // A set that leaves the tree lets go of its images: their storages may hold what opened the
    // set, which holds the set.
    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        CHxOperatorBase::DisconnectFrom(item);
        const SetLayout released = std::exchange(layout_, {});
    }

    struct Size {
        LONG frames = 0;
        LONGLONG bytes = 0;
    };

    struct Dates {
        DATE creation = -1;
        DATE modified = -1;
        DATE start = -1;
    };

    void Announce(DISPID property)
    {
        if (!updating_)
            FireObjectNotify(property);
    }

    const std::vector<api::Image>& Images() const { return layout_.Images(); }

    std::u16string name_;
    std::u16string description_;
    std::u16string experimenter_;
    std::u16string fileName_;
    bool modified_ = false;
    bool updating_ = false;
    SetLayout layout_;
    SetVector current_{};
    SetSections activeRegion_;
    Size size_;
    Size loaded_;
    Dates dates_;
    ComPtr<IHxImageChannels> channels_ = MakeChannels();
    ComPtr<IHxZPositions> zPositions_ = MakeZPositions();
    ComPtr<IHxTimePoints> timePoints_ = MakeTimePoints();
    ComPtr<IHxScanPositions> scanPositions_ = MakeScanPositions();
    ComPtr<IHxSites> sites_ = MakeSites();
    ComPtr<IHxTimePhases> timePhases_ = MakeTimePhases();
    std::array<ComPtr<IHxUserPositions>, 2> userPositions_{MakeUserPositions(),
                                                           MakeUserPositions()};
    ComPtr<IHxImageSetTemplate> template_;
    api::SpatialCalib calibration_;
    bool compact_ = false;
    LONG activeDimension_ = 0;
    std::array<std::optional<LONGRANGE>, kSetDimensionCount> navigation_;
    double frameRate_ = 0;
    LONG wrapType_ = 0;
    bool hasThumbnail_ = false;
};

} // namespace

const HXU::ClassEntry kImageSetClass{CLSID_HxImageSet, u"HxImageSetLib.HxImageSet",
                                     Allocate<ImageSet>};

} // namespace hx::host
