#pragma once

#include "common/module/critical_section.h"

namespace hx::dm {

/// The one lock of every tag tree in the process: every group operation and stream read holds it,
/// and takes it again for nested groups.
ns_ThreadingTools::CHxCriticalSection& TagLock();

using TagLockGuard = std::lock_guard<ns_ThreadingTools::CHxCriticalSection>;

} // namespace hx::dm
