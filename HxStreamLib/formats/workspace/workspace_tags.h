#pragma once

#include "platform/automation/variant.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream::workspace {

/// A value that a workspace keeps under a key for one frame: a text, or an array of numbers.
/// Any other value, and a stored one that is damaged, is kInvalidTag.
class Tag {
public:
    Tag(Storage root, LONG frame, LONG key);

    /// Empty if there is none.
    Variant Read() const;
    /// A single number is stored as an array of one.
    void Write(const VARIANT& value) const;
    void Remove() const;

private:
    void Store(VARTYPE type, std::size_t count, ByteSpan data) const;

    Storage root_;
    std::u16string headerName_;
    std::u16string dataName_;
};

} // namespace hx::stream::workspace
