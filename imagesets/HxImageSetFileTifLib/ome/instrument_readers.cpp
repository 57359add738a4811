/*
 * Turns the instrument, light source and environment elements of an OME description into records,
 * keeping attribute values as text except for three measures of an objective. The element readers
 * pass ReadTextAttributes a table that pairs attribute names with target strings, and it fills
 * whichever strings the element has attributes for. ReadOmeInstrument hands its children on to
 * readers that write to the shared read state, where detectors and objectives pile up in reading
 * order. The light source and environment readers write to the image they are given instead.
 */
#include "imagesets/HxImageSetFileTifLib/ome/instrument_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"

#include <utility>

namespace hx::tifset {

namespace {

/// Stores each attribute that `fields` names in its text field.
template <std::size_t N>
void ReadTextAttributes(const XmlNode& node,
                        const std::pair<std::string_view, std::u16string*> (&fields)[N])
{
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        for (const auto& [field, text] : fields) {
            if (OmeNameIs(name, field)) {
                *text = OmeText(value);
                // Leaves the callback for this attribute only; the next attribute starts again at
                // the top of the table.
                return;
            }
        }
    });
}

// Tells the child that gives a light source its kind from its other children. A kind missing from
// this list would leave Kind and Type empty.
bool IsLightKind(std::string_view name)
{
    return OmeNameIs(name, "Laser") || OmeNameIs(name, "Filament") || OmeNameIs(name, "Arc") ||
           OmeNameIs(name, "LightEmittingDiode");
}

} // namespace

void ReadOmeInstrument(OmeReadState& state, const XmlNode& node)
{
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "Microscope"))
            ReadOmeMicroscope(state, child);
        else if (OmeNameIs(name, "Detector"))
            ReadOmeDetector(state, child);
        else if (OmeNameIs(name, "Objective"))
            ReadOmeObjective(state, child);
        // Children of other names are passed over without an error.
        return HRESULT{0};
    });
}

void ReadOmeMicroscope(OmeReadState& state, const XmlNode& node)
{
    // The targets lie in the shared state itself, so a second Microscope with only a Model
    // replaces the model and keeps the first one's Manufacturer.
    ReadTextAttributes(node, {{"Manufacturer", &state.MicroscopeManufacturer},
                              {"Model", &state.MicroscopeModel},
                              {"SerialNumber", &state.MicroscopeSerialNumber},
                              {"Type", &state.MicroscopeType}});
}

void ReadOmeDetector(OmeReadState& state, const XmlNode& node)
{
    OmeDetector d;
    ReadTextAttributes(node, {{"Manufacturer", &d.Manufacturer},
                              {"Model", &d.Model},
                              {"SerialNumber", &d.SerialNumber},
                              {"ID", &d.ID},
                              {"Type", &d.Type},
                              {"Gain", &d.Gain},
                              {"Offset", &d.Offset},
                              {"Voltage", &d.Voltage},
                              {"AmplificationGain", &d.AmplificationGain},
                              {"Zoom", &d.Zoom}});
    // An element without attributes still adds an entry, with empty texts.
    state.Detectors.push_back(std::move(d));
}

void ReadOmeObjective(OmeReadState& state, const XmlNode& node)
{
    OmeObjective o;
    ReadTextAttributes(node, {{"ID", &o.ID},
                              {"Manufacturer", &o.Manufacturer},
                              {"Model", &o.Model},
                              {"SerialNumber", &o.SerialNumber},
                              {"Correction", &o.Correction},
                              {"Immersion", &o.Immersion}});
    // The measures need a number, which the text table can't hold. One that the element lacks
    // stays 0.0, the model's mark for absent.
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "LensNA"))
            o.LensNA = OmeReal(value);
        else if (OmeNameIs(name, "NominalMagnification"))
            o.NominalMagnification = OmeReal(value);
        else if (OmeNameIs(name, "WorkingDistance"))
            o.WorkingDistance = OmeReal(value);
    });
    state.Objectives.push_back(std::move(o));
}

void ReadOmeLightSource(const XmlNode& node, OmeImage& image)
{
    // Filled apart from the image, so that a field this element lacks ends up empty rather than
    // keeping an earlier light source's text.
    OmeLightSource light;
    ReadTextAttributes(node, {{"ID", &light.ID},
                              {"Manufacturer", &light.Manufacturer},
                              {"Model", &light.Model},
                              {"SerialNumber", &light.SerialNumber},
                              {"Intensity", &light.Intensity}});
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (!IsLightKind(name))
            return HRESULT{0};
        // The kind is the child's element name, its details are the child's attributes: a Laser
        // child with Wavelength="488" gives Kind "Laser" and Wavelength "488", still as text.
        light.Kind = OmeText(name);
        if (OmeNameIs(name, "Laser"))
            ReadTextAttributes(child, {{"Type", &light.Type},
                                       {"LaserMedium", &light.LaserMedium},
                                       {"Wavelength", &light.Wavelength}});
        else
            ReadTextAttributes(child, {{"Type", &light.Type}});
        return HRESULT{0};
    });
    image.LightSource = std::move(light);
}

void ReadOmeImagingEnvironment(const XmlNode& node, OmeImage& image)
{
    OmeImagingEnvironment e;
    ReadTextAttributes(node, {{"Temperature", &e.Temperature},
                              {"AirPressure", &e.AirPressure},
                              {"Humidity", &e.Humidity},
                              {"CO2Percent", &e.CO2Percent},
                              {"O2Percent", &e.O2Percent}});
    // Assigned whole, so values of an earlier environment don't mix with this one's.
    image.ImagingEnvironment = std::move(e);
}

} // namespace hx::tifset
