#pragma once

// The user data that the host adds to a set's element while it is saved: one element for each
// tagged value, named for its tag, with the value's bytes in Base64.

#include "platform/automation/vartype.h"
#include "platform/base/byte_order.h"

#include <string>
#include <string_view>

namespace hx::imagesets {

/// "TIFFtag305" for tag 305.
std::u16string UserDataElementName(int tag);

/// The variant type that stands for a TIFF field type in "vType": VT_UI1 for bytes, VT_BSTR for
/// text, VT_I2, VT_I4, VT_R4, VT_R8 for numbers; VT_EMPTY for any other type.
VARTYPE UserDataVarType(int tiffType);

/// The number of characters that `bytes` bytes take in Base64 without padding: the "length".
std::int32_t EncodedUserDataLength(std::size_t bytes);

/// Base64 of RFC 4648, without the trailing '=' characters.
std::string EncodeUserData(ByteSpan bytes);

/// The bytes of a text that EncodeUserData wrote, up to the first character outside the alphabet:
/// the indentation that follows the text, or a '='.
Bytes DecodeUserData(std::string_view text);

} // namespace hx::imagesets
