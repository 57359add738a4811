#pragma once

// The registry of record kinds of the high-resolution logger, which the imaging manager keeps.

#include "common/module/critical_section.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hx::dm {

/// Writes a record from its arguments; gives the bytes written, or 0.
using LogRecordWriter = std::uint64_t (*)(std::span<const std::uint64_t> arguments,
                                          std::span<std::uint8_t> destination);
/// Copies a stored record out; gives the bytes copied.
using LogRecordReader = std::uint64_t (*)(std::span<const std::uint8_t> record,
                                          std::span<char> destination);

class LogKindRegistry {
public:
    /// The most kinds there can be.
    static constexpr std::size_t kMostKinds = 65533;

    LogKindRegistry();

    /// Gives the kind's id, from 1; an entry freed before is used again.
    std::uint16_t RegisterLogKind(std::uint64_t userValue, LogRecordWriter writer,
                                  LogRecordReader reader);
    /// Frees an id for reuse.
    void UnregisterLogKind(std::uint16_t id);
    std::uint16_t DefaultKind() const { return defaultKind_; }
    std::size_t KindCount() const;

private:
    struct LogKind {
        std::uint64_t userValue = 0;
        LogRecordWriter writer = nullptr;
        LogRecordReader reader = nullptr;

        bool InUse() const { return writer != nullptr && reader != nullptr; }
    };

    ns_ThreadingTools::CHxCriticalSection recordLock_;
    std::vector<std::uint8_t> records_;
    mutable ns_ThreadingTools::CHxCriticalSection kindsLock_;
    std::vector<LogKind> kinds_;
    std::size_t firstFree_ = 0;
    std::uint16_t defaultKind_ = 0;
};

} // namespace hx::dm
