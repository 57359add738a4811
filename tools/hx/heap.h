#pragma once

namespace hx::cli {

/// Has the heap grow in huge pages. A command touches most of its memory only once, so page faults
/// would otherwise take more of its time than the work does. The libraries leave the allocator
/// alone, since it belongs to the program.
void UseHugePagesForHeap();

} // namespace hx::cli
