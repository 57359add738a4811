/*
 * Keeps the latest 1000 log entries in memory, oldest at index 0, and counts those pushed out by
 * severity and audience. AddEntry appends at the back and, once over capacity, turns the front
 * entry into a count. The getters read by position, so each dropped entry moves the remaining ones
 * down by one index. Clear empties both the entries and the counts.
 */
#include "host/objects/service.h"
#include "host/objects/services.h"
#include "interfaces/host/errors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <optional>

namespace hx::host {
namespace {

/// Every failed call of a library is logged, and a batch may run for days.
constexpr std::size_t kCapacity = 1000;

class ErrorLog final : public Service<IHxErrorLog> {
public:
    HRESULT AddEntry(BSTR text, hxLogSeverity severity, LONG code, hxLogAudience audience) override
    {
        return Guarded(kIdAddEntry, [&] {
            entries_.push_back({std::u16string(View(text)), severity, code, audience});
            // One entry comes in per call, so dropping one is enough: the 1001st entry pushes out
            // the first, and 1000 remain.
            if (entries_.size() <= kCapacity)
                return;
            // A reader of the latest entries learns how many it can no longer read.
            const Entry& oldest = entries_.front();
            // This must come before pop_front, which destroys the entry that oldest refers to. An
            // entry of unknown severity or audience goes uncounted.
            if (const std::optional<std::size_t> kind = KindOf(oldest.severity, oldest.audience))
                ++dropped_[*kind];
            entries_.pop_front();
        });
    }

    HRESULT get_Count(LONG* count) override
    {
        return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(entries_.size()); });
    }

    HRESULT get_Text(LONG index, BSTR* text) override
    {
        return Guarded(kIdText, [&] { Out(text) = AllocBstr(At(index).text); });
    }

    HRESULT get_Severity(LONG index, hxLogSeverity* severity) override
    {
        return Guarded(kIdSeverity, [&] { Out(severity) = At(index).severity; });
    }

    HRESULT get_Code(LONG index, LONG* code) override
    {
        return Guarded(kIdCode, [&] { Out(code) = At(index).code; });
    }

    HRESULT get_Audience(LONG index, hxLogAudience* audience) override
    {
        return Guarded(kIdAudience, [&] { Out(audience) = At(index).audience; });
    }

    HRESULT get_Dropped(hxLogSeverity severity, hxLogAudience audience, LONG* count) override
    {
        return Guarded(kIdDropped, [&] {
            const std::optional<std::size_t> kind = KindOf(severity, audience);
            // An unknown severity or audience yields 0 rather than an error, and a count too large
            // for a LONG is reported as LONG_MAX.
            Out(count) = kind ? LONG(std::min<std::size_t>(dropped_[*kind], LONG_MAX)) : 0;
        });
    }

    HRESULT Clear() override
    {
        entries_.clear();
        dropped_.fill(0);
        return S_OK;
    }

private:
    struct Entry {
        std::u16string text;
        hxLogSeverity severity;
        LONG code;
        hxLogAudience audience;
    };

    // The reference holds until the entry is dropped or the log is cleared; appending to a deque
    // leaves it valid.
    const Entry& At(LONG index) const
    {
        Require(index >= 0 && index < std::ssize(entries_), hxheIndexOutOfRange);
        return entries_[index];
    }

    static constexpr std::size_t kSeverities = 3;
    static constexpr std::size_t kAudiences = 2;

    /// The place of a severity and audience among the counts of dropped entries; none for values
    /// outside their enumerations, which a caller may still log.
    static std::optional<std::size_t> KindOf(hxLogSeverity severity, hxLogAudience audience)
    {
        const auto s = std::size_t(severity - hxlsInformation);
        const auto a = std::size_t(audience - hxlaDeveloper);
        if (severity < hxlsInformation || s >= kSeverities || audience < hxlaDeveloper ||
            a >= kAudiences)
            return std::nullopt;
        // One row per severity, one column per audience: offsets 2 and 1 give 2 * 2 + 1 = 5, the
        // last of the six places.
        return s * kAudiences + a;
    }

    std::deque<Entry> entries_;
    std::array<std::size_t, kSeverities * kAudiences> dropped_{};
};

} // namespace

ComPtr<IHxErrorLog> MakeErrorLog()
{
    return Make<ErrorLog>();
}

} // namespace hx::host
