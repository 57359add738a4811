#pragma once

#include <filesystem>
#include <string>

namespace HXU {
class CHxProgressMeter;
}

namespace hx::stream {

/// The MD5 digest of a file, as eight groups of four hexadecimal digits.
std::u16string ComputeFileSignature(const std::filesystem::path& path,
                                    HXU::CHxProgressMeter& meter);

} // namespace hx::stream
