#pragma once

// The bytes of a .tlb file. The format is our own: a signature and a version, then the members of
// the model in order, little-endian, with a 32-bit count before every text and list.

#include "platform/base/byte_order.h"
#include "platform/typelib/model.h"

namespace hx::typelib {

Bytes Serialize(const Library& library);

/// Throws TYPE_E_CANTLOADLIBRARY for what is no type library, TYPE_E_UNSUPFORMAT for another
/// version of the format, and TYPE_E_INVDATAREAD for a damaged one.
Library Parse(ByteSpan bytes);

} // namespace hx::typelib
