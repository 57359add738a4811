#pragma once

#include <cstdint>
#include <span>

namespace hx::stream {

/// Whether a tile of PLIO line-list codes holds all the words that its header claims. CFITSIO
/// reads as many as the header says, however few the tile holds.
bool LineListFits(std::span<const std::int16_t> list);

} // namespace hx::stream
