#pragma once

#include "platform/automation/date.h"

namespace hx::tiff {

/// Reads "2012:03:04 05:06:07.089", which is taken as it stands, or "3/4/2012 5:06:07 pm", which
/// is local time and becomes UTC. The time may be cut short or missing. 0 for any other text.
DATE TiffDateTimeToDate(std::string_view text);

/// The first of those forms, with its milliseconds.
std::string FormatTiffDateTime(DATE date);

} // namespace hx::tiff
