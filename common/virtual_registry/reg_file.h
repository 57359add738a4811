#pragma once

#include "common/virtual_registry/overlay.h"

namespace HXU {

/// Adds the keys and values of an overlay file, which is 8-bit text or UTF-16 with its mark.
///
/// The syntax is that of a registry export, with the differences that existing files rely on: the
/// first line is never looked at, only `\"` is an escape, `hex(b)` is big-endian, and of a UTF-16
/// character only the low byte counts. Nothing is an error: a line that makes no sense is ignored,
/// and a section of an unknown hive ends the file.
void ParseRegFile(hx::ByteSpan file, RegistryOverlay& overlay);

} // namespace HXU
