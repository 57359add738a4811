#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"
#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"

namespace hx::tifset {

/// Reads one Image element into `image`, whose integer fields start again; a copy goes to the
/// document's images also when a child reader failed, whose status is then returned.
HRESULT ReadOmeImage(OmeReadState& state, OmeReadHost& host, const XmlNode& node,
                     OmeDocument& document, OmeImage& image);

/// Name, ID and the index after the ID's last ':'.
void ReadOmeImageAttributes(const XmlNode& node, OmeImage& image);

void ReadOmeObjectiveSettings(const XmlNode& node, OmeImage& image);
void ReadOmeLogicalChannel(OmeReadState& state, const XmlNode& node);
void ReadOmeChannel(const XmlNode& node, std::vector<OmeChannel>& channels);

/// The last Experiment's description, and the IDs of every one after it.
void ReadOmeExperiment(OmeReadState& state, const XmlNode& node);

/// The Experimenter that the experiment names, or any when it names none.
void ReadOmeExperimenter(OmeReadState& state, const XmlNode& node);

/// "First Middle Last (Email)"; empty without first and last name.
std::u16string OmeExperimenterText(const OmeReadState& state);

/// OME's Color is RGBA with red in the high byte; the host's tint is 0x00BBGGRR.
std::int32_t OmeColorToTint(std::int32_t color);

} // namespace hx::tifset
