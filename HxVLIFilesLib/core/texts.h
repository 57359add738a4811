#pragma once

#include "common/module/module.h"

namespace hx::vli {

std::span<const HXU::StringResource> StringTable();

/// The name of an hxscCompression class, as the library's table has it.
std::u16string_view CompressionName(LONG compressionClass);

} // namespace hx::vli
