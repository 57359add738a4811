#pragma once

#include "HxStreamLib/file_properties/file_prop_info.h"
#include "interfaces/host/image.h"
#include "platform/base/byte_order.h"

namespace hx::stream {

/// The group of a date that is a standard property.
enum class IptcDates { AsConfigured, AlwaysInIptcGroup };

/// Gives the image and its frame the datasets of the IPTC record among Photoshop image resources,
/// as the collection "Adobe IPTC" names them. Damage ends the reading quietly.
void ReadIptc(ByteSpan resources, CHxStreamFilePropInfo& configuration, const api::Image& image,
              LONG frame, IptcDates dates = IptcDates::AsConfigured);

} // namespace hx::stream
