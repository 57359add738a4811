#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"
#include "platform/xml/xml.h"

namespace hx::tifset {

// Instruments are not told apart: the components of all of them go into the one read state. A
// light source or imaging environment counts only below an Image.

/// The microscope, detectors and objectives of an Instrument.
void ReadOmeInstrument(OmeReadState& state, const XmlNode& node);

/// Overwrites only the fields whose attributes the element carries.
void ReadOmeMicroscope(OmeReadState& state, const XmlNode& node);
void ReadOmeDetector(OmeReadState& state, const XmlNode& node);
void ReadOmeObjective(OmeReadState& state, const XmlNode& node);

/// Replaces the image's light source whole, so that the last one below the image stays.
void ReadOmeLightSource(const XmlNode& node, OmeImage& image);
void ReadOmeImagingEnvironment(const XmlNode& node, OmeImage& image);

} // namespace hx::tifset
