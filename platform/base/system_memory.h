#pragma once

#include <cstdint>

namespace hx {

/// The physical memory of the machine, in bytes.
std::uint64_t PhysicalMemoryBytes();

} // namespace hx
