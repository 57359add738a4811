#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/xml_date_time.h"
#include "platform/text/encoding.h"

namespace hx::tifset {

namespace {

/// -1.0 for a text that is no date.
double ReadDate(const XmlNode& node)
{
    return imagesets::ParseXmlDateTime(ToWindows1252(node.Text()));
}

/// "2x2": both parts must be at least 1, and the separator a lower-case 'x' after the first.
void ReadBinning(std::u16string_view text, OmeChannel& channel)
{
    const std::size_t x = text.rfind(u'x');
    if (x == std::u16string_view::npos || x == 0)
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
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"ID"))
            channel.DetectorRef = value;
        else if (OmeNameIs(name, u"Gain"))
            channel.DetectorGain = OmeReal(value);
        else if (OmeNameIs(name, u"Binning"))
            ReadBinning(value, channel);
    });
}

} // namespace

void ReadOmeImageAttributes(const XmlNode& node, OmeImage& image)
{
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"Name")) {
            image.Name = value;
        } else if (OmeNameIs(name, u"ID")) {
            image.ID = value;
            const std::size_t colon = value.rfind(u':');
            if (colon != std::u16string_view::npos && colon > 0)
                image.Index = OmeInt(value.substr(colon + 1));
        }
    });
}

std::int32_t OmeColorToTint(std::int32_t color)
{
    const auto rgba = static_cast<std::uint32_t>(color);
    const std::uint32_t red = rgba >> 24;
    const std::uint32_t green = (rgba >> 16) & 0xFF;
    const std::uint32_t blue = (rgba >> 8) & 0xFF;
    return static_cast<std::int32_t>(red | green << 8 | blue << 16);
}

HRESULT ReadOmeImage(OmeReadState& state, OmeReadHost& host, const XmlNode& node,
                     OmeDocument& document, OmeImage& image)
{
    image.Index = -1;
    image.HasStagePosition = image.HasStageZ = false;
    image.SizeZ = image.SizeC = image.SizeT = image.FirstTiffData = -1;
    image.RefractiveIndex = 0.0;
    image.AcquisitionDate = -1.0;
    image.SignificantBits = -1;
    ReadOmeImageAttributes(node, image);
    const HRESULT status =
        ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
            if (OmeNameIs(name, u"CreationDate")) {
                if (const double date = ReadDate(child); date != -1.0)
                    document.CreationDate = date;
            } else if (OmeNameIs(name, u"AcquisitionDate")) {
                if (const double date = ReadDate(child); date != -1.0)
                    image.AcquisitionDate = date;
            } else if (OmeNameIs(name, u"Description")) {
                image.Description = child.Text();
            } else if (OmeNameIs(name, u"Pixels")) {
                return ReadOmePixels(state, host, child, &document, image);
            } else if (OmeNameIs(name, u"LogicalChannel")) {
                ReadOmeLogicalChannel(state, child);
            } else if (OmeNameIs(name, u"StageLabel")) {
                ReadOmeStageLabel(child, image);
            } else if (OmeNameIs(name, u"ObjectiveSettings")) {
                ReadOmeObjectiveSettings(child, image);
            }
            return HRESULT{0};
        });
    document.Images.push_back(image);
    return status;
}

void ReadOmeObjectiveSettings(const XmlNode& node, OmeImage& image)
{
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"ID"))
            image.ObjectiveRef = value;
        else if (OmeNameIs(name, u"RefractiveIndex"))
            image.RefractiveIndex = OmeReal(value);
        else if (OmeNameIs(name, u"Medium"))
            image.Medium = value;
    });
}

void ReadOmeLogicalChannel(OmeReadState& state, const XmlNode& node)
{
    OmeLogicalChannel channel;
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"ID"))
            channel.ID = value;
    });
    ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"LightSourceRef"))
            channel.LightSourceRef = child.Text();
        else if (OmeNameIs(name, u"DetectorRef"))
            channel.DetectorRef = child.Text();
        else if (OmeNameIs(name, u"ChannelComponent"))
            channel.ChannelComponent = OmeInt(child.Text());
        return HRESULT{0};
    });
    state.LogicalChannels.push_back(std::move(channel));
}

void ReadOmeChannel(const XmlNode& node, std::vector<OmeChannel>& channels)
{
    OmeChannel channel;
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        const auto wavelength = [&](double& field) {
            if (const double nm = OmeReal(value); nm > 0)
                field = nm;
        };
        if (OmeNameIs(name, u"ID"))
            channel.ID = value;
        else if (OmeNameIs(name, u"Name"))
            channel.Name = value;
        else if (OmeNameIs(name, u"Fluor"))
            channel.Fluor = value;
        else if (OmeNameIs(name, u"ContrastMethod"))
            channel.ContrastMethod = value;
        else if (OmeNameIs(name, u"AcquisitionMode"))
            channel.AcquisitionMode = value;
        else if (OmeNameIs(name, u"IlluminationType"))
            channel.IlluminationType = value;
        else if (OmeNameIs(name, u"EmissionWavelength"))
            wavelength(channel.EmissionWavelength);
        else if (OmeNameIs(name, u"ExcitationWavelength"))
            wavelength(channel.ExcitationWavelength);
        else if (OmeNameIs(name, u"Color"))
            channel.Color = OmeColorToTint(OmeInt(value));
        else if (OmeNameIs(name, u"SamplesPerPixel"))
            channel.SamplesPerPixel = OmeInt(value);
    });
    ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"DetectorSettings"))
            ReadDetectorSettings(child, channel);
        return HRESULT{0};
    });
    channels.push_back(std::move(channel));
}

void ReadOmeExperiment(OmeReadState& state, const XmlNode& node)
{
    ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"Description"))
            state.ExperimentDescription = child.Text();
        else if (OmeNameIs(name, u"ExperimenterRef"))
            state.ExperimenterRef = child.Text();
        return HRESULT{0};
    });
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (!OmeNameIs(name, u"ID"))
            return;
        if (!state.ExperimentDescription.empty())
            state.ExperimentDescription += u"\r\n";
        state.ExperimentDescription += value;
    });
}

void ReadOmeExperimenter(OmeReadState& state, const XmlNode& node)
{
    bool named = state.ExperimenterRef.empty();
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"ID") && OmeNameIs(value, state.ExperimenterRef))
            named = true;
    });
    if (!named)
        return;
    ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"FirstName"))
            state.ExperimenterFirstName = child.Text();
        else if (OmeNameIs(name, u"MiddleName"))
            state.ExperimenterMiddleName = child.Text();
        else if (OmeNameIs(name, u"LastName"))
            state.ExperimenterLastName = child.Text();
        else if (OmeNameIs(name, u"Email"))
            state.ExperimenterEmail = child.Text();
        return HRESULT{0};
    });
}

std::u16string OmeExperimenterText(const OmeReadState& state)
{
    if (state.ExperimenterFirstName.empty() && state.ExperimenterLastName.empty())
        return {};
    std::u16string text = state.ExperimenterFirstName + u" " + state.ExperimenterMiddleName + u" " +
                          state.ExperimenterLastName;
    if (!state.ExperimenterEmail.empty())
        text += u" (" + state.ExperimenterEmail + u")";
    return text;
}

} // namespace hx::tifset
