#pragma once

#include "platform/automation/bstr.h"
#include "platform/com/com_ptr.h"

#include <optional>
#include <string>

struct EXCEPINFO;

/// The rich description of a failure that a method leaves with its thread.
struct IErrorInfo : IUnknown {
    static constexpr IID kIid = hx::Guid("1CF2B120-547D-101B-8E65-08002B2BD119");
    using Base = IUnknown;

    virtual HRESULT GetGUID(GUID* iid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID kIid = hx::Guid("22F03340-547D-101B-8E65-08002B2BD119");
    using Base = IUnknown;

    virtual HRESULT SetGUID(REFGUID iid) = 0;
    virtual HRESULT SetSource(const char16_t* source) = 0;
    virtual HRESULT SetDescription(const char16_t* description) = 0;
    virtual HRESULT SetHelpFile(const char16_t* helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

/// Tells whether failures of an interface come with error information (S_OK) or not (S_FALSE).
struct ISupportErrorInfo : IUnknown {
    static constexpr IID kIid = hx::Guid("DF0B3D60-548F-101B-8E65-08002B2BD119");
    using Base = IUnknown;

    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

/// A new, empty error object, which also answers IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** info) noexcept;
/// Replaces the thread's error information; null clears it.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) noexcept;
/// Takes the thread's error information away; S_FALSE when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) noexcept;

namespace hx {

/// The content of an error object.
struct ErrorDetails {
    GUID iid{};
    std::u16string source{};
    std::u16string description{};
    std::u16string helpFile{};
    DWORD helpContext = 0;
};

ErrorDetails DetailsOf(IErrorInfo& info);
void SetThreadError(ErrorDetails details);
/// Takes the thread's error information away.
std::optional<ErrorDetails> TakeThreadError();

/// For the end of an Invoke whose member failed with `code`: moves the thread's error information
/// into `exception` and gives DISP_E_EXCEPTION. Without `exception` the information stays.
HRESULT ReportException(HRESULT code, EXCEPINFO* exception) noexcept;
/// The caller's side of it: takes the texts out of `exception`, freeing them.
ErrorDetails TakeDetails(EXCEPINFO& exception);

} // namespace hx
