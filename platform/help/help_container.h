#pragma once

// The outer structure of a compiled help (.chm) file: two headers, a directory in chunks of one
// size, and the content. Compressed streams lie inside one stream of that content.

#include "platform/base/byte_order.h"

#include <string>
#include <vector>

namespace hx {

struct HelpEntry {
    /// UTF-8; a stream's name starts with "/".
    std::string name;
    /// Section 0 is the uncompressed content.
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class HelpContainer {
public:
    /// Throws STG_E_INVALIDHEADER for what is no help file, STG_E_DOCFILECORRUPT for a damaged one.
    explicit HelpContainer(ByteSpan file);

    /// Names match without regard to case. Null when there is no such entry.
    const HelpEntry* Find(std::string_view name) const;

    /// The bytes of an entry of section 0.
    ByteSpan Uncompressed(const HelpEntry& entry) const;

    /// Appends the bytes to the uncompressed content, and points the entry at them or adds it.
    /// What it held before stays behind unused, so nothing has to be compressed again.
    void Store(std::string_view name, ByteSpan bytes);

    Bytes Serialize() const;

private:
    /// The two headers as they were read; only what Serialize changes in them is interpreted.
    Bytes fileHeader_;
    Bytes directoryHeader_;
    /// Sorted by name.
    std::vector<HelpEntry> entries_;
    Bytes content_;
};

} // namespace hx
