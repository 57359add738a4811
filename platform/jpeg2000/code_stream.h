#pragma once

#include "platform/files/file.h"

namespace hx::jpeg2000 {

/// Whether a bare code stream, read up to its coding style, applies the component transform
/// (from RGB to luminance and colour differences) by default. False when it says nothing.
bool AppliesComponentTransform(ByteSpan codeStream);

/// The fewest bytes of a code stream that holds its image size and tile grid.
inline constexpr std::size_t kTileGridBytes = 40;

/// Refuses a code stream of `size` bytes, starting with `start`, whose tile grid has more tiles
/// than it could hold. The codec reserves the state of every tile as it reads the main header, so
/// that a few damaged bytes could otherwise ask for gigabytes.
void CheckTileGrid(ByteSpan start, std::uint64_t size);

/// Whether the bytes start as a JP2 file does, rather than as a bare code stream.
bool IsJp2File(ByteSpan bytes);

/// A file of the system that holds `bytes` in memory, for the readers that want a file.
File MemoryFile(ByteSpan bytes);

} // namespace hx::jpeg2000
