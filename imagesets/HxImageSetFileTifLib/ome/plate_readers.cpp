/*
 * Turns the plate part of an OME document, its screens, plates, wells, well samples and
 * acquisitions, into plain structures, and resolves the references between them. The readers nest:
 * a plate reads its wells and acquisitions, a well its samples. While reading, a reference is
 * stored as its ID text and, where the ID has one, the number at its end. The two Find functions
 * later use that number as a first guess at a position, accept it only if the ID there matches,
 * and otherwise search by ID. They therefore need the wells and images to be read in full first.
 */
#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"

namespace hx::tifset {

namespace {

/// The number after the last ':' of an ID, when that ':' is not its first character.
std::optional<std::int32_t> IdHint(std::string_view id)
{
    // The last colon counts, so "WellSample:2:5" gives 5 and "Image:12" gives 12, while ":12" and
    // an ID without a colon give nothing.
    const std::size_t colon = id.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    return OmeInt(id.substr(colon + 1));
}

/// Each ID attribute of the children of that name.
void ReadReferences(const XmlNode& node, std::string_view childName, OmeReferences& references)
{
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (!OmeNameIs(name, childName))
            return HRESULT{0};
        ForEachOmeAttribute(child, [&](std::string_view attribute, std::string_view value) {
            if (!OmeNameIs(attribute, "ID"))
                return;
            references.RefIds.push_back(OmeText(value));
            // An ID without a number adds no hint, so RefHints can be shorter than RefIds and its
            // entries can shift. For the IDs "A" and "S:4" the hints are just {4}, and entry 0
            // then meets the hint of entry 1. A hint may thus be used only together with a
            // comparison of the ID.
            if (const auto hint = IdHint(value))
                references.RefHints.push_back(*hint);
        });
        return HRESULT{0};
    });
}

// Leaves both texts alone for other attributes, so a caller can pass every attribute through here
// before its own tests.
void ReadNameAndId(std::string_view name, std::string_view value, std::u16string& id,
                   std::u16string& text)
{
    if (OmeNameIs(name, "ID"))
        id = OmeText(value);
    else if (OmeNameIs(name, "Name"))
        text = OmeText(value);
}

} // namespace

OmeScreen ReadOmeScreen(const XmlNode& node)
{
    OmeScreen screen;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        ReadNameAndId(name, value, screen.ID, screen.Name);
    });
    ReadReferences(node, "PlateRef", screen);
    return screen;
}

OmePlate ReadOmePlate(const XmlNode& node, bool withAttributes)
{
    OmePlate plate;
    // Without attributes the plate keeps its default ID, name, size and origin, but its wells and
    // acquisitions are still read.
    if (withAttributes) {
        ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
            ReadNameAndId(name, value, plate.ID, plate.Name);
            if (OmeNameIs(name, "Columns"))
                plate.Columns = OmeInt(value);
            else if (OmeNameIs(name, "Rows"))
                plate.Rows = OmeInt(value);
            else if (OmeNameIs(name, "WellOriginX"))
                plate.WellOriginX = OmeReal(value);
            else if (OmeNameIs(name, "WellOriginY"))
                plate.WellOriginY = OmeReal(value);
        });
    }
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "Well"))
            plate.Wells.push_back(ReadOmeWell(child));
        else if (OmeNameIs(name, "PlateAcquisition"))
            plate.Acquisitions.push_back(ReadOmePlateAcquisition(child));
        return HRESULT{0};
    });
    return plate;
}

OmeWell ReadOmeWell(const XmlNode& node)
{
    OmeWell well;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        ReadNameAndId(name, value, well.ID, well.Name);
        if (OmeNameIs(name, "Column"))
            well.Column = OmeInt(value);
        else if (OmeNameIs(name, "Row"))
            well.Row = OmeInt(value);
    });
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "WellSample"))
            well.Samples.push_back(ReadOmeWellSample(child));
        return HRESULT{0};
    });
    return well;
}

OmeWellSample ReadOmeWellSample(const XmlNode& node)
{
    OmeWellSample sample;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ID"))
            sample.ID = OmeText(value);
        else if (OmeNameIs(name, "Index"))
            sample.Index = OmeInt(value);
        else if (OmeNameIs(name, "PositionX"))
            sample.PositionX = OmeReal(value);
        else if (OmeNameIs(name, "PositionY"))
            sample.PositionY = OmeReal(value);
    });
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (!OmeNameIs(name, "ImageRef"))
            return HRESULT{0};
        ForEachOmeAttribute(child, [&](std::string_view attribute, std::string_view value) {
            if (!OmeNameIs(attribute, "ID"))
                return;
            sample.ImageRefId = OmeText(value);
            // If there are several ImageRef elements the last ID wins, yet an ID without a number
            // leaves an earlier index in place. FindImageByRef compares the ID before it relies on
            // the index.
            if (const auto hint = IdHint(value))
                sample.ImageIndex = *hint;
        });
        return HRESULT{0};
    });
    return sample;
}

OmePlateAcquisition ReadOmePlateAcquisition(const XmlNode& node)
{
    OmePlateAcquisition acquisition;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "Name"))
            acquisition.Name = OmeText(value);
    });
    // The references keep document order and any duplicates, because the plane map takes the
    // position of a reference in this list as its scan position.
    ReadReferences(node, "WellSampleRef", acquisition);
    return acquisition;
}

// Returns a pointer into `wells`, valid only while those vectors stay unchanged. `well` receives
// the position of the well that holds the sample and is left untouched when nothing is found.
const OmeWellSample* FindWellSampleByRef(const OmePlateAcquisition& acquisition,
                                         const std::vector<OmeWell>& wells, std::size_t j,
                                         std::size_t* well)
{
    if (j >= acquisition.RefIds.size())
        return nullptr;
    const std::u16string& id = acquisition.RefIds[j];
    if (j < acquisition.RefHints.size() && !wells.empty()) {
        const std::int32_t hint = acquisition.RefHints[j];
        const std::vector<OmeWellSample>& first = wells.front().Samples;
        // The hint is tried as an index into the first well alone. With four samples there, hint 3
        // is compared with the last of them, while hint 7 is out of range and leads to the search
        // through all wells.
        if (hint >= 0 && std::size_t(hint) < first.size() && OmeNameIs(first[hint].ID, id)) {
            if (well)
                *well = 0;
            return &first[hint];
        }
    }
    for (std::size_t w = 0; w < wells.size(); ++w) {
        for (const OmeWellSample& sample : wells[w].Samples) {
            if (OmeNameIs(sample.ID, id)) {
                if (well)
                    *well = w;
                return &sample;
            }
        }
    }
    return nullptr;
}

std::int32_t FindImageByRef(const std::vector<OmeImage>& images, const OmeWellSample& sample,
                            std::int32_t offset)
{
    if (sample.ImageIndex != -1) {
        // Image numbers count from `offset`, so index 7 with offset 5 is tried at images[2]; a
        // negative offset counts as 0. The subtraction is done in 64 bits so that it can't
        // overflow for an extreme index.
        const std::int64_t hint = std::int64_t{sample.ImageIndex} - (offset >= 0 ? offset : 0);
        if (hint >= 0 && std::size_t(hint) < images.size() &&
            OmeNameIs(images[hint].ID, sample.ImageRefId))
            return static_cast<std::int32_t>(hint);
    }
    // Reached without a usable hint; among images with the same ID the first one is taken.
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (OmeNameIs(images[i].ID, sample.ImageRefId))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace hx::tifset
