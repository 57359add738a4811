#pragma once

#include "HxStreamLib/core/messages.h"
#include "common/module/module.h"
#include "common/module/string_format.h"

namespace hx::stream {

/// The library's string table.
std::span<const HXU::StringResource> StringTable();

using HXU::HxFormatStringResource;

/// The name of an hxscCompression, as the host wants it shown.
std::u16string CompressionName(LONG compression);

} // namespace hx::stream
