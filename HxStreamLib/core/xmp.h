#pragma once

#include "platform/automation/vartype.h"

#include <optional>
#include <string>
#include <string_view>

namespace hx::stream {

/// What an XMP packet says about its image. Of a list of texts, the first counts.
struct XmpMetadata {
    /// The packet without the filler after its trailer.
    std::u16string packet;
    std::u16string title;
    std::u16string description;
    std::u16string creator;
    std::u16string rights;
    std::optional<DATE> modifyDate;
};

/// Nothing for a text too short to be a packet. A malformed packet gives no values but itself.
std::optional<XmpMetadata> ParseXmp(std::string_view packet);

/// The moment in UTC of "2005-09-07T15:01:43.5+02:00" or "20050907T150143.5+0200", where the
/// fraction and the zone may be left out.
std::optional<DATE> ParseXmpDate(std::string_view text);

} // namespace hx::stream
