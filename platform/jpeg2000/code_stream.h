#pragma once

#include "platform/files/file.h"

namespace hx::jpeg2000 {

/// Whether a bare code stream, read up to its coding style, applies the component transform
/// (from RGB to luminance and colour differences) by default. False when it says nothing.
bool AppliesComponentTransform(ByteSpan codeStream);

/// Whether the bytes start as a JP2 file does, rather than as a bare code stream.
bool IsJp2File(ByteSpan bytes);

/// A file of the system that holds `bytes` in memory, for the readers that want a file.
File MemoryFile(ByteSpan bytes);

} // namespace hx::jpeg2000
