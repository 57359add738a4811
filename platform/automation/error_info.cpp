#include "platform/automation/error_info.h"

#include "platform/automation/dispatch.h"
#include "platform/com/object.h"

#include <atomic>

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

/// How many threads hold error information. Every guarded call first clears its thread's, and
/// while no thread holds any that needs no look at the thread's own, which from a shared library
/// costs a call into the loader. A thread that holds some has counted itself, so it never reads 0.
std::atomic<std::size_t> threadsWithError{0};

struct ThreadError {
    ComPtr<IErrorInfo> info;

    ~ThreadError()
    {
        if (info)
            threadsWithError.fetch_sub(1, std::memory_order_relaxed);
    }
};

thread_local ThreadError threadError;

/// Gives the thread `info` (null for none) and returns what it held.
ComPtr<IErrorInfo> ExchangeThreadError(ComPtr<IErrorInfo> info)
{
    if (!info && threadsWithError.load(std::memory_order_relaxed) == 0)
        return nullptr;
    ComPtr<IErrorInfo>& held = threadError.info;
    if (info && !held)
        threadsWithError.fetch_add(1, std::memory_order_relaxed);
    else if (!info && held)
        threadsWithError.fetch_sub(1, std::memory_order_relaxed);
    std::swap(held, info);
    return info;
}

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
    if (info || threadsWithError.load(std::memory_order_relaxed) != 0)
        ExchangeThreadError(ComPtr(info));
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) noexcept
{
    if (!info)
        return E_POINTER;
    *info = ExchangeThreadError(nullptr).Detach();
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
    ExchangeThreadError(Make<ErrorObject>(std::move(details)));
}

std::optional<ErrorDetails> TakeThreadError()
{
    const ComPtr<IErrorInfo> info = ExchangeThreadError(nullptr);
    return info ? std::optional(DetailsOf(*info)) : std::nullopt;
}

HRESULT ReportException(HRESULT code, EXCEPINFO* exception) noexcept
{
    if (!exception)
        return DISP_E_EXCEPTION;
    *exception = {};
    exception->scode = code;
    if (const ComPtr<IErrorInfo> info = ExchangeThreadError(nullptr)) {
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
