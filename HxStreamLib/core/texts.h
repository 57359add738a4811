#pragma once

#include "HxStreamLib/core/messages.h"
#include "common/module/module.h"

#include <initializer_list>

namespace hx::stream {

/// The library's string table.
std::span<const HXU::StringResource> StringTable();

/// A text of the table, such as "Channel %d", with the arguments in place of its conversions. The
/// caller has made texts of them: FormatInteger for "%d", FormatGeneral for "%g".
std::u16string HxFormatStringResource(LONG id,
                                      std::initializer_list<std::u16string_view> arguments = {});

/// The name of an hxscCompression, as the host wants it shown.
std::u16string CompressionName(LONG compression);

} // namespace hx::stream
