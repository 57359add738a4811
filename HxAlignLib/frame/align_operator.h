#pragma once

#include "HxAlignLib/frame/operator_context.h"
#include "common/objects/image_operator.h"
#include "platform/automation/variant.h"

namespace hx::align {

/// The base of the library's operators: an image operator whose context reaches the host engine
/// of the tree that the operator is connected to.
///
///     class CHxThing final : public HXU::CHxOperator<IHxThing, align::CHxAlignOperator> {
///
/// The context is a member of the base, so it is built before the engines of the derived class
/// that hold it, and outlives them.
class CHxAlignOperator : public CHxImageOperator {
public:
    using CHxImageOperator::CHxImageOperator;

protected:
    /// Gives a property's value to its out-pointer; E_INVALIDARG where there is none.
    template <class T>
    static HRESULT Get(T setting, T* value)
    {
        if (!value)
            return E_INVALIDARG;
        *value = setting;
        return S_OK;
    }

    static HRESULT Get(bool setting, VARIANT_BOOL* value)
    {
        return Get(setting ? VARIANT_TRUE : VARIANT_FALSE, value);
    }

    /// The image that the object belongs to, or missing.
    Variant OwnImage() const;

    /// Gives the context the host engine of a call that comes before any connection.
    void ConnectEngine();

    void ConnectTo(const api::ObjMgrItem& item) override;

    OperatorContext context_;
};

} // namespace hx::align
