#pragma once

#include "HxStreamLib/core/write_source.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream::workspace {

/// Fills the root of a compound file. The frames are stored whole, whatever area is selected.
/// `currentFrame` follows the frame in hand, so that those who hear of it can give it tags.
void WriteWorkspace(const Storage& root, WriteSource& source, LONG compression, LONG& currentFrame);

} // namespace hx::stream::workspace
