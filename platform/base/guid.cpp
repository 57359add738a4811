/*
 * Formats a GUID in upper-case hex; Data4 is split after two bytes, where the last dash belongs.
 */
#include "platform/base/guid.h"

#include <fmt/format.h>

namespace hx {

std::string ToString(const GUID& guid)
{
    return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}-{:02X}}}", guid.Data1, guid.Data2, guid.Data3,
                       fmt::join(guid.Data4, guid.Data4 + 2, ""),
                       fmt::join(guid.Data4 + 2, guid.Data4 + 8, ""));
}

} // namespace hx
