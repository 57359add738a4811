#pragma once

// The XML form of the configuration.

#include "HxStreamLib/file_properties/configuration.h"
#include "platform/xml/xml.h"

namespace hx::stream {

/// Goes by the positions of elements, and never by their names. Throws for another layout.
FilePropertyConfig ReadConfig(const XmlDocument& document);

XmlDocument WriteConfig(const FilePropertyConfig& config);

} // namespace hx::stream
