#pragma once

#include "platform/base/byte_order.h"

#include <string>
#include <string_view>

namespace hx {

/// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

/// Each byte that is no part of a well-formed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

bool IsValidUtf8(std::string_view text);

/// Characters that the code page lacks become '?'. Never use this for a path.
std::string ToWindows1252(std::u16string_view text);

/// Every byte has a character, so ToWindows1252 restores any input.
std::u16string FromWindows1252(std::string_view text);

/// The code units, low byte first, without byte-order mark or terminator.
Bytes ToUtf16Le(std::u16string_view text);

/// Takes every whole code unit, zeros included; an odd last byte is dropped.
std::u16string FromUtf16Le(ByteSpan bytes);
std::u16string FromUtf16Be(ByteSpan bytes);

enum class TextEncoding { Windows1252, Utf8WithMark, Utf16LeWithMark, Utf16BeWithMark };

/// The encoding that a text file announces by its byte-order mark; Windows-1252 without one.
TextEncoding DetectEncoding(ByteSpan file);

/// The text of a whole file in its detected encoding, without the mark.
std::u16string DecodeTextFile(ByteSpan file);

Bytes EncodeTextFile(std::u16string_view text, TextEncoding encoding);

} // namespace hx
