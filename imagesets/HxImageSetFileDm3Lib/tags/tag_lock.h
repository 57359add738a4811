#pragma once

#include "common/module/critical_section.h"

#include <pthread.h>

#include <atomic>

namespace hx::dm {

/// The one lock of every tag tree in the process: every group operation and stream read holds it,
/// and takes it again for nested groups.
ns_ThreadingTools::CHxCriticalSection& TagLock();

/// Holds the tag lock for a scope. Only the outermost guard of a thread takes the lock: the
/// guards of the group operations within a stream read or a lookup, dozens for each entry of a
/// file, find their thread holding it already and cost no more than that look.
class TagLockGuard {
public:
    explicit TagLockGuard(ns_ThreadingTools::CHxCriticalSection& lock)
    {
        // Only the thread that holds the lock ever finds its own name here.
        const pthread_t self = pthread_self();
        if (pthread_equal(holder_.load(std::memory_order_relaxed), self) != 0)
            return;
        lock.lock();
        holder_.store(self, std::memory_order_relaxed);
        taken_ = &lock;
    }
    ~TagLockGuard()
    {
        if (taken_ == nullptr)
            return;
        holder_.store(pthread_t{}, std::memory_order_relaxed);
        taken_->unlock();
    }
    TagLockGuard(const TagLockGuard&) = delete;
    TagLockGuard& operator=(const TagLockGuard&) = delete;

private:
    /// The thread that holds the tag lock through a guard, or none.
    static std::atomic<pthread_t> holder_;
    ns_ThreadingTools::CHxCriticalSection* taken_ = nullptr;
};

} // namespace hx::dm
