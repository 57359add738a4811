#pragma once

#include "common/virtual_registry/virtual_registry.h"
#include "platform/base/types.h"

#include <array>
#include <optional>
#include <span>

namespace hx::vli {

/// One format of a table: the extensions of its files and the stream class that reads them.
struct VLIFormatRecord {
    std::u16string name;
    /// As declared, up to five, whether or not that many extensions were found.
    LONG extensionCount = 0;
    /// "*.tif" or ".tif"; those not found are empty.
    std::array<std::u16string, 5> extensions;
    std::u16string description;
    std::u16string progId;
    /// Of save formats: every kind of image that it stores. 0 in the open table.
    ULONG compatibility = 0;
};

/// The formats below a table's key, in the order of its subkeys. A save table holds only those
/// whose compatibility has every bit of `mask`. A format that lacks a value is left out.
std::vector<VLIFormatRecord> ReadFormatTable(const HXU::VirtualKey& table, bool saveTable,
                                             ULONG mask);

/// The extensions of a format, joined by ';'.
std::u16string JoinedExtensions(const VLIFormatRecord& format);

/// The first format that lists the extension of the file name, whatever its case. Throws
/// E_INVALIDARG when the search reaches an extension that is empty.
std::optional<std::size_t> FindFormat(std::span<const VLIFormatRecord> formats,
                                      std::u16string_view fileName);

} // namespace hx::vli
