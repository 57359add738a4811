#pragma once

#include <string>

namespace hx::stream {

/// Registers the one TIFF class under each of its formats: TIFF, STK, LSM and SEQ.
std::string TiffRegistryScript();

} // namespace hx::stream
