#pragma once

#include "platform/files/file.h"

namespace hx::stream {

/// Throws if the header at `offset` is that of a table, and is unfit for CFITSIO. That allocates
/// and divides by a table's numbers as soon as it moves there, even by those it has failed to read.
void CheckTableHeader(const File& file, std::uint64_t offset);

} // namespace hx::stream
