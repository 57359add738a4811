#pragma once

// How OpenFile refuses the modes that a format lacks.

#include "HxStreamLib/core/messages.h"
#include "interfaces/HxStreamLib/stream_types.types.h"
#include "platform/base/error.h"

namespace hx::stream {

inline void RefuseWriting(hxfmFileMode mode)
{
    Require(mode == hxSTREAM_READ || mode == hxSTREAM_READ_PROPERTIES,
            mode == hxSTREAM_WRITE ? kInvalidDestination : kInvalidSource,
            "Files of this format can only be read.");
}

inline void RefuseAllButProperties(hxfmFileMode mode)
{
    Require(mode == hxSTREAM_READ_PROPERTIES, kNotSupported,
            "Of files of this format only the properties can be read.");
}

} // namespace hx::stream
