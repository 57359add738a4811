#include "host/objects/service.h"
#include "host/objects/services.h"
#include "interfaces/host/errors.h"

#include <deque>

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
            if (entries_.size() > kCapacity)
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

    HRESULT Clear() override
    {
        entries_.clear();
        return S_OK;
    }

private:
    struct Entry {
        std::u16string text;
        hxLogSeverity severity;
        LONG code;
        hxLogAudience audience;
    };

    const Entry& At(LONG index) const
    {
        Require(index >= 0 && index < std::ssize(entries_), hxheIndexOutOfRange);
        return entries_[index];
    }

    std::deque<Entry> entries_;
};

} // namespace

ComPtr<IHxErrorLog> MakeErrorLog()
{
    return Make<ErrorLog>();
}

} // namespace hx::host
