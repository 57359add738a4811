/*
 * Keeps a table of log record kinds, each with a writer and a reader, reached by a 16-bit id that
 * is its index plus one. The constructor registers the text kind, so that kind holds the first id.
 * Registering and unregistering take both locks, kindsLock_ before recordLock_; new code that
 * needs both must keep that order or risk a deadlock.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/log_kinds.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace hx::dm {
namespace {

constexpr std::size_t kRecordBufferSize = 65792;
constexpr std::size_t kTextRecordRoom = 260;

/// A text record: its 32-bit length, then the text formatted from a format and its arguments.
std::uint64_t WriteTextRecord(std::span<const std::uint64_t> arguments,
                              std::span<std::uint8_t> destination)
{
    if (arguments.size() != 2 || destination.size() < kTextRecordRoom)
        return 0;
    const auto* format = reinterpret_cast<const char*>(arguments[0]);
    auto* list = reinterpret_cast<va_list*>(arguments[1]);
    char* text = reinterpret_cast<char*>(destination.data() + 4);
    // Formatting consumes a va_list, so it works on a copy and leaves the caller's list as it was.
    va_list copy;
    va_copy(copy, *list);
    const int written = std::vsnprintf(text, destination.size() - 4, format, copy);
    va_end(copy);
    if (written < 0)
        return 0;
    // vsnprintf gives the full length even when it cut the text. With 260 bytes of room and a
    // 300-character text, 255 characters and a NUL are stored, the length is 255 and the result
    // 259.
    const auto length = static_cast<std::uint32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(written), destination.size() - 5));
    std::memcpy(destination.data(), &length, sizeof length);
    return length + 4;
}

std::uint64_t ReadTextRecord(std::span<const std::uint8_t> record, std::span<char> destination)
{
    std::uint32_t length = 0;
    if (record.size() < sizeof length)
        return 0;
    std::memcpy(&length, record.data(), sizeof length);
    // The smallest bound wins, so a stored length larger than the record cannot read past it; no
    // NUL is added.
    const std::size_t count =
        std::min({static_cast<std::size_t>(length), record.size() - 4, destination.size()});
    std::memcpy(destination.data(), record.data() + 4, count);
    return count;
}

} // namespace

LogKindRegistry::LogKindRegistry() : records_(kRecordBufferSize)
{
    kinds_.reserve(16);
    defaultKind_ = RegisterLogKind(0, WriteTextRecord, ReadTextRecord);
}

std::uint16_t LogKindRegistry::RegisterLogKind(std::uint64_t userValue, LogRecordWriter writer,
                                               LogRecordReader reader)
{
    std::lock_guard kinds(kindsLock_);
    std::lock_guard records(recordLock_);
    // Entries before the first free one are all in use.
    auto free = std::find_if(kinds_.begin() + static_cast<std::ptrdiff_t>(firstFree_), kinds_.end(),
                             [](const LogKind& kind) { return !kind.InUse(); });
    if (free == kinds_.end()) {
        HX_DM_ASSERT_AT("HighResolutionLogger", 60, kinds_.size() < kMostKinds,
                        "fLogKinds.size() < (LogKinds::size_type) ( "
                        "std::numeric_limits<uint16>::max() - 2 )");
        kinds_.push_back({});
        free = kinds_.end() - 1;
    }
    *free = {userValue, writer, reader};
    firstFree_ = static_cast<std::size_t>(free - kinds_.begin()) + 1;
    return static_cast<std::uint16_t>(free - kinds_.begin() + 1);
}

void LogKindRegistry::UnregisterLogKind(std::uint16_t id)
{
    std::lock_guard kinds(kindsLock_);
    std::lock_guard records(recordLock_);
    if (id >= 1 && id <= kinds_.size()) {
        kinds_[id - 1] = {};
        // With ids 1 to 3 in use and firstFree_ at 3, freeing id 2 lowers it to 1, and the next
        // registration gets id 2 again.
        firstFree_ = std::min<std::size_t>(firstFree_, id - 1);
    }
}

std::size_t LogKindRegistry::KindCount() const
{
    std::lock_guard kinds(kindsLock_);
    // Freed entries are counted too, since freeing does not shrink the table.
    return kinds_.size();
}

} // namespace hx::dm
