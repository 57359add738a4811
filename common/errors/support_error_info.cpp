/*
 * Turns a failure into a result code for the caller and error information for the thread. The
 * other report methods end in ReportError, which has Describe fill in the report, lets the host
 * record it, calls the logging hook and publishes it. These stages are shielded one by one, so
 * that a failure in one does not stop the next.
 */
#include "common/errors/support_error_info.h"

#include "common/errors/messages.h"
#include "common/host_access/application.h"
#include "common/module/module.h"
#include "platform/base/scope.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

namespace HXU {
namespace {

// The host's own objects report through this class too, and a report calls the host.
thread_local bool reporting = false;

// The first text that is not empty wins. The host's last error is used only when its code is the
// same, since it may stem from another failure.
std::u16string ForeignText(const hx::Error& error, const hx::api::HostApplication& host,
                           const std::optional<hx::ErrorDetails>& threadError)
{
    if (!error.Detail().empty())
        return hx::FromUtf8(error.Detail());
    if (threadError && !threadError->description.empty())
        return threadError->description;
    if (const std::string_view text = hx::SystemMessage(error.Code()); !text.empty())
        return hx::FromUtf8(text);
    return host && host.LastErrorCode() == error.Code() ? host.LastErrorText() : u"";
}

/// The message of the code, and under it what the raising code had to add.
std::u16string OwnText(const hx::Error& error, std::u16string_view library)
{
    // The code is converted before its identifier is taken: E_OUTOFMEMORY, 0x8007000E, then looks
    // up 0xFF81 rather than 0x000E.
    std::u16string text = GetErrorText(MessageIdOf(ReportedCode(error.Code())), library);
    if (!text.empty() && !error.Detail().empty())
        text += u'\n';
    return text + hx::FromUtf8(error.Detail());
}

/// Fills in the report as far as it gets; a failure on the way becomes the code.
HRESULT Describe(const hx::Error& error, REFCLSID source, const hx::api::HostApplication& host,
                 hx::ErrorDetails& report)
{
    return hx::ToHResult([&] {
        // Taken before the calls below, which could replace the thread's error information.
        const std::optional<hx::ErrorDetails> threadError = hx::TakeThreadError();
        report.source = hx::ProgIdOf(source);
        // "Lib.Class" gives "Lib"; without a dot, find returns npos and the whole name is kept.
        const std::u16string library = report.source.substr(0, report.source.find(u'.'));
        report.helpContext = GetHelpContextId(report.helpContext, library);
        report.description = IsOwnCode(error.Code()) ? OwnText(error, library)
                                                     : ForeignText(error, host, threadError);
        return ReportedCode(error.Code());
    });
}

} // namespace

HRESULT CHxSupportErrorInfoImpl::InterfaceSupportsErrorInfo(REFIID iid)
{
    return iid == *iid_ ? S_OK : S_FALSE;
}

HRESULT CHxSupportErrorInfoImpl::ReportError(const hx::Error& error, DISPID member) noexcept
{
    // A failure reported while this thread is already reporting yields its code alone. Otherwise a
    // report that calls the host could start another without end.
    if (reporting)
        return ReportedCode(error.Code());
    const hx::ScopedValue busy(reporting, true);

    const hx::api::HostApplication host = FindHostApplication();
    hx::ErrorDetails report{.iid = *iid_, .helpContext = static_cast<DWORD>(member)};
    const HRESULT code = Describe(error, *clsid_, host, report);

    // Whatever else fails from here on, the caller still gets the code.
    hx::ToHResult([&] {
        // Also reached when Describe stopped early; a code of 0x84000005 then reads "Error
        // 0x84000005".
        if (report.description.empty())
            report.description = hx::FromUtf8(fmt::format("Error 0x{:x}", ULONG(code)));
        if (report.helpContext != 0)
            report.helpFile = kHelpFile;
        if (host)
            host.RecordError(code, report.description);
    });
    // The hook has to run before the next step, which moves the report away.
    hx::ToHResult([&] { LogErrorSource(report, code); });
    hx::ToHResult([&] { hx::SetThreadError(std::move(report)); });
    return code;
}

HRESULT CHxSupportErrorInfoImpl::ReportHResult(HRESULT code, DISPID member) noexcept
{
    // The wrapper also covers the making of the hx::Error, as an exception that left this noexcept
    // function would end the process.
    return hx::ToHResult([&] { return ReportError(hx::Error(code), member); });
}

HRESULT CHxSupportErrorInfoImpl::ReportMessageId(HRESULT idOrCode, DISPID member) noexcept
{
    // A bare identifier gets this module's facility: 5 with Facility::Files becomes 0x8C400005.
    return ReportHResult(CodeOfMessage(idOrCode, ThisModule().MessageFacility()), member);
}

void CHxSupportErrorInfoImpl::LogErrorSource(const hx::ErrorDetails&, HRESULT) {}

HRESULT CHxSupportErrorInfoImpl::ReportCurrentException(DISPID member) noexcept
{
    try {
        // Rethrows the exception being handled, so this may be called only from within a handler;
        // with none in flight, the process terminates.
        throw;
    } catch (const hx::Error& error) {
        return ReportError(error, member);
    } catch (...) {
        return ReportHResult(hx::CurrentExceptionCode(), member);
    }
}

} // namespace HXU
