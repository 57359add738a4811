#pragma once

// The versions of the tag stream: 1 in DM2.5 records, 2 to 4 in DM files.

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <cstdint>

namespace hx::dm {

[[noreturn]] inline void RaiseUnknownVersion()
{
    RaiseFailureText("Unknown tag version.");
}

inline void CheckVersion(std::uint32_t version)
{
    if (version < 1 || version > 4)
        RaiseUnknownVersion();
}

} // namespace hx::dm
