#pragma once

#include "common/errors/codes.h"
#include "platform/automation/error_info.h"
#include "platform/base/error.h"

namespace HXU {

using hx::Check;
using hx::Out;
using hx::Require;

inline constexpr std::u16string_view kHelpFile = u"Vesl.chm";

/// The edge of an interface: it turns a failure into the code, the text and the help reference
/// that the caller and the host see.
class CHxSupportErrorInfoImpl : public ISupportErrorInfo {
public:
    /// Reports for the interface `iid`; the source is the programmatic identifier of `clsid`. Both
    /// are constants, which every object of a class shares: only where they are is kept.
    CHxSupportErrorInfoImpl(REFIID iid, REFCLSID clsid) : iid_(&iid), clsid_(&clsid) {}
    CHxSupportErrorInfoImpl(IID&&, const CLSID&) = delete;
    CHxSupportErrorInfoImpl(const IID&, CLSID&&) = delete;
    CHxSupportErrorInfoImpl(IID&&, CLSID&&) = delete;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    /// Runs the body of the interface member `member` and reports what it throws. The body returns
    /// nothing, or a result code that is passed on unreported.
    template <class Body>
    HRESULT Guarded(DISPID member, Body&& body) noexcept
    {
        return hx::ToHResult(body, [&] { return ReportCurrentException(member); });
    }

    /// These publish the error information and give the code that the member must return.
    HRESULT ReportError(const hx::Error& error, DISPID member) noexcept;
    HRESULT ReportHResult(HRESULT code, DISPID member) noexcept;
    HRESULT ReportMessageId(HRESULT idOrCode, DISPID member) noexcept;

protected:
    /// Called for each report, before it is published.
    virtual void LogErrorSource(const hx::ErrorDetails& report, HRESULT code);

    const IID& ErrorInterface() const { return *iid_; }
    const CLSID& ErrorClass() const { return *clsid_; }

private:
    HRESULT ReportCurrentException(DISPID member) noexcept;

    const IID* iid_;
    const CLSID* clsid_;
};

} // namespace HXU
