#pragma once

#include "HxAlignLib/alignment/align_engine.h"
#include "platform/base/byte_order.h"

namespace hx::align {

// The alignment save record: the best angle, scale and shift of every frame of the engine's source
// with the frame count, the frame size and the reference frame, in the archive form of
// HxAlignLib/frame/archive/. Whoever keeps it in a file owns the file and sets the source first.

/// Engines without results store the identity for every frame, and hold it afterwards.
hx::Bytes SaveAlignment(AlignEngine& engine);

/// Replaces every frame's candidates by the stored ones, with rank 1, once the whole record has
/// been read and checked. Fails with E_FAIL when the record is not one, is of another frame count
/// or its lists differ in length, and with the reader's end-of-file code when it is cut short. The
/// stored reference frame is read but not applied.
void LoadAlignment(AlignEngine& engine, ByteSpan record);

} // namespace hx::align
