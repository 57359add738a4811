/*
 * Draws the edges of profiles into feature collections of the host, as points or as short lines.
 * Snapshot fills a new collection and records nothing about it. Kept makes a collection once,
 * holds it in kept_ and writes back to the edge records the identifier of the feature drawn for an
 * edge. Follow and RebuildTicMarks work through those identifiers and do nothing until Kept has
 * made the collection.
 */
#include "HxRegionLib/profiles/edges/edge_outputs.h"

#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/geometry/rotation.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/display_overlays.h"
#include "interfaces/host/graph_object.h"
#include "interfaces/host/graph_overlay.h"
#include "interfaces/host/graph_shapes.h"
#include "platform/graphics/font.h"

namespace hx::region {
namespace {

constexpr double kLabelPoints = 10;
constexpr LONG kAllBits = -1;

/// The template from which the graphic objects of a collection's features are made.
api::GraphObj TemplateOf(const api::Features& features, std::u16string_view className)
{
    constexpr LONG kFeatureTemplates = 1;
    return features.DisplayOverlays().MasterGraphOverlay().Template(className, kFeatureTemplates);
}

// Copies border colour and width from the source's line template to the general template of the
// output, before the labels take their colour from there. A null source leaves the output's own.
void StyleLike(const api::Features& output, const api::Features& source)
{
    const api::GraphObj general = TemplateOf(output, kGraphObjClass);
    if (source) {
        const api::GraphObj line = TemplateOf(source, kGraphObjLineClass);
        general.SetBorderColor(line.BorderColor());
        general.SetBorderWidth(line.BorderWidth());
    }

    const api::GraphObj label = TemplateOf(output, kGraphObjTextClass);
    label.SetFillStyle(hxgfTranslucent);
    label.SetHasBorder(false);
    const auto text = label.As<api::GraphObjText>();
    text.SetTextColor(general.BorderColor());
    text.SetAutoSize(true);
    FontDescription font = DescribeFont(text.Font().Get());
    font.points = kLabelPoints;
    font.bold = true;
    text.SetFont(MakeFont(font));
}

/// The index of the feature with each identifier; negative where there is none.
std::vector<LONG> IndicesOf(const api::Features& features, const std::vector<LONG>& ids)
{
    // Zero means no feature, so the collection need not be asked: ids {0, 0, 0} give {-1, -1, -1},
    // and an empty list gives an empty one.
    if (std::ranges::all_of(ids, [](LONG id) { return id == 0; }))
        return std::vector<LONG>(ids.size(), -1);
    return HXU::ToVector<LONG>(features.SelectorFromID(HXU::MakeArray(ids)), ids.size());
}

void RemoveFeaturesOf(const api::Features& features, EdgeOutput output,
                      std::span<const ProfileEdge> edges)
{
    std::vector<LONG> ids;
    for (const ProfileEdge& edge : edges)
        ids.push_back(LONG(edge.featureIds[output]));
    // The indices are looked up together and removed in one call, since removing one feature would
    // shift those behind it. Edges that were never drawn come out negative and are dropped.
    std::vector<LONG> indices = IndicesOf(features, ids);
    std::erase_if(indices, [](LONG index) { return index < 0; });
    if (!indices.empty())
        features.RemoveFeature(HXU::MakeArray(indices));
}

} // namespace

template <class Profiles>
std::vector<EdgeOutputs::Entry> EdgeOutputs::EntriesOf(const Profiles& profiles) const
{
    std::vector<Entry> entries;
    for (const int32_t profile : profiles) {
        const ProfileEdgeRecord& record = records_.At(profile);
        for (const ProfileEdge& edge : record.edges)
            entries.push_back({profile, record.profile.featureId, edge});
    }
    return entries;
}

api::Features EdgeOutputs::Snapshot(EdgeOutput output, const Surroundings& surroundings,
                                    const HXU::CHxSelector& profiles) const
{
    const api::Features features = Create(output, surroundings);
    // The index runs on across profiles: with 2 edges on the first and 3 on the second, the second
    // profile's features get 2 to 4.
    for (LONG index = 0; const Entry& entry : EntriesOf(profiles))
        Write(features, index++, output, entry);
    return features;
}

api::Features EdgeOutputs::Kept(EdgeOutput output, const Surroundings& surroundings)
{
    if (!kept_[output])
        kept_[output] = Create(output, surroundings);
    WriteAllKept(output);
    return kept_[output];
}

void EdgeOutputs::Follow(const EdgeChanges& changes)
{
    for (const EdgeOutput output : {kTicMarks, kEdgePoints}) {
        const api::Features features = kept_[output];
        if (!features)
            continue;
        // The removed edges are copies that still carry their identifiers, so their features can
        // be found although the records no longer have them.
        RemoveFeaturesOf(features, output, changes.removed);

        // One profile at a time, because a selection may have named it twice.
        for (const int32_t profile : changes.grown) {
            // The edges are read again for each entry: with grown {2, 2} the first pass stores
            // identifiers in the records, and the second finds no edge of profile 2 without one.
            std::vector<Entry> entries = EntriesOf(std::array{profile});
            std::erase_if(entries, [&](const Entry& e) { return e.edge.featureIds[output] != 0; });
            WriteKept(output, entries);
        }
    }
}

void EdgeOutputs::RebuildTicMarks(bool labelChanged)
{
    const api::Features ticMarks = kept_[kTicMarks];
    if (!ticMarks)
        return;
    // Length and orientation enter through Write, but the label sits in the template, so it is set
    // there before the features are made anew.
    if (labelChanged)
        TemplateOf(ticMarks, kGraphObjLineClass).Label().SetText(style_.label);
    ticMarks.Reset();
    WriteAllKept(kTicMarks);
}

api::Features EdgeOutputs::Create(EdgeOutput output, const Surroundings& surroundings) const
{
    const auto features = CreateObjectUnder(surroundings.image.Get(),
                                            output == kEdgePoints ? u"HxPoints" : u"HxLines")
                              .As<api::Features>();
    StyleLike(features, surroundings.features);

    constexpr hxGraphStyle kShown = hxgsVisible | hxgsAutoRedraw;
    if (output == kEdgePoints) {
        TemplateOf(features, kGraphObjPointClass).SetStyle(hxgsAll, kShown | hxgsLabelHidden);
        return features;
    }
    const api::GraphObj line = TemplateOf(features, kGraphObjLineClass);
    line.SetLineEnding(hxgeBoth, hxglPlain);
    line.SetLabelOffset(0, 0);
    line.SetHasBorder(false);
    line.SetStyle(hxgsAll, kShown | hxgsLabelLineEnd);
    line.Label().SetText(style_.label);
    return features;
}

void EdgeOutputs::WriteAllKept(EdgeOutput output)
{
    WriteKept(output, EntriesOf(HXU::CHxSelector(Variant::Missing(), LONG(records_.Count()))));
}

void EdgeOutputs::WriteKept(EdgeOutput output, const std::vector<Entry>& entries)
{
    const api::Features features = kept_[output];
    std::vector<LONG> ids;
    for (const Entry& entry : entries)
        ids.push_back(LONG(entry.edge.featureIds[output]));
    const std::vector<LONG> indices = IndicesOf(features, ids);

    for (size_t i = 0; i < entries.size(); ++i) {
        // An edge without a feature goes to the end. With 5 features and indices {-1, 3, -1}, the
        // writes go to 5, 3 and 6, because Count is asked again each time.
        const LONG index = indices[i] < 0 ? features.Count() : indices[i];
        Write(features, index, output, entries[i]);
        // The edge is named by its distance and not by its position, since a listener may have
        // added or removed edges during the write.
        records_.SetFeatureId(entries[i].profile, entries[i].edge.place.distance, output,
                              uint32_t(features.Identifier(index).As<LONG>()));
    }
}

void EdgeOutputs::Write(const api::Features& target, LONG index, EdgeOutput output,
                        const Entry& entry) const
{
    const EdgePlace& place = entry.edge.place;
    const CHxPointF start = place.point;
    if (output == kEdgePoints) {
        target.SetFeaturePoints(index, HXU::MakeArray({start.x, start.y}));
    } else {
        // Where the feature runs at 30 degrees, the default orientation of 90 gives a line at 120.
        const Rotation turn = Rotation::Degrees(style_.orientation + place.direction);
        const CHxPointF end = start + RotatePointFloat({float(style_.length), 0}, turn);
        target.SetFeaturePoints(index, HXU::MakeArray({start.x, start.y, end.x, end.y}));
    }
    target.SetSourceFlags(index, kAllBits, LONG(entry.sourceId));
    target.SetSourceData(index, place.distance);
}

} // namespace hx::region
