/*
 * Builds the text of a list in one pass: a head with the creation time, version, list type, item
 * count and command state, and then the items, each under its own name. An item is either a graph
 * overlay, with a type line and client data, or a feature collection, which adds its properties,
 * its geometry and a few lines for each feature. All of it goes through one ListTextWriter, so the
 * order of the calls is the layout of the text. The caller gets the text only after the last item;
 * an exception leaves no partial result.
 */
#include "HxRegionLib/features/list/list_writer.h"

#include "HxRegionLib/features/display/feature_display.h"
#include "HxRegionLib/features/feature_text.h"
#include "HxRegionLib/features/list/geometry_records.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "common/values/arrays.h"
#include "common/values/variant_stream.h"
#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/HxRegionLib/display_overlays.h"
#include "platform/storage/byte_stream.h"
#include "platform/text/encoding.h"

#include <fmt/chrono.h>

namespace hx::region {
namespace {

// Written for a feature that has no linked object in the saved overlay.
constexpr LONG kNoGraphObj = -1;

/// Such as "Sat Mar  7 09:26:53 2015".
std::string LocalTimeText()
{
    return fmt::format("{:%a %b %e %H:%M:%S %Y}", fmt::localtime(std::time(nullptr)));
}

/// The name as far as the text's code page has it. Names that become the same there are numbered,
/// or one item would replace the other when the list is loaded.
std::string SavedName(std::u16string_view name, ItemNames& used)
{
    // Names are compared after the trip through the code page, since two can differ in UTF-16 and
    // still give the same bytes. The final form is what goes into the used names, so the next item
    // is checked against what is really written.
    const std::u16string saved = used.Unused(FromWindows1252(ToWindows1252(CleanItemName(name))));
    used.Insert(saved, 0);
    return ToWindows1252(saved);
}

Bytes OverlayBytes(const api::GraphOverlay& overlay)
{
    const ByteStream stream = ByteStream::InMemory();
    // Without an overlay the stream stays empty, and the block is then just a count of 0.
    if (overlay)
        overlay.Save(stream.Get());
    return stream.ReadAll();
}

void WriteClientData(ListTextWriter& out, const Variant& extraInfo,
                     const api::GraphOverlay& overlay)
{
    // A value that cannot be saved as bytes gives an empty block instead of ending the save.
    out.Word("ExtraInfo").Block(HXU::CHxVariantStream::Save(extraInfo).value_or(Bytes()));
    out.Word("GraphOverlay").Block(OverlayBytes(overlay));
}

void WriteCollectionProperties(ListTextWriter& out, const api::BasicFeatures& basics)
{
    const auto flags = basics.CommandFlags(hxbfcfNoDefaultNames);
    const Variant commandData = basics.CommandData();
    // Set up before the first change, so that the client's flags and command data come back even
    // if a later call throws. It uses the raw interface and ignores the result codes, because an
    // exception must not leave a scope exit.
    const ScopeExit restore([&] {
        basics.Raw()->put_CommandFlags(hxbfcfNoDefaultNames, flags);
        basics.Raw()->put_CommandData(commandData);
    });

    basics.SetCommandFlags(hxbfcfNoDefaultNames, hxbfcfNoDefaultNames);
    out.Word("ItemName").WideText(basics.Name());
    out.Word("ItemDesc").WideText(basics.Description());
    const Variant axisNames = basics.CoordinateDimensionNames();
    out.Word("CoordNames").Decimal(basics.CoordinateSpaceDimensionality()).EndLine();
    for (const Bstr& name : axisNames.Elements<Bstr>())
        out.WideText(name.View());

    // The client's last command data might have no byte form; the answer to this one always has.
    basics.SetCommandFlags(hxbfcfNone, hxbfcfHasDisplayOverlays);
    basics.SetCommandFlags(hxbfcfNone, hxbfcfSaveAsBytes);
    // The request just made leaves its answer in the command data, which is why the client's own
    // value was kept above.
    out.Word("ItemCommandFlagsData").Block(HXU::ToVector<BYTE>(basics.CommandData()));
}

LONG GraphObjId(const FeatureDisplay& display, int32_t index, const api::GraphOverlay& overlay)
{
    if (!overlay)
        return kNoGraphObj;
    // Only the overlay being saved is searched, and if several objects there are linked, the first
    // one counts.
    const std::vector<api::GraphObj> objects = display.LinkedGraphObjects(index, {overlay});
    return objects.empty() ? kNoGraphObj : objects.front().ID();
}

void WriteFeatureProperties(ListTextWriter& out, const FeatureDisplay& display,
                            const api::GraphOverlay& overlay)
{
    const CHxFeaturesData& data = display.Data();
    FeatureTexts texts;
    for (int32_t index = 0; index < data.Count(); ++index) {
        out.Word("FN").WideText(texts.Get(data, index, TextKind::Name));
        out.Word("FD").WideText(texts.Get(data, index, TextKind::Description));
        const FeatureRecord& record = data.Record(index);
        out.Decimal(GraphObjId(display, index, overlay)).Hex(record.status).Hex(record.status);
        out.Decimal(record.frameIndex).EndLine();
    }
}

void WriteType(ListTextWriter& out, hxFeaturesType type, hxOptionFlags options, LONG count)
{
    out.Word("Type").Hex(type).Word("OptionFlags").Hex(options).Word("Count").Decimal(count);
    out.EndLine();
}

void WriteFeaturesItem(ListTextWriter& out, CHxFeaturesImpl& features, const Variant& extraInfo)
{
    const CHxFeaturesData& data = features.Data();
    const hxFeaturesType type = CollectionType(data);
    // The same overlay goes to the client data and to the feature lines, so the object IDs written
    // there belong to the overlay saved with this item.
    const api::GraphOverlay overlay =
        features.Display().HasOverlays() ? features.AsFeatures().AutoDisplayOverlay() : nullptr;

    WriteType(out, type, data.Options(), data.Count());
    WriteClientData(out, extraInfo, overlay);
    WriteCollectionProperties(out, features.AsFeatures().As<api::BasicFeatures>());
    if (HasAny(type, hxftScanListAny))
        WriteScanListRecord(out, features);
    else
        WriteFeatureRecords(out, data);
    WriteFeatureProperties(out, features.Display(), overlay);
}

} // namespace

std::string WriteListText(std::span<const ListItem> items, hxFeaturesType typeOfList,
                          ByteSpan commandState)
{
    ListTextWriter out;
    out.Word("' HxFeaturesList file created").Word(LocalTimeText()).EndLine();
    out.Word("HxFeaturesList").Decimal(static_cast<int>(ListVersion::Properties)).EndLine();
    out.Word("TypeOfList").Hex(typeOfList).Word("ListCount").Decimal(std::ssize(items)).EndLine();
    out.Word("CommandFlagsData").Block(commandState);

    ItemNames names;
    for (const ListItem& item : items) {
        const api::Dispatch object = item.Object();
        // Ends the whole save rather than skipping the item, because ListCount has already been
        // written and must match the items that follow.
        Require(object, E_POINTER, "An item of the list has been removed from the host.");
        out.Word("Name").Word(SavedName(item.Name(), names)).EndLine();
        if (const auto overlay = object.TryAs<api::GraphOverlay>()) {
            WriteType(out, hxftGraphOverlay, hxofNoFlags, 0);
            WriteClientData(out, item.extraInfo, overlay);
        } else {
            WriteFeaturesItem(out, *CHxFeaturesImpl::FromFeaturesObject(object.Raw()),
                              item.extraInfo);
        }
    }
    return out.Release();
}

} // namespace hx::region
