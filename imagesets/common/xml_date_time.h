#pragma once

#include "platform/automation/vartype.h"

#include <string_view>

namespace hx::imagesets {

/// Reads an XML Schema dateTime, "2000-01-01T12:00:00.5+02:00", as an OLE date in UTC. The time
/// and its zone may be left out. -1.0 for a text that is no date. Years up to 1601 are taken as
/// they stand and give day 0.
DATE ParseXmlDateTime(std::string_view text);

} // namespace hx::imagesets
