#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"
#include "interfaces/host/image.h"

namespace hx::tifset {

/// The tint of a channel: the file's colour, or else the colour of the light it emits; -1 for
/// none.
LONG OmeChannelTint(const OmeChannel& channel);

/// Gives the image of channel c of a document what the description says of it: its acquisition
/// date, caption, objective, channel or detector values, environment and light source as grouped
/// properties, tint, the stage position of every frame and the first exposure. Writes nothing that
/// the description leaves out.
void ApplyOmeMetadata(const api::Image& image, const OmeReadState& state,
                      const OmeDocument& document, std::int32_t c);

} // namespace hx::tifset
