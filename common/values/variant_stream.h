#pragma once

#include "platform/automation/variant.h"
#include "platform/base/byte_order.h"

#include <optional>

namespace HXU {

/// The byte form of a value, as stored in feature lists and command data: a magic number, a
/// version, and a record that nests for arrays of VARIANTs.
class CHxVariantStream {
public:
    CHxVariantStream() = delete;

    /// Nothing for a value that is or holds an object, a record or a null array.
    static std::optional<hx::Bytes> Save(const VARIANT& value);

    /// Reads both versions, from 32-bit and 64-bit writers, and ignores bytes after the record.
    /// Throws E_POINTER when the block is too short and E_INVALIDARG when it is malformed.
    static hx::Variant Load(hx::ByteSpan block);
};

} // namespace HXU
