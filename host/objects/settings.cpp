/*
 * Keeps values by text key in memory for the lifetime of the object, with keys that differ only in
 * letter case naming the same value.
 */
#include "host/objects/service.h"
#include "host/objects/services.h"
#include "platform/text/strings.h"

#include <map>

namespace hx::host {
namespace {

class Settings final : public Service<IHxSettings> {
public:
    HRESULT GetValue(BSTR key, VARIANT defaultValue, VARIANT* value) override
    {
        return Guarded(kIdGetValue, [&] {
            const auto found = values_.find(View(key));
            const VARIANT& answer = found == values_.end() ? defaultValue : found->second.Get();
            // A missing answer, stored or passed as the default, goes out as a default-constructed
            // Variant. Reading an unknown key stores nothing, so the next call may bring another
            // default.
            Out(value) = IsMissing(answer) ? Variant() : Variant::ValueOf(answer);
        });
    }

    HRESULT SetValue(BSTR key, VARIANT value) override
    {
        return Guarded(kIdSetValue, [&] {
            values_.insert_or_assign(std::u16string(View(key)), Variant::ValueOf(value));
        });
    }

private:
    std::map<std::u16string, Variant, LessNoCase> values_;
};

} // namespace

ComPtr<IHxSettings> MakeSettings()
{
    return Make<Settings>();
}

} // namespace hx::host
