#pragma once

// Texts for the user. The host may replace each, for example by a translation.

#include "platform/base/types.h"

#include <string>

namespace HXU {

/// What the host wants shown for a text of the library `source`; the text itself on a thread that
/// has no host application.
std::u16string GetHostMessageText(std::u16string_view text, std::u16string_view source);

/// The host's help context for a member of the library `source`, or else the member's identifier.
DWORD GetHelpContextId(DISPID member, std::u16string_view source);

/// The message from this library's string table or, failing that, from the host image library's;
/// empty when neither has it.
std::u16string GetErrorText(WORD messageId, std::u16string_view source);

} // namespace HXU
