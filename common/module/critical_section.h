#pragma once

#include <mutex>

namespace ns_ThreadingTools {

/// A lock that the thread which holds it may take again.
using CHxCriticalSection = std::recursive_mutex;
using CHxCriticalSectionLock = std::unique_lock<CHxCriticalSection>;

} // namespace ns_ThreadingTools
