#pragma once

#include "common/objects/operator.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/HxStreamLib/stream_attributes.h"

namespace hx::typelib {
class TypeView;
}

namespace hx::stream {

class DispatchSession;
class CHxStreamAttributes;

/// Gives a dispatcher's collection to all who ask while it lives. The collection keeps the
/// dispatcher alive, so the dispatcher must not do the same for the collection.
class AttributesLink {
public:
    ComPtr<IHxStreamAttributes> Get(IHxStream& dispatcher, DispatchSession& session);
    /// The next caller gets a new collection.
    void Forget() { collection_ = nullptr; }

private:
    friend class CHxStreamAttributes;
    CHxStreamAttributes* collection_ = nullptr;
};

/// The properties of whichever format object the dispatcher has at the time of a call.
class CHxStreamAttributes final : public HXU::CHxOperator<IHxStreamAttributes> {
public:
    CHxStreamAttributes(IHxStream& dispatcher, DispatchSession& session, AttributesLink& link);
    ~CHxStreamAttributes() override;

    HRESULT get_Item(VARIANT key, VARIANT* value) override;
    HRESULT put_Item(VARIANT key, VARIANT value) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_ItemName(LONG key, BSTR* name) override;

private:
    /// The format object, or the dispatcher while it has none.
    ComPtr<IDispatch> Target() const;
    /// The interface of the format object; null while there can be none.
    const typelib::TypeView* FormatType() const;

    ComPtr<IHxStream> dispatcher_;
    DispatchSession& session_;
    AttributesLink& link_;
};

} // namespace hx::stream
