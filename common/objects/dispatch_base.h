#pragma once

#include "common/errors/support_error_info.h"
#include "common/objects/has_object.h"
#include "platform/typelib/invoke.h"

#include <memory>

namespace hx::typelib {
class TypeView;
}

namespace HXU {

/// What an object tells its plain bases about the dual interface that it presents.
struct DispatchIdentity {
    const hx::DispatchTable& table;
    /// The class whose programmatic identifier is the source of the object's errors: a constant.
    const CLSID& errorClass;
};

/// The body of CHxDispatchImpl. A name or an identifier is looked for in the object's own
/// interface, then among the members that other libraries add to it in the operator type library,
/// and last among the values that scripts have left with the object.
class CHxDispatchBase : public hx::Implements<CHxHasObjectImpl, CHxSupportErrorInfoImpl> {
public:
    explicit CHxDispatchBase(const DispatchIdentity& identity);

protected:
    /// The arguments of IDispatch::Invoke.
    struct Call {
        DISPID id;
        WORD flags;
        DISPPARAMS* arguments;
        VARIANT* result;
        EXCEPINFO* exception;
        UINT* badArgument;
    };

    HRESULT DescribeType(UINT index, ITypeInfo** typeInfo) noexcept;
    HRESULT ResolveNames(std::span<LPOLESTR> names, DISPID* ids) noexcept;
    HRESULT InvokeMember(IDispatch& self, const Call& call) noexcept;

    hxConnectionAnswer MayBeReplacedBy(IUnknown* candidate) override;
    void LogErrorSource(const hx::ErrorDetails& report, HRESULT code) override;

private:
    const hx::typelib::TypeView* OperatorType();
    DISPID UserPropertyId(const hx::api::HostApplication& application, std::u16string name);
    HRESULT InvokeOwnMember(IDispatch& self, Call call) const;
    HRESULT InvokeExtendedProperty(const Call& call);
    HRESULT ReportPropertyFailure(const Call& call, const hx::Error& error);

    static constexpr DISPID kFirstUserId = 200000;

    /// What only calls by name and scripts' own properties need, made for the first of them, since
    /// a file may make a great many objects that are never called so.
    struct ByName {
        const hx::typelib::TypeView* operatorType = nullptr;
        bool operatorLibraryLoaded = false;
        DISPID nextUserId = kFirstUserId;
    };
    ByName& ByNameState();

    const hx::DispatchTable& table_;
    std::unique_ptr<ByName> byName_;
};

/// Adds the host's notifications.
class CHxOperatorBase : public hx::Implements<CHxDispatchBase, IHxObjStandardNotify> {
public:
    using Implements::Implements;

    HRESULT OnObjectEvent(IHxObjMgrItem* item, LONG code, VARIANT data) final;

protected:
    /// An item that the object follows has sent an hxObjectEvent or a code of its own.
    virtual void OnItemEvent(const hx::api::ObjMgrItem& item, LONG code, const VARIANT& data);
};

} // namespace HXU
