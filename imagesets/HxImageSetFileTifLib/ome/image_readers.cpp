/*
 * Reads the Image, channel, experiment and experimenter elements of OME XML into the reader's
 * model. Each reader walks the attributes or children of one node, picks them by name and passes
 * over names it does not know. ReadOmeImage leads for an image: it resets the numbers, reads the
 * attributes, hands children to their readers and then appends a copy to the document. Experiment
 * and experimenter meet in the shared read state, where the reference left by ReadOmeExperiment
 * decides which experimenter is kept, so the experiment must be read first for that choice to
 * work.
 */
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/instrument_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/unit_names.h"
#include "imagesets/common/xml_date_time.h"
#include "platform/text/encoding.h"

#include <cmath>

namespace hx::tifset {

namespace {

/// -1.0 for a text that is no date.
double ReadDate(const XmlNode& node)
{
    return imagesets::ParseXmlDateTime(ToWindows1252(node.Text()));
}

/// "2x2": both parts must be at least 1, and the separator a lower-case 'x' after the first.
void ReadBinning(std::string_view text, OmeChannel& channel)
{
    // The text is cut at the last 'x', so "4x2" gives 4 and 2. The two fields are set together or
    // not at all: "4x0" and "x2" leave both as they were.
    const std::size_t x = text.rfind('x');
    if (x == std::string_view::npos || x == 0)
        return;
    const std::int32_t binX = OmeInt(text.substr(0, x));
    const std::int32_t binY = OmeInt(text.substr(x + 1));
    if (binX >= 1 && binY >= 1) {
        channel.BinningX = binX;
        channel.BinningY = binY;
    }
}

void ReadDetectorSettings(const XmlNode& node, OmeChannel& channel)
{
    // Attributes that the element lacks leave the channel's fields unchanged.
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ID"))
            channel.DetectorRef = OmeText(value);
        else if (OmeNameIs(name, "Gain"))
            channel.DetectorGain = OmeReal(value);
        else if (OmeNameIs(name, "Binning"))
            ReadBinning(value, channel);
    });
}

} // namespace

void ReadOmeImageAttributes(const XmlNode& node, OmeImage& image)
{
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "Name")) {
            image.Name = OmeText(value);
        } else if (OmeNameIs(name, "ID")) {
            image.ID = OmeText(value);
            // "Image:12" gives index 12. An ID without a colon, or with its only colon in first
            // place, leaves Index alone, which is -1 when ReadOmeImage calls.
            const std::size_t colon = value.rfind(':');
            if (colon != std::string_view::npos && colon > 0)
                image.Index = OmeInt(value.substr(colon + 1));
        }
    });
}

std::int32_t OmeColorToTint(std::int32_t color)
{
    // The unsigned copy keeps the sign bit of a strong red from spreading in the shift.
    // 0xFF8000FF, red 255, green 128 and blue 0, becomes 0x000080FF; the low byte, alpha, is
    // dropped.
    const auto rgba = static_cast<std::uint32_t>(color);
    const std::uint32_t red = rgba >> 24;
    const std::uint32_t green = (rgba >> 16) & 0xFF;
    const std::uint32_t blue = (rgba >> 8) & 0xFF;
    return static_cast<std::int32_t>(red | green << 8 | blue << 16);
}

HRESULT ReadOmeImage(OmeReadState& state, OmeReadHost& host, const XmlNode& node,
                     OmeDocument& document, OmeImage& image)
{
    // These values mark what the element did not give, and the date must be the same -1.0 that
    // document forming tests for. Texts such as Name and ID are not reset here, so they keep what
    // the caller passed in unless the element replaces them.
    image.Index = -1;
    image.HasStagePosition = image.HasStageZ = false;
    image.SizeZ = image.SizeC = image.SizeT = image.FirstTiffData = image.FirstPlane = -1;
    image.SizeX = image.SizeY = -1;
    image.RefractiveIndex = 0.0;
    image.AcquisitionDate = -1.0;
    image.SignificantBits = -1;
    // The attributes come before the children, so ReadOmePixels receives an image that already has
    // its ID and index.
    ReadOmeImageAttributes(node, image);
    const HRESULT status = ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "CreationDate")) {
            // CreationDate belongs to the document, so the last readable one among its images
            // wins. A text that is no date does not wipe out an earlier value.
            if (const double date = ReadDate(child); date != -1.0)
                document.CreationDate = date;
        } else if (OmeNameIs(name, "AcquisitionDate")) {
            if (const double date = ReadDate(child); date != -1.0)
                image.AcquisitionDate = date;
        } else if (OmeNameIs(name, "Description")) {
            image.Description = child.Text();
        } else if (OmeNameIs(name, "Pixels")) {
            // Pixels is the one child whose reader can report a failure here; the other branches
            // end in the 0 below.
            return ReadOmePixels(state, host, child, &document, image);
        } else if (OmeNameIs(name, "LogicalChannel")) {
            ReadOmeLogicalChannel(state, child);
        } else if (OmeNameIs(name, "StageLabel")) {
            ReadOmeStageLabel(child, image);
        } else if (OmeNameIs(name, "ObjectiveSettings")) {
            ReadOmeObjectiveSettings(child, image);
        } else if (OmeNameIs(name, "LightSource")) {
            ReadOmeLightSource(child, image);
        } else if (OmeNameIs(name, "ImagingEnvironment")) {
            ReadOmeImagingEnvironment(child, image);
        }
        return HRESULT{0};
    });
    // The copy is made after the children are read, since it would miss anything written to the
    // image later.
    document.Images.push_back(image);
    return status;
}

void ReadOmeObjectiveSettings(const XmlNode& node, OmeImage& image)
{
    // The ID is kept only as a reference; no objective is looked up here.
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ID"))
            image.ObjectiveRef = OmeText(value);
        else if (OmeNameIs(name, "RefractiveIndex"))
            image.RefractiveIndex = OmeReal(value);
        else if (OmeNameIs(name, "Medium"))
            image.Medium = OmeText(value);
    });
}

void ReadOmeLogicalChannel(OmeReadState& state, const XmlNode& node)
{
    // The channel goes to the read state, not to an image, and is added even when the element
    // gives none of its parts.
    OmeLogicalChannel channel;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ID"))
            channel.ID = OmeText(value);
    });
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "LightSourceRef"))
            channel.LightSourceRef = child.Text();
        else if (OmeNameIs(name, "DetectorRef"))
            channel.DetectorRef = child.Text();
        else if (OmeNameIs(name, "ChannelComponent"))
            channel.ChannelComponent = OmeInt(child.Text());
        return HRESULT{0};
    });
    state.LogicalChannels.push_back(std::move(channel));
}

void ReadOmeChannel(const XmlNode& node, std::vector<OmeChannel>& channels)
{
    OmeChannel channel;
    // Wavelengths are kept in nanometres, whatever unit the description gives them in.
    double emissionScale = 1;
    double excitationScale = 1;
    // The units take a pass of their own because XML gives attributes no order, and a wavelength
    // may stand before its unit. Without a unit the scale stays 1, so the number is taken as
    // nanometres.
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "EmissionWavelengthUnit"))
            emissionScale = imagesets::LengthUnitRatio(OmeText(value), u"nm");
        else if (OmeNameIs(name, "ExcitationWavelengthUnit"))
            excitationScale = imagesets::LengthUnitRatio(OmeText(value), u"nm");
    });
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        // The scale is chosen by the address of the field, so the lambda must be given this
        // channel's own member. An emission of 0.52 in micrometres is scaled by 1000 to 520. A
        // result that is zero, negative or not finite is dropped, and the field keeps its default.
        const auto wavelength = [&](double& field) {
            const double scale =
                &field == &channel.EmissionWavelength ? emissionScale : excitationScale;
            if (const double nm = OmeReal(value) * scale; nm > 0 && std::isfinite(nm))
                field = nm;
        };
        if (OmeNameIs(name, "ID"))
            channel.ID = OmeText(value);
        else if (OmeNameIs(name, "Name"))
            channel.Name = OmeText(value);
        else if (OmeNameIs(name, "Fluor"))
            channel.Fluor = OmeText(value);
        else if (OmeNameIs(name, "ContrastMethod"))
            channel.ContrastMethod = OmeText(value);
        else if (OmeNameIs(name, "AcquisitionMode"))
            channel.AcquisitionMode = OmeText(value);
        else if (OmeNameIs(name, "IlluminationType"))
            channel.IlluminationType = OmeText(value);
        else if (OmeNameIs(name, "EmissionWavelength"))
            wavelength(channel.EmissionWavelength);
        else if (OmeNameIs(name, "ExcitationWavelength"))
            wavelength(channel.ExcitationWavelength);
        else if (OmeNameIs(name, "Color"))
            channel.Color = OmeColorToTint(OmeInt(value));
        else if (OmeNameIs(name, "SamplesPerPixel"))
            channel.SamplesPerPixel = OmeInt(value);
    });
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "DetectorSettings"))
            ReadDetectorSettings(child, channel);
        return HRESULT{0};
    });
    // Each call adds one entry, even for an element without attributes, so places in the list
    // follow the order of the elements read.
    channels.push_back(std::move(channel));
}

void ReadOmeExperiment(OmeReadState& state, const XmlNode& node)
{
    // The children must be read before the attributes: a Description replaces the whole text, and
    // would erase an ID already appended to it.
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "Description"))
            state.ExperimentDescription = child.Text();
        else if (OmeNameIs(name, "ExperimenterRef"))
            state.ExperimenterRef = child.Text();
        return HRESULT{0};
    });
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (!OmeNameIs(name, "ID"))
            return;
        // The line break is written only between parts. Description "Run" with ID "Experiment:0"
        // gives two lines; a second experiment without a description adds its ID as a third.
        if (!state.ExperimentDescription.empty())
            state.ExperimentDescription += u"\r\n";
        state.ExperimentDescription += OmeText(value);
    });
}

namespace {

/// The field of a part of an experimenter's name or address; none for another name.
std::u16string* ExperimenterField(OmeReadState& state, std::string_view name)
{
    // The pointer leads into the state itself, so the caller writes the part in place; null tells
    // it to pass over the name.
    if (OmeNameIs(name, "FirstName"))
        return &state.ExperimenterFirstName;
    if (OmeNameIs(name, "MiddleName"))
        return &state.ExperimenterMiddleName;
    if (OmeNameIs(name, "LastName"))
        return &state.ExperimenterLastName;
    if (OmeNameIs(name, "Email"))
        return &state.ExperimenterEmail;
    return nullptr;
}

} // namespace

void ReadOmeExperimenter(OmeReadState& state, const XmlNode& node)
{
    // With no reference every experimenter is accepted, so the last one read remains. Otherwise
    // the ID has to match the reference.
    bool named = state.ExperimenterRef.empty();
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ID") && OmeNameIs(OmeText(value), state.ExperimenterRef))
            named = true;
    });
    // Returning before the fields are cleared keeps the named experimenter when others follow it.
    if (!named)
        return;
    // The experimenter read last is the one named, with no part of one read before.
    for (std::u16string* field : {&state.ExperimenterFirstName, &state.ExperimenterMiddleName,
                                  &state.ExperimenterLastName, &state.ExperimenterEmail})
        field->clear();
    // Later schemas write the parts as attributes, earlier ones as child elements.
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (std::u16string* field = ExperimenterField(state, name))
            *field = OmeText(value);
    });
    // The children are read second, so a part given in both forms takes the child's text.
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (std::u16string* field = ExperimenterField(state, name))
            *field = child.Text();
        return HRESULT{0};
    });
}

std::u16string OmeExperimenterText(const OmeReadState& state)
{
    // A middle name or an email alone is not enough for a text. Either a first or a last name will
    // do.
    if (state.ExperimenterFirstName.empty() && state.ExperimenterLastName.empty())
        return {};
    // Both spaces are written whether or not there is a middle name, so without one two spaces
    // stand between first and last name.
    std::u16string text = state.ExperimenterFirstName + u" " + state.ExperimenterMiddleName + u" " +
                          state.ExperimenterLastName;
    if (!state.ExperimenterEmail.empty())
        text += u" (" + state.ExperimenterEmail + u")";
    return text;
}

} // namespace hx::tifset
