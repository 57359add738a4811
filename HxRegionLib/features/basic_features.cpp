/*
 * Implements the COM properties and commands common to point, line and region features. Getters
 * and setters run under Guarded with a property id, and read or change either the object's own
 * fields or the feature data behind Data(). Changes to own fields go through Assign, which tells
 * listeners only of a real change. Commands arrive through DoCommand of CHxCommandFlagsData, and
 * OnCommand takes their argument from the command data and puts the answer back there.
 */
#include "HxRegionLib/features/basic_features.h"

#include "HxRegionLib/features/feature_values.h"
#include "HxRegionLib/features/model/feature_layout.h"
#include "common/host_access/aoi.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"

namespace hx::region {
namespace {

// Indexed by axis, in the order of axisNames_.
constexpr std::u16string_view kDefaultAxisNames[] = {u"X", u"Y"};

/// The hxViewFlags that ask for a ratio by size. The last bit is a hint for the host.
constexpr LONG kRatioByPercent = hxvfTargetSize | hxvfNaturalRatio | LONG{0x10};
// Differs from the percent flags by one bit alone, so both commands can share AutoSetSizeRatio and
// only the reading of the target size changes.
constexpr LONG kRatioByMegabytes = kRatioByPercent | hxvfTargetMegabytes;

// What is neither points nor regions counts as lines.
hxBasicFeaturesType BasicTypeOf(const CHxFeaturesData& data)
{
    if (data.IsPoints())
        return hxbftPoints;
    return data.IsRegions() ? hxbftRegions : hxbftLines;
}

// A negative frame stands for all frames, so the whole count is given.
LONG CountOnFrame(const CHxFeaturesData& data, LONG frame)
{
    return frame < 0 ? data.Count() : static_cast<LONG>(data.FrameView(frame).size());
}

// A null BSTR is COM's usual form of an empty string, so no allocation is made for one.
BSTR TextOrNull(std::u16string_view text)
{
    return text.empty() ? nullptr : AllocBstr(text);
}

} // namespace

// Stores the value before notifying, so that a listener that reads the property back sees the new
// one. Setting an equal value is silent, which also keeps listeners that write the same value back
// from looping.
template <class T>
void CHxBasicFeaturesImpl::Assign(T& property, T value, hxRegionLibPropertyIDs id)
{
    if (property == value)
        return;
    property = std::move(value);
    Events().NotifyPropertyChanged(id);
}

// Writes the fields directly, without Assign, so no change of name, description or axis names is
// announced from here. The frame filter and the size ratio are not taken over.
void CHxBasicFeaturesImpl::CopyBasicsFrom(const CHxBasicFeaturesImpl& source)
{
    name_ = source.name_;
    description_ = source.description_;
    axisNames_ = source.axisNames_;
    CopyCommandState(source);
    // Has to follow CopyCommandState, which could otherwise bring the source's flag back.
    SetCommandFlags(hxbfcfNoDefaultNames, 0);
}

HRESULT CHxBasicFeaturesImpl::get_BasicType(hxBasicFeaturesType* type)
{
    return Guarded(ID_IHxBasicFeatures_BasicType, [&] { Out(type) = BasicTypeOf(Data()); });
}

HRESULT CHxBasicFeaturesImpl::get_Owner(IUnknown** owner)
{
    // The ComPtr takes a reference of its own and CopyTo passes one on, which the caller must
    // release, as COM asks of returned interfaces.
    return Guarded(ID_IHxBasicFeatures_Owner, [&] { ComPtr(ControllingUnknown()).CopyTo(owner); });
}

HRESULT CHxBasicFeaturesImpl::get_Name(BSTR* name)
{
    return Guarded(ID_IHxBasicFeatures_Name, [&] {
        // The default is looked up on each read and never stored, so it follows the host item's
        // display name. Putting an empty name brings the default back. Without a host item, or
        // with defaults turned off, an unnamed object gives null.
        const bool useDefault = name_.empty() && HasDefaultNames() && HostItem();
        Out(name) = TextOrNull(useDefault ? HostItem().DisplayName() : name_);
    });
}

HRESULT CHxBasicFeaturesImpl::put_Name(BSTR name)
{
    return Guarded(ID_IHxBasicFeatures_Name,
                   [&] { Assign(name_, std::u16string(View(name)), ID_IHxBasicFeatures_Name); });
}

HRESULT CHxBasicFeaturesImpl::get_Description(BSTR* description)
{
    return Guarded(ID_IHxBasicFeatures_Description,
                   [&] { Out(description) = TextOrNull(description_); });
}

HRESULT CHxBasicFeaturesImpl::put_Description(BSTR description)
{
    return Guarded(ID_IHxBasicFeatures_Description, [&] {
        Assign(description_, std::u16string(View(description)), ID_IHxBasicFeatures_Description);
    });
}

HRESULT CHxBasicFeaturesImpl::get_Attributes(hxBasicFeaturesAttributes* attributes)
{
    return Guarded(ID_IHxBasicFeatures_Attributes,
                   [&] { Out(attributes) = IsHoles() ? hxbfaIsHxRegionsHoles : hxbfaNone; });
}

HRESULT CHxBasicFeaturesImpl::get_CoordinateSpaceDimensionality(LONG* dimensions)
{
    return Guarded(ID_IHxBasicFeatures_CoordinateSpaceDimensionality,
                   [&] { Out(dimensions) = kAxisCount; });
}

HRESULT CHxBasicFeaturesImpl::get_CoordinateDimensionNames(VARIANT* names)
{
    return Guarded(ID_IHxBasicFeatures_CoordinateDimensionNames, [&] {
        // An axis with neither a name of its own nor a default keeps the element as NewArray made
        // it. The choice is made per axis, so a given name for X can stand beside the default for
        // Y.
        Variant array = HXU::NewArray<Bstr>(kAxisCount);
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (!axisNames_[axis].empty())
                array.Elements<Bstr>()[axis] = Bstr(axisNames_[axis]);
            else if (HasDefaultNames())
                array.Elements<Bstr>()[axis] = Bstr(kDefaultAxisNames[axis]);
        }
        Out(names) = std::move(array);
    });
}

HRESULT CHxBasicFeaturesImpl::put_CoordinateDimensionNames(VARIANT names)
{
    return Guarded(ID_IHxBasicFeatures_CoordinateDimensionNames, [&] {
        const HXU::ArrayArgument<Bstr> given(names, kAxisCount);
        // Both names are assigned as one value, so changing the two raises a single notification.
        Assign(axisNames_, {std::u16string(given[0].View()), std::u16string(given[1].View())},
               ID_IHxBasicFeatures_CoordinateDimensionNames);
    });
}

HRESULT CHxBasicFeaturesImpl::get_FeaturesDimensionality(LONG* dimensions)
{
    return Guarded(ID_IHxBasicFeatures_FeaturesDimensionality, [&] {
        // The dimension of the features themselves, not of the space they lie in: 0 for points, 1
        // for lines, 2 for regions.
        Out(dimensions) = Data().IsPoints() ? 0 : Data().IsRegions() ? 2 : 1;
    });
}

HRESULT CHxBasicFeaturesImpl::get_FeatureCount(LONG frame, LONG* count)
{
    return Guarded(ID_IHxBasicFeatures_FeatureCount,
                   [&] { Out(count) = CountOnFrame(Data(), frame); });
}

HRESULT CHxBasicFeaturesImpl::get_BasicFeatureStatusFlags(VARIANT selector,
                                                          hxBasicFeatureStatusFlags mask,
                                                          VARIANT* values)
{
    return Guarded(ID_IHxFeatures_FeatureStatusFlags,
                   [&] { Out(values) = GetStatusFlags(*this, selector, mask); });
}

HRESULT CHxBasicFeaturesImpl::put_BasicFeatureStatusFlags(VARIANT selector,
                                                          hxBasicFeatureStatusFlags mask,
                                                          VARIANT values)
{
    return Guarded(ID_IHxFeatures_FeatureStatusFlags,
                   [&] { PutStatusFlags(*this, selector, mask, values); });
}

HRESULT CHxBasicFeaturesImpl::get_FeatureFrameIndices(VARIANT selector, VARIANT* frames)
{
    return Guarded(ID_IHxBasicFeatures_FeatureFrameIndices,
                   [&] { Out(frames) = GetFrameIndices(*this, selector); });
}

HRESULT CHxBasicFeaturesImpl::put_FeatureFrameIndices(VARIANT selector, VARIANT frames)
{
    return Guarded(ID_IHxBasicFeatures_FeatureFrameIndices,
                   [&] { PutFrameIndices(*this, selector, frames); });
}

// Turns a position within one frame into an index into all features. If the view of frame 2 holds
// 4 and 7, position 1 gives 7; with a negative frame the position is already the index and comes
// back as it is.
HRESULT CHxBasicFeaturesImpl::FeatureIndexForGivenFrame(LONG frame, LONG position, LONG* index)
{
    return Guarded(ID_IHxBasicFeatures_FeatureIndexForGivenFrame, [&] {
        // Checked before the view is indexed. On a frame without features every position is
        // refused.
        Require(position >= 0 && position < CountOnFrame(Data(), frame), hxheIndexOutOfRange);
        Out(index) = frame < 0 ? position : Data().FrameView(frame)[position];
    });
}

HRESULT CHxBasicFeaturesImpl::get_FrameIndexFilter(LONG* frame)
{
    return Guarded(ID_IHxBasicFeatures_FrameIndexFilter, [&] { Out(frame) = frameFilter_; });
}

HRESULT CHxBasicFeaturesImpl::put_FrameIndexFilter(LONG frame)
{
    return Guarded(ID_IHxBasicFeatures_FrameIndexFilter, [&] {
        // Touch comes before Assign, so the data is already marked by the time listeners hear of
        // the new filter. Setting the same frame again does neither.
        if (frame != frameFilter_)
            Data().Touch();
        Assign(frameFilter_, frame, ID_IHxBasicFeatures_FrameIndexFilter);
    });
}

HRESULT CHxBasicFeaturesImpl::get_FeatureNames(VARIANT selector, VARIANT* names)
{
    return Guarded(ID_IHxBasicFeatures_FeatureNames,
                   [&] { Out(names) = GetTexts(*this, selector, TextKind::Name); });
}

HRESULT CHxBasicFeaturesImpl::put_FeatureNames(VARIANT selector, VARIANT names)
{
    return Guarded(ID_IHxBasicFeatures_FeatureNames,
                   [&] { PutTexts(*this, selector, TextKind::Name, names); });
}

HRESULT CHxBasicFeaturesImpl::get_FeatureDescriptions(VARIANT selector, VARIANT* texts)
{
    return Guarded(ID_IHxBasicFeatures_FeatureDescriptions,
                   [&] { Out(texts) = GetTexts(*this, selector, TextKind::Description); });
}

HRESULT CHxBasicFeaturesImpl::put_FeatureDescriptions(VARIANT selector, VARIANT texts)
{
    return Guarded(ID_IHxBasicFeatures_FeatureDescriptions,
                   [&] { PutTexts(*this, selector, TextKind::Description, texts); });
}

HRESULT CHxBasicFeaturesImpl::get_Measures(IHxMeasures** measures)
{
    return Guarded(ID_IHxBasicFeatures_Measures, [&] {
        // Measures hang on the host item as an extended property, so an object without an item has
        // none to give and fails with E_POINTER.
        Require(HostItem(), E_POINTER);
        // Looked up with Lookup::Existing; an item without the property gives the failure below.
        const api::ObjMgrItem item =
            HXU::GetExtendedProperty(HostItem(), {.name = u"Measures"}, HXU::Lookup::Existing);
        Require(item, E_POINTER);
        item.Target().As<api::Measures>().CopyTo(measures);
    });
}

HRESULT CHxBasicFeaturesImpl::get_SizeRatio(VARIANT* ratio)
{
    // Given as an array of one record, even though there is only one ratio.
    return Guarded(ID_IHxBasicFeatures_SizeRatio,
                   [&] { Out(ratio) = HXU::MakeArray({sizeRatio_}); });
}

HRESULT CHxBasicFeaturesImpl::put_SizeRatio(VARIANT ratio)
{
    return Guarded(ID_IHxBasicFeatures_SizeRatio, [&] {
        // The image decides what is stored: its answer to hxiscfLevelForScale is kept, not the
        // argument, so the ratio read back can differ from the one put. Without an image the
        // argument is ignored and the ratio becomes full size.
        const api::Image image = CachedImage();
        SetSizeRatio(image ? HXU::ToRecord<CHxPointD>(
                                 image.As<api::ImageEx>().DoCommand(hxiscfLevelForScale, ratio))
                           : kFullSize);
    });
}

HRESULT CHxBasicFeaturesImpl::get_NotifyContext(hxFeaturesChangeMadeEnum* flags)
{
    return Guarded(ID_IHxBasicFeatures_NotifyContext,
                   [&] { Out(flags) = Events().NotifyContext(); });
}

HRESULT CHxBasicFeaturesImpl::get_CommandFlags(hxBasicFeaturesCommandFlags mask,
                                               hxBasicFeaturesCommandFlags* flags)
{
    return Guarded(ID_IHxBasicFeatures_CommandFlags, [&] {
        // The base class writes a ULONG, so the value passes through a local. It starts at 0,
        // which gives the caller a defined value even if the base writes nothing, and the base's
        // own code is returned.
        ULONG stored = 0;
        const HRESULT code = CHxCommandFlagsData::get_CommandFlags(mask, &stored);
        Out(flags) = static_cast<hxBasicFeaturesCommandFlags>(stored);
        return code;
    });
}

HRESULT CHxBasicFeaturesImpl::put_CommandFlags(hxBasicFeaturesCommandFlags mask,
                                               hxBasicFeaturesCommandFlags value)
{
    // The base class must be named here and in the forwarders below: an unqualified call would
    // find this class's own method of that name.
    return CHxCommandFlagsData::put_CommandFlags(mask, value);
}

HRESULT CHxBasicFeaturesImpl::get_CommandData(VARIANT* data)
{
    return CHxCommandFlagsData::get_CommandData(data);
}

HRESULT CHxBasicFeaturesImpl::put_CommandData(VARIANT data)
{
    return CHxCommandFlagsData::put_CommandData(data);
}

HRESULT CHxBasicFeaturesImpl::DoCommand(hxBasicFeaturesCommandFlags command, VARIANT data,
                                        VARIANT* result)
{
    return CHxCommandFlagsData::DoCommand(command, data, result);
}

// Answers a command by replacing the command data, which holds the argument until then. A command
// not listed leaves the data untouched.
void CHxBasicFeaturesImpl::OnCommand(ULONG command)
{
    switch (static_cast<hxBasicFeaturesCommandFlags>(command)) {
    case hxbfcfHasDisplayOverlays:
        return SetCommandData(Data().Display().HasOverlays());
    case hxbfcfAutoSetSizeRatioPcnt:
        // An argument that gives no number counts as a target size of 0.
        return SetCommandData(AutoSetSizeRatio(ValueOr(CommandData(), 0.0), kRatioByPercent));
    case hxbfcfAutoSetSizeRatioMBytes:
        return SetCommandData(AutoSetSizeRatio(ValueOr(CommandData(), 0.0), kRatioByMegabytes));
    case hxbfcfHowManyFeaturesOverlap:
        // This and the next command run the same search, one giving only the count and the other
        // the array of results.
        return SetCommandData(static_cast<LONG>(FindOverlapping(Data()).size()));
    case hxbfcfWhichFeaturesOverlap:
        return SetCommandResult(HXU::MakeArray(FindOverlapping(Data())));
    case hxbfcfSetUserCreateHxBasicView:
        // Only a missing value or an object is taken on; anything else leaves the view creator as
        // it was. The argument must be read before the data is emptied, which happens in either
        // case.
        if (CommandData().IsMissing() || CommandData().IsObject())
            SetUserCreateView(ObjectOf(CommandData()));
        return SetCommandData({});
    default:
        return;
    }
}

void CHxBasicFeaturesImpl::SetSizeRatio(CHxPointD ratio)
{
    Assign(sizeRatio_, ratio, ID_IHxBasicFeatures_SizeRatio);
}

/// Tells whether the image offers a ratio that gives its area of interest that size.
bool CHxBasicFeaturesImpl::AutoSetSizeRatio(double targetSize, LONG viewFlags)
{
    const api::Image image = CachedImage();
    // With no image to measure there is no scale to choose, so the ratio falls back to full size
    // and the command answers false.
    if (!image) {
        SetSizeRatio(kFullSize);
        return false;
    }

    const Variant missing = Variant::Missing();
    const api::Regions aoi = HXU::GetActiveAoi(image.Get());
    // The size is asked for the bounding rectangle of the active area of interest, or with a
    // missing argument when there is none. The access is created for the scale it settles on; no
    // pixels are read from it here.
    const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
        missing, hxiiAllChannels, hxiiCurrentFrame, aoi ? aoi.BoundingRect(hxfsAll) : missing,
        missing, targetSize, viewFlags);
    const auto scale = view.As<api::ImageDataScale>();
    // Stored even when the target was missed, so after a false answer the ratio is the one the
    // image offered instead, and not the earlier one.
    SetSizeRatio(HXU::ToRecord<CHxPointD>(scale.SizeRatio()));
    return !HasAny(scale.Status(), hxdsTargetMissed);
}

} // namespace hx::region
