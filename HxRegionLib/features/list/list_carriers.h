#pragma once

// Where the text of a list is kept: in a file, a stream, a storage or an array of bytes.

#include "platform/automation/variant.h"
#include "platform/base/byte_order.h"

namespace hx::region {

/// A file is complete afterwards or as it was, and a stream is written at its position. A missing
/// value is replaced by the bytes. Gives the size that SaveList reports.
LONG StoreListText(VARIANT& destination, ByteSpan text);

/// A stream is read from its start.
Bytes FetchListText(const VARIANT& source);

} // namespace hx::region
