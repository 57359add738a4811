#pragma once

namespace hx::cli {

/// Sets the heap up for the commands: it grows in huge pages, since a command touches most of its
/// memory only once, so page faults would otherwise take more of its time than the work does; and
/// small blocks are freed straight into its ordinary lists, since a description of many sets frees
/// millions of small objects, which the lists kept apart for them would sort out again each time a
/// larger block is asked for. The libraries leave the allocator alone, since it belongs to the
/// program.
void SetUpHeap();

} // namespace hx::cli
