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

/// A library whose types are named but not yet read: each has its kind, name and GUID, and the
/// rest of it waits in the bytes at its offset.
struct LibraryOutline {
    Library library;
    std::vector<std::size_t> typeOffsets;
};

/// Checks the bytes as Parse does, and throws as it does, at a fraction of its cost.
LibraryOutline ParseOutline(ByteSpan bytes);

/// Reads the rest of the type whose outline lies at `offset` of the same bytes.
void ParseTypeBody(ByteSpan bytes, std::size_t offset, Type& type);

} // namespace hx::typelib
