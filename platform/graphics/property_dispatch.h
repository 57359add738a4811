/*
 * Implements IDispatch for objects with plain properties. A derived class supplies a table of
 * names and identifiers and a Get, and may override Put. GetIDsOfNames searches the table, while
 * Invoke passes the identifier straight to Get or Put without consulting it.
 */
#pragma once

#include "platform/automation/dispatch.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <span>

namespace hx {

struct DispatchProperty {
    std::u16string_view name;
    DISPID id;
};

/// Late binding for the platform's own objects, which lie below the interface compiler's output
/// and have nothing but plain properties.
template <class Interface>
class PropertyDispatch : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        return ToHResult([&] { Out(count) = 0; });
    }

    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (count == 0 || !names || !names[0] || !ids)
            return E_INVALIDARG;
        // Names after the first would be those of arguments, which a property lacks. They stay
        // unknown, and the call then fails even if the first name was found.
        std::fill_n(ids, count, DISPID_UNKNOWN);
        for (const DispatchProperty& property : Properties()) {
            if (EqualsNoCase(property.name, names[0]))
                ids[0] = property.id;
        }
        return count == 1 && ids[0] != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                   EXCEPINFO*, UINT*) override
    {
        return ToHResult([&] {
            // When both flags are set, the call counts as a put.
            const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
            Require(put || (flags & DISPATCH_PROPERTYGET) != 0, DISP_E_MEMBERNOTFOUND);
            // A put carries just the new value, a get nothing; even a get needs a DISPPARAMS.
            Require(arguments && arguments->cArgs == (put ? 1 : 0), DISP_E_BADPARAMCOUNT);
            if (put)
                Put(id, arguments->rgvarg[0]);
            else if (Variant value = Get(id); result)
                *result = std::move(value);
        });
    }

protected:
    ~PropertyDispatch() = default;

    virtual std::span<const DispatchProperty> Properties() const = 0;

    /// Both throw DISP_E_MEMBERNOTFOUND for an identifier that they do not serve.
    virtual Variant Get(DISPID id) const = 0;
    // A class that does not override this has read-only properties.
    virtual void Put(DISPID, const VARIANT&) { Throw(DISP_E_MEMBERNOTFOUND); }
};

} // namespace hx
