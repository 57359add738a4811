#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace hx::bench {

using Memory = std::unique_ptr<std::uint8_t[], decltype(&std::free)>;

/// For a peer to decode into. A large block has huge pages, as the host's frames have; without
/// them the peer's page faults would hide whatever the stream costs.
Memory FreshMemory(std::size_t bytes);

} // namespace hx::bench
