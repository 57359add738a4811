#include "platform/automation/error_info.h"

#include "platform/automation/dispatch.h"
#include "platform/com/object.h"

using namespace hx;

namespace {

class ErrorObject final : public Implements<IErrorInfo, ICreateErrorInfo> {
public:
    explicit ErrorObject(ErrorDetails details = {}) : details_(std::move(details)) {}

    HRESULT GetGUID(GUID* iid) override
    {
        return ToHResult([&] { Out(iid) = details_.iid; });
    }

    HRESULT GetSource(BSTR* source) override { return Get(details_.source, source); }
    HRESULT GetDescription(BSTR* text) override { return Get(details_.description, text); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Get(details_.helpFile, helpFile); }

    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        return ToHResult([&] { Out(helpContext) = details_.helpContext; });
    }

    HRESULT SetGUID(REFGUID iid) override
    {
        details_.iid = iid;
        return S_OK;
    }

    HRESULT SetSource(const char16_t* source) override { return Set(details_.source, source); }
    HRESULT SetDescription(const char16_t* text) override
    {
        return Set(details_.description, text);
    }
    HRESULT SetHelpFile(const char16_t* name) override { return Set(details_.helpFile, name); }

    HRESULT SetHelpContext(DWORD helpContext) override
    {
        details_.helpContext = helpContext;
        return S_OK;
    }

private:
    static HRESULT Get(const std::u16string& field, BSTR* result)
    {
        return ToHResult([&] {
            BSTR& text = Out(result);
            text = field.empty() ? nullptr : AllocBstr(field);
        });
    }

    static HRESULT Set(std::u16string& field, const char16_t* text)
    {
        return ToHResult([&] { field = text ? text : u""; });
    }

    ErrorDetails details_;
};

thread_local ComPtr<IErrorInfo> threadError;

std::u16string TextOf(IErrorInfo& info, HRESULT (IErrorInfo::*getter)(BSTR*))
{
    Bstr text;
    (info.*getter)(text.Put());
    return text.String();
}

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) noexcept
{
    return ToHResult([&] { Make<ErrorObject>().CopyTo(info); });
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) noexcept
{
    threadError = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) noexcept
{
    if (!info)
        return E_POINTER;
    *info = threadError.Detach();
    return *info ? S_OK : S_FALSE;
}

namespace hx {

ErrorDetails DetailsOf(IErrorInfo& info)
{
    ErrorDetails details{.source = TextOf(info, &IErrorInfo::GetSource),
                         .description = TextOf(info, &IErrorInfo::GetDescription),
                         .helpFile = TextOf(info, &IErrorInfo::GetHelpFile)};
    info.GetGUID(&details.iid);
    info.GetHelpContext(&details.helpContext);
    return details;
}

void SetThreadError(ErrorDetails details)
{
    threadError = Make<ErrorObject>(std::move(details));
}

std::optional<ErrorDetails> TakeThreadError()
{
    const ComPtr<IErrorInfo> info = std::move(threadError);
    return info ? std::optional(DetailsOf(*info)) : std::nullopt;
}

HRESULT ReportException(HRESULT code, EXCEPINFO* exception) noexcept
{
    if (!exception)
        return DISP_E_EXCEPTION;
    *exception = {};
    exception->scode = code;
    if (const ComPtr<IErrorInfo> info = std::move(threadError)) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        info->GetHelpFile(&exception->bstrHelpFile);
        info->GetHelpContext(&exception->dwHelpContext);
    }
    return DISP_E_EXCEPTION;
}

ErrorDetails TakeDetails(EXCEPINFO& exception)
{
    if (const auto fillIn = std::exchange(exception.pfnDeferredFillIn, nullptr))
        fillIn(&exception);
    const auto take = [](BSTR& text) { return Bstr::Attach(std::exchange(text, nullptr)); };
    const Bstr source = take(exception.bstrSource);
    const Bstr description = take(exception.bstrDescription);
    const Bstr helpFile = take(exception.bstrHelpFile);
    return {.source = source.String(),
            .description = description.String(),
            .helpFile = helpFile.String(),
            .helpContext = exception.dwHelpContext};
}

} // namespace hx
