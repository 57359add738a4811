/*
 * Implements the image set: a layout of planes along several dimensions, with names, sizes, dates
 * and calibration beside it. AddImage, DeclareSource and AddFrameSource fill the layout, and the
 * counts, lengths, frame sources and default navigation ranges are read from it. An added image is
 * also linked to the set's item in the object tree, and a set that leaves the tree empties its
 * layout. Seldom used state sits in a separate part that is made on demand; getters of plain
 * values read it through Given, which falls back to shared defaults.
 */
#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "host/images/host_image.h"
#include "host/objects/host_object.h"
#include "host/objects/item.h"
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

/// The item of an image, found without asking the image for it where it is one of the host's.
ComPtr<Item> ItemOfImage(IHxImage* image)
{
    if (const ComPtr<HostImage> own = ImplementationOf<HostImage>(image))
        return Item::Of(own->HostItem().Raw());
    return Item::Of(image);
}

/// The frames of an array of dispatch pointers, or of VARIANTs that hold them; null stays null.
std::vector<ComPtr<IHxFrame>> FramesIn(const VARIANT& source)
{
    const VARIANT value = Dereferenced(source);
    std::vector<ComPtr<IHxFrame>> frames;
    const auto add = [&](IUnknown* object) {
        frames.push_back(object ? Query<IHxFrame>(object) : nullptr);
    };
    // The mask strips VT_ARRAY, so an array of VARIANTs compares as VT_VARIANT. Any other array is
    // read as one of dispatch pointers.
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
    using NavigationRanges = std::array<std::optional<LONGRANGE>, kSetDimensionCount>;

public:
    ImageSet() : CHxDispatchImpl(CLSID_HxImageSet) {}
    // Stores the name only. Unlike put_Name, it does not touch the display name of the item.
    explicit ImageSet(CompactText name) : ImageSet() { name_ = std::move(name); }

    HRESULT get_Name(BSTR* value) override { return name_.Get(*this, value); }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] {
            name_ = CompactText(View(value));
            // The item in the tree shows the name too, so it is updated from the text just stored.
            SetDisplayName(HostItem(), *name_);
        });
    }

    HRESULT get_Modified(VARIANT_BOOL* value) override { return modified_.Get(*this, value); }
    // AddImage, DeclareSource and AddFrameSource do not write this flag themselves; it is for
    // callers to set.
    HRESULT put_Modified(VARIANT_BOOL value) override { return modified_.Put(*this, value); }

    HRESULT get_Width(LONG* value) override
    {
        // The first image speaks for the whole set. Without images the answer is 0, as there is no
        // first element to read.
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
        // Counts planes, not images: DeclareSource can place several frames of one image, each at
        // a location of its own.
        return Guarded(kIdFrameCount, [&] { Out(value) = layout_.PlaneCount(); });
    }

    HRESULT get_Length(hxSetDimension dimension, IHxImageSetLocations*, LONG* value) override
    {
        // The location plays no part, since a dimension has one length throughout the set.
        return Guarded(kIdLength, [&] { Out(value) = layout_.Lengths()[SlotOf(dimension)]; });
    }

    HRESULT get_CurrentLocation(IHxImageSetLocations** value) override
    {
        return Guarded(kIdCurrentLocation, [&] { MakeLocation(Given().current).CopyTo(value); });
    }

    HRESULT put_CurrentLocation(IHxImageSetLocations* value) override
    {
        return Guarded(kIdCurrentLocation, [&] {
            const SetVector location = IndicesOf(value);
            // Compares each index with the length of the same dimension and wants it smaller: in a
            // dimension of length 5, index 4 passes and 5 fails.
            Require(std::ranges::equal(location, layout_.Lengths(), std::less()),
                    hxheIndexOutOfRange);
            // Tested through Given, so that setting a new set to its default location, zero in
            // every dimension, neither makes the rare part nor notifies anyone.
            if (Given().current == location)
                return;
            rare_->current = location;
            Announce(kIdCurrentLocation);
        });
    }

    HRESULT get_ActiveRegion(IHxSetRegion** value) override
    {
        // The region works on this set's own sections, so asking for it makes them, and the rare
        // part around them, if they are not there yet.
        return Guarded(kIdActiveRegion,
                       [&] { MakeSetRegion(this, *rare_->activeRegion).CopyTo(value); });
    }

    HRESULT get_FrameSource(IHxImageSetLocations* location, LONG, IHxFrameSource** source) override
    {
        return Guarded(kIdFrameSource, [&] {
            // A location within the set may hold no plane. That is no error: the source is then
            // null.
            std::optional<SetPlane> plane = layout_.Find(IndicesOf(location));
            (plane ? MakeFrameSource(std::move(*plane)) : nullptr).CopyTo(source);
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
            // Comes before any linking, so that an image which cannot be placed throws here and
            // leaves the tree as it was.
            layout_.Place(image, LengthsOf(extents), IndicesOf(location));
            // An aggregated set is known by its outer object, so the item is looked up for that
            // one and not for the set itself.
            const ComPtr<Item> own =
                Item::Of(IsAggregated() ? ControllingUnknown() : HostItem().Raw());
            // Tried first because it leaves the link until someone looks at it. When it succeeds
            // nothing more is to be done.
            if (own && LinkMemberWhenLookedAt(ItemOfImage(image), hxhmImageSet, *own))
                return;
            // Reached when the set has no item of the host's own or the link could not be put off.
            // The member item is then made now, and without an own item the engine is asked for
            // the one of the controlling object.
            MemberItem(image, hxhmImageSet)
                .SetLinkedItem(own ? api::ObjMgrItem(own.Get())
                                   : TheEngine().ItemOf(ControllingUnknown()));
        });
    }

    HRESULT DeclareSource(VARIANT source, IHxImageSetExtents* extents,
                          IHxImageSetLocations* locations) override
    {
        return Guarded(kIdDeclareSource, [&] {
            const VARIANT& given = Dereferenced(source);
            // The type decides what the source means. A string is a file and is read in place, any
            // other single value is converted to text first, and an array holds frames. The first
            // two fill the block that the extents and locations describe.
            if (given.vt == VT_BSTR)
                return layout_.Declare(View(given.bstrVal), BlockOf(extents, locations));
            if (!(given.vt & VT_ARRAY))
                return layout_.Declare(As<std::u16string>(source), BlockOf(extents, locations));
            // Frames of images, one for each scan position from the location on.
            SetVector location = IndicesOf(locations);
            for (const ComPtr<IHxFrame>& frame : FramesIn(source)) {
                if (frame) {
                    const api::Frame given(frame.Get());
                    layout_.PlaceFrame(given.Image(), given.Index(), location);
                }
                // Steps on for a null frame too, so that gaps in the array stay gaps in the set:
                // {a, null, b} from scan position 4 puts a at 4 and b at 6.
                ++location[SlotOf(hxsdScanPosition)];
            }
        });
    }

    HRESULT AddFrameSource(VARIANT path, LONG fileFrame, IHxImageSetLocations* location) override
    {
        return Guarded(kIdAddFrameSource, [&] {
            // Declares one frame of a file at one location, where DeclareSource covers a block.
            // Saving a set relies on this to make a newly written frame file the source of a plane
            // that the set already has.
            layout_.Declare(As<std::u16string>(path), fileFrame, IndicesOf(location));
        });
    }

    HRESULT get_Description(BSTR* value) override { return description_.Get(*this, value); }
    HRESULT put_Description(BSTR value) override { return description_.Put(*this, value); }
    HRESULT get_Experimenter(BSTR* value) override { return experimenter_.Get(*this, value); }
    HRESULT put_Experimenter(BSTR value) override { return experimenter_.Put(*this, value); }
    HRESULT get_FileName(BSTR* value) override { return fileName_.Get(*this, value); }
    HRESULT put_FileName(BSTR value) override { return fileName_.Put(*this, value); }
    HRESULT get_Updating(VARIANT_BOOL* value) override { return updating_.Get(*this, value); }
    HRESULT put_Updating(VARIANT_BOOL value) override { return updating_.Put(*this, value); }

    HRESULT SetSize(LONG frames, LONGLONG bytes) override
    {
        // Kept as the caller states it, without a comparison with the layout, so SizeFrames can
        // differ from FrameCount, which is counted.
        sizeFrames_ = frames;
        sizeBytes_ = bytes;
        return S_OK;
    }

    HRESULT get_SizeFrames(LONG* value) override { return sizeFrames_.Get(*this, value); }
    HRESULT get_SizeBytes(LONGLONG* value) override { return sizeBytes_.Get(*this, value); }

    HRESULT SetLoadedSize(LONG frames, LONGLONG bytes) override
    {
        // Separate from SetSize: neither call changes the numbers of the other.
        loadedFrames_ = frames;
        loadedBytes_ = bytes;
        return S_OK;
    }

    HRESULT get_LoadedFrames(LONG* value) override { return loadedFrames_.Get(*this, value); }
    HRESULT get_LoadedBytes(LONGLONG* value) override { return loadedBytes_.Get(*this, value); }

    HRESULT SetDates(DATE creation, DATE modified, DATE start) override
    {
        // The three dates have no setters of their own, so a caller that wants to change one must
        // pass the other two again.
        creationDate_ = creation;
        modifiedDate_ = modified;
        startDate_ = start;
        return S_OK;
    }

    HRESULT get_CreationDate(DATE* value) override { return creationDate_.Get(*this, value); }
    HRESULT get_ModifiedDate(DATE* value) override { return modifiedDate_.Get(*this, value); }
    HRESULT get_StartDate(DATE* value) override { return startDate_.Get(*this, value); }

    HRESULT get_Channels(IHxImageChannels** value) override
    {
        return Guarded(kIdChannels, [&] { channels_.Get().CopyTo(value); });
    }

    HRESULT get_ZPositions(IHxZPositions** value) override
    {
        return Guarded(kIdZPositions, [&] { zPositions_.Get().CopyTo(value); });
    }

    HRESULT get_TimePoints(IHxTimePoints** value) override
    {
        return Guarded(kIdTimePoints, [&] { timePoints_.Get().CopyTo(value); });
    }

    HRESULT get_SpatialCalibration(IHxSpatialCalib** value) override
    {
        return Guarded(kIdSpatialCalibration, [&] { calibration_.CopyTo(value); });
    }

    HRESULT put_SpatialCalibration(IHxSpatialCalib* value) override
    {
        return Guarded(kIdSpatialCalibration, [&] {
            calibration_ = value;
            // Fires even when the same calibration is set again, unlike the current location,
            // which is compared first.
            Announce(kIdSpatialCalibration);
        });
    }

    HRESULT get_DimensionCount(LONG* value) override
    {
        return Guarded(kIdDimensionCount, [&] {
            // A dimension counts only when it has more than one position: lengths of 3, 1 and 5,
            // with 1 in all others, give 2.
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
        // Empty means without planes, whatever names, dates or stated sizes the set has been
        // given.
        return Guarded(kIdIsEmpty, [&] { Out(value) = ToVariantBool(layout_.PlaneCount() == 0); });
    }

    HRESULT get_IsCompact(VARIANT_BOOL* value) override { return compact_.Get(*this, value); }
    HRESULT put_IsCompact(VARIANT_BOOL value) override { return compact_.Put(*this, value); }
    HRESULT get_ActiveDimension(LONG* value) override
    {
        return Given().activeDimension.Get(*this, value);
    }
    HRESULT put_ActiveDimension(LONG value) override
    {
        // Writes go through rare_, which makes the rare part, while the getter above uses Given
        // and makes nothing. Writing through Given is impossible, as it returns a const object.
        return rare_->activeDimension.Put(*this, value);
    }

    HRESULT get_NavigationRange(hxSetDimension dimension, VARIANT* value) override
    {
        return Guarded(kIdNavigationRange, [&] {
            const std::size_t slot = SlotOf(dimension);
            // Both ends are included, so a dimension of length 5 gives 0 to 4.
            const LONGRANGE whole{0, layout_.Lengths()[slot] - 1};
            const NavigationRanges* given = Given().navigation.Peek();
            // The whole dimension is the answer both when no range was ever given and when only
            // other dimensions have one. It is worked out at each call, so it follows the layout
            // as that grows.
            Out(value) = HXU::MakeRecord(given ? (*given)[slot].value_or(whole) : whole);
        });
    }

    HRESULT put_NavigationRange(hxSetDimension dimension, VARIANT value) override
    {
        return Guarded(kIdNavigationRange, [&] {
            const std::size_t slot = SlotOf(dimension);
            // The array holds the first and the last index. They are stored without a comparison
            // with the present length, so a range can be given before the images are.
            const HXU::ArrayArgument<LONG> ends(value, 2);
            (*rare_->navigation)[slot] = LONGRANGE{ends[0], ends[1]};
        });
    }

    HRESULT get_FrameRate(double* value) override { return Given().frameRate.Get(*this, value); }
    HRESULT put_FrameRate(double value) override { return rare_->frameRate.Put(*this, value); }
    HRESULT get_WrapType(LONG* value) override { return Given().wrapType.Get(*this, value); }

    HRESULT put_WrapType(LONG value) override
    {
        return Guarded(kIdWrapType, [&] {
            // Checked before rare_ is used, so that a refused value does not make the rare part.
            Require(value >= 0 && value <= 2, E_INVALIDARG, "The wrap type is 0, 1 or 2.");
            rare_->wrapType = value;
        });
    }

    HRESULT get_HasThumbnail(VARIANT_BOOL* value) override
    {
        return hasThumbnail_.Get(*this, value);
    }
    HRESULT put_HasThumbnail(VARIANT_BOOL value) override
    {
        return hasThumbnail_.Put(*this, value);
    }

    HRESULT get_ScanPositions(IHxScanPositions** value) override
    {
        // Goes through rare_ even though it only reads. The defaults behind Given are shared by
        // all sets, and a collection made there would belong to every one of them.
        return Guarded(kIdScanPositions, [&] { rare_->scanPositions.Get().CopyTo(value); });
    }

    HRESULT get_Sites(IHxSites** value) override
    {
        return Guarded(kIdSites, [&] { rare_->sites.Get().CopyTo(value); });
    }

    HRESULT get_TimePhases(IHxTimePhases** value) override
    {
        return Guarded(kIdTimePhases, [&] { rare_->timePhases.Get().CopyTo(value); });
    }

    HRESULT get_UserPositions(LONG list, IHxUserPositions** value) override
    {
        return Guarded(kIdUserPositions, [&] {
            // Lists are numbered from 1, so list 2 is userPositions[1].
            Require(list == 1 || list == 2, hxheIndexOutOfRange);
            rare_->userPositions[list - 1].Get().CopyTo(value);
        });
    }

    HRESULT get_Template(IHxImageSetTemplate** value) override
    {
        return Guarded(kIdTemplate, [&] {
            // Peek looks without making the rare part; a set that has none has no template either.
            const Rare* rare = rare_.Peek();
            (rare ? rare->setTemplate : nullptr).CopyTo(value);
        });
    }

    HRESULT putref_Template(IHxImageSetTemplate* value) override
    {
        return Guarded(kIdTemplate, [&] {
            // Clearing the template of a set that has no rare part would make one only to store
            // null in it, so that case does nothing.
            if (value || rare_.Peek())
                rare_->setTemplate = value;
        });
    }

private:
    // A set that leaves the tree lets go of its images: their storages may hold what opened the
    // set, which holds the set.
    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        CHxOperatorBase::DisconnectFrom(item);
        // The exchange empties the layout first and destroys the old one at the end of the method.
        // Should letting go of an image lead back to this set, it finds an empty layout and not
        // one that is half destroyed.
        const SetLayout released = std::exchange(layout_, {});
    }

    void Announce(DISPID property)
    {
        // A notification that is held back while Updating is set is dropped, not queued, so a
        // listener has to read the properties again afterwards.
        if (!*updating_)
            FireObjectNotify(property);
    }

    const LayoutImages& Images() const { return layout_.Images(); }

    /// What few sets are asked for or given, kept apart so that a file of many sets pays a pointer
    /// for it.
    struct Rare {
        MadeWhenAsked<IHxScanPositions, MakeScanPositions> scanPositions;
        MadeWhenAsked<IHxSites, MakeSites> sites;
        MadeWhenAsked<IHxTimePhases, MakeTimePhases> timePhases;
        // One for each of the two lists that get_UserPositions accepts.
        std::array<MadeWhenAsked<IHxUserPositions, MakeUserPositions>, 2> userPositions;
        ComPtr<IHxImageSetTemplate> setTemplate;
        // Starts at zero in every dimension, which is what a set reports until a location is
        // given.
        SetVector current{};
        Stored<LONG, kIdWrapType> wrapType;
        Stored<double, kIdFrameRate> frameRate;
        Stored<LONG, kIdActiveDimension> activeDimension;
        /// Where any was given.
        MadeOnUse<NavigationRanges> navigation;
        /// All of every dimension until someone asks for the region.
        MadeOnUse<SetSections> activeRegion;
    };

    /// What the set was given, or else the defaults.
    const Rare& Given() const
    {
        // One object serves all sets, so it is const and fit for reading only.
        static const Rare kDefaults;
        const Rare* given = rare_.Peek();
        return given ? *given : kDefaults;
    }

    // The small members are in pairs and fours, so that a file of many sets wastes no padding.
    Stored<CompactText, kIdName> name_;
    Stored<CompactText, kIdDescription> description_;
    Stored<CompactText, kIdExperimenter> experimenter_;
    /// Shared with the other sets of the file.
    Stored<SharedText, kIdFileName> fileName_;
    SetLayout layout_;
    Stored<LONG, kIdSizeFrames> sizeFrames_;
    Stored<LONG, kIdLoadedFrames> loadedFrames_;
    Stored<LONGLONG, kIdSizeBytes> sizeBytes_;
    Stored<LONGLONG, kIdLoadedBytes> loadedBytes_;
    // The dates read as -1.0 until SetDates is called.
    Stored<DATE, kIdCreationDate> creationDate_ = -1.0;
    Stored<DATE, kIdModifiedDate> modifiedDate_ = -1.0;
    Stored<DATE, kIdStartDate> startDate_ = -1.0;
    // Made by the named function when first asked for, so a set whose channels nobody looks at
    // does without the collection.
    MadeWhenAsked<IHxImageChannels, MakeChannels> channels_;
    MadeWhenAsked<IHxZPositions, MakeZPositions> zPositions_;
    MadeWhenAsked<IHxTimePoints, MakeTimePoints> timePoints_;
    // Use through the arrow makes the part; Peek gives null as long as it does not exist. A getter
    // that needs no lasting object should take Given or Peek, or it costs each set that is asked
    // the whole part.
    MadeOnUse<Rare> rare_;
    api::SpatialCalib calibration_;
    Stored<bool, kIdModified> modified_;
    Stored<bool, kIdUpdating> updating_;
    Stored<bool, kIdIsCompact> compact_;
    Stored<bool, kIdHasThumbnail> hasThumbnail_;
};

} // namespace

// Sets made through this entry start without a name, which put_Name can give them later;
// MakeNamedImageSet supplies it at once.
const HXU::ClassEntry kImageSetClass{CLSID_HxImageSet, u"HxImageSetLib.HxImageSet",
                                     Allocate<ImageSet>};

ComPtr<IHxImageSet> MakeNamedImageSet(const CompactText& name)
{
    // The class is this library's own, so it is made without asking the registry.
    return Make<ImageSet>(name);
}

} // namespace hx::host
