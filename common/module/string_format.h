#pragma once

#include "platform/base/types.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace HXU {

/// A text of this library's string table, such as "Channel %d", with the arguments in place of
/// its conversions. The caller has made texts of them: FormatInteger for "%d", FormatGeneral for
/// "%g". A text that the table lacks, or that has fewer conversions, is E_FAIL.
std::u16string HxFormatStringResource(LONG id,
                                      std::initializer_list<std::u16string_view> arguments = {});

} // namespace HXU
