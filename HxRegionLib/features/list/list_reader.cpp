/*
 * Turns the saved text into item sources, one for each call of Next. The constructor reads the
 * header, and the version found there decides which records are expected later. All methods share
 * one ListTextReader whose position only moves forward, so records must be read in the order of
 * the text, even those whose values are dropped. For an item of version 3 that order is name,
 * type, extra information, overlay, collection properties, geometry and the properties of the
 * features. A mismatch throws from the text reader.
 */
#include "HxRegionLib/features/list/list_reader.h"

#include "HxRegionLib/features/display/overlay_setup.h"
#include "HxRegionLib/features/feature_text.h"
#include "HxRegionLib/features/host_objects.h"
#include "common/values/arrays.h"
#include "common/values/variant_stream.h"
#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/HxRegionLib/display_overlays.h"
#include "platform/storage/byte_stream.h"
#include "platform/text/encoding.h"

namespace hx::region {
namespace {

constexpr std::string_view kFormatKeyword = "HxFeaturesList";
constexpr size_t kMaxNameLine = 255;

/// Texts without a header hold areas of interest.
constexpr hxOptionFlags kHeaderlessOptions = hxofOneFeatureOnly | hxofAoiOptions;

/// What is saved of each feature besides its geometry.
struct FeatureProperties {
    std::u16string name;
    std::u16string description;
    // Negative for a feature that is not linked to an object of the overlay.
    LONG graphObjId;
    hxFeatureStatusFlags status;
    LONG frame;
};

// Gives the first of the families that shares a bit with the type. hxftEmptyAny serves as the
// answer for none, which ReadItemType refuses.
hxFeaturesType FamilyIn(hxFeaturesType type)
{
    for (const auto family :
         {hxftEmptyRegions, hxftEmptyLines, hxftEmptyPoints, hxftGraphOverlay}) {
        if (HasAny(type, family))
            return family;
    }
    return hxftEmptyAny;
}

void LoadOverlay(const api::GraphOverlay& overlay, ByteSpan bytes)
{
    overlay.Load(ByteStream::InMemory({bytes.begin(), bytes.end()}).Get());
}

void ReadCollectionProperties(ListTextReader& in, const api::BasicFeatures& basics)
{
    basics.SetName(in.Keyword("ItemName").WideText());
    basics.SetDescription(in.Keyword("ItemDesc").WideText());

    std::vector<Bstr> axisNames;
    for (int32_t count = in.Keyword("CoordNames").Count(); count > 0; --count) {
        // WideText skips space before its count but no comment, so a comment between the names has
        // to be passed here.
        in.SkipCommentAndSpace();
        axisNames.emplace_back(in.WideText());
    }
    basics.SetCoordinateDimensionNames(HXU::MakeArray(axisNames));

    // An empty block leaves the command flags and data of the new object as they are.
    if (const ByteSpan state = in.Keyword("ItemCommandFlagsData").Block(); !state.empty()) {
        basics.SetCommandData(HXU::MakeArray(state));
        basics.SetCommandFlags(hxbfcfNone, hxbfcfLoadFromBytes);
    }
}

FeatureProperties ReadFeatureProperties(ListTextReader& in)
{
    FeatureProperties properties;
    properties.name = in.Keyword("FN").WideText();
    properties.description = in.Keyword("FD").WideText();
    properties.graphObjId = in.Decimal();
    // The flags come twice, as two interfaces report them.
    in.Hex();
    properties.status = static_cast<hxFeatureStatusFlags>(in.Hex());
    properties.frame = in.Decimal();
    in.EndLine();
    return properties;
}

void Link(const api::DisplayOverlays& overlays, LONG index, LONG graphObjId)
{
    // The overlay of another host is loaded as an empty one.
    const api::GraphObj object = overlays.MasterGraphOverlay().Item(graphObjId);
    // The feature then stays without a link, and reading goes on.
    if (!object)
        return;
    // A region that was shown as a bitmap may have been saved as an outline, which it cannot show.
    const bool fits = object.ClassName() == overlays.ClassNameForFeature(index);
    // A class that differs is accepted as long as the object is no bitmap.
    if (fits || object.ClassName() != kGraphObjBitmapClass)
        overlays.LinkFeatureToGraphObj(index, object);
}

/// `overlays` is null for features that were saved without one.
void ReadAllFeatureProperties(ListTextReader& in, int32_t count, CHxFeaturesData& data,
                              const api::DisplayOverlays& overlays)
{
    // A bitmap may fall into other parts than it was saved with.
    const bool apply = count == data.Count();
    FeatureTexts texts;
    for (int32_t index = 0; index < count; ++index) {
        // Read even when nothing is applied, to get past the record. If 5 features were saved and
        // the bitmap falls into 4, all 5 records are read and none is used, since they could not
        // be matched to the parts.
        const FeatureProperties properties = ReadFeatureProperties(in);
        if (!apply)
            continue;
        data.SetStatusFlags(index, {hxfsfAllFlags, properties.status});
        data.SetFrameIndex(index, properties.frame);
        texts.Set(data, index, TextKind::Name, properties.name);
        texts.Set(data, index, TextKind::Description, properties.description);
        if (overlays && properties.graphObjId >= 0)
            Link(overlays, index, properties.graphObjId);
    }
    // Set once for the collection, after the links, and not at all when the records were passed
    // over.
    if (overlays && apply)
        overlays.SetAutoDisplayTemplateID(false, kAutoDisplayTemplates);
}

} // namespace

ListReader::ListReader(std::string_view text, api::ObjMgrItem parent)
    : in_(text), parent_(std::move(parent))
{
    in_.SkipCommentAndSpace();
    // Only the first letter decides whether there is a header. A text that starts with it but not
    // with the whole keyword is then refused as damaged, not read as one without a header. An
    // empty text has no header and gives no items.
    if (!in_.NextIs(kFormatKeyword.front()))
        return;

    version_ = static_cast<ListVersion>(in_.Keyword(kFormatKeyword).Decimal());
    // The number was cast unchecked, so this is what limits it to the versions the other methods
    // can tell apart.
    in_.Expect(version_ >= ListVersion::Outlines && version_ <= ListVersion::Properties,
               "version 1, 2 or 3");
    in_.Keyword("TypeOfList").Hex();
    // A number other than zero is not kept; Next goes on to the end of the text whatever it says.
    claimsToBeEmpty_ = in_.Keyword("ListCount").Decimal() == 0;
    if (HasProperties())
        commandState_ = in_.Keyword("CommandFlagsData").Block();
}

std::optional<ItemSource> ListReader::Next()
{
    while (in_.SkipCommentAndSpace()) {
        // An item without an object is an empty overlay that was passed over, so the loop tries
        // the following one instead of ending the list.
        if (ItemSource item = version_ ? ReadItem() : ReadHeaderlessItem(); item.object)
            return item;
    }
    return std::nullopt;
}

api::Unknown ListReader::NewObject(hxFeaturesType family) const
{
    return CreateObjectUnder(parent_.Raw(), ProgIdOf(family));
}

ItemSource ListReader::ReadHeaderlessItem()
{
    const api::Unknown object = NewObject(hxftEmptyRegions);
    // The reference outlives the temporary pointer because `object` still holds the features.
    CHxFeaturesData& data = CHxFeaturesImpl::FromFeaturesObject(object.Raw())->Data();
    data.SetOptions(kHeaderlessOptions, kHeaderlessOptions);
    return {object, FromWindows1252(ReadHeaderlessRecord(in_, data)), hxhtaflDoNotKeepAppearance};
}

ItemSource ListReader::ReadItem()
{
    // Line starts right after the keyword, so the name still has the space in front, which counts
    // towards the limit and goes when the name is cleaned.
    ItemSource item{.object = {}, .name = FromWindows1252(in_.Keyword("Name").Line(kMaxNameLine))};
    const ItemType type = ReadItemType();
    ByteSpan overlay;
    if (HasProperties()) {
        if (const ByteSpan extraInfo = in_.Keyword("ExtraInfo").Block(); !extraInfo.empty())
            item.extraInfo = HXU::CHxVariantStream::Load(extraInfo);
        overlay = in_.Keyword("GraphOverlay").Block();
    }

    // Without a saved overlay there is no appearance to carry over, so the copy made from this
    // item takes the default one.
    item.how = overlay.empty() ? hxhtaflDoNotKeepAppearance : hxhtaflDefault;
    item.object = FamilyIn(type.type) == hxftGraphOverlay ? OverlayItem(overlay)
                                                          : ReadFeatures(type, overlay);
    return item;
}

ListReader::ItemType ListReader::ReadItemType()
{
    ItemType item;
    item.type = static_cast<hxFeaturesType>(in_.Keyword("Type").Hex());
    in_.Expect(FamilyIn(item.type) != hxftEmptyAny, "regions, lines, points or an overlay");
    item.options = static_cast<hxOptionFlags>(in_.Keyword("OptionFlags").Hex());
    // Without properties, the many parts of a bitmap may well take less than a byte each.
    const bool isOnlyBitmap = !HasProperties() && HasAny(item.type, hxftScanListAny);
    in_.Keyword("Count");
    item.count = isOnlyBitmap ? in_.Decimal() : in_.Count();
    in_.Expect(item.count >= 0, "a count");
    return item;
}

/// Null for an overlay without content, which is passed over unless it is the first.
api::Unknown ListReader::OverlayItem(ByteSpan bytes)
{
    Require(!bytes.empty() || hasReadOverlay_, E_POINTER, "An overlay was saved without content.");
    // Null tells Next to go on to the following item.
    if (bytes.empty())
        return nullptr;
    const api::Unknown overlay = NewObject(hxftGraphOverlay);
    LoadOverlay(overlay.As<api::GraphOverlay>(), bytes);
    hasReadOverlay_ = true;
    return overlay;
}

api::Unknown ListReader::ReadFeatures(const ItemType& item, ByteSpan overlayBytes)
{
    const api::Unknown object = NewObject(FamilyIn(item.type));
    const ComPtr<CHxFeaturesImpl> features = CHxFeaturesImpl::FromFeaturesObject(object.Raw());
    // Stays null without a saved overlay, which later keeps ReadAllFeatureProperties from linking
    // anything.
    api::DisplayOverlays overlays;
    if (!overlayBytes.empty()) {
        // The overlay is loaded before the features are read, so that its objects are there when
        // the features are linked to them by their identifiers.
        overlays = features->AsFeatures().DisplayOverlays();
        LoadOverlay(overlays.MasterGraphOverlay(), overlayBytes);
    }
    if (HasProperties())
        ReadCollectionProperties(in_, object.As<api::BasicFeatures>());

    // In a text of version 1 even a type with a scan list flag is followed by outlines, and so
    // takes the other branch.
    if (HasAny(item.type, hxftScanListAny) && version_ >= ListVersion::Bitmaps) {
        features->SetOptionFlags(hxofAllFlags, item.options);
        ReadScanListRecord(in_, *features);
    } else {
        // The mask leaves out hxofKeepRegionsAsUnion, so that flag keeps the state it has in the
        // new object whatever the text says.
        features->SetOptionFlags(~hxofKeepRegionsAsUnion, item.options);
        // The version is present here, since this method is reached only from ReadItem, which Next
        // calls for a text with a header.
        ReadFeatureRecords(in_, item.count, *version_, features->Data());
    }
    if (HasProperties())
        ReadAllFeatureProperties(in_, item.count, features->Data(), overlays);
    return object;
}

} // namespace hx::region
