#pragma once

// The system's own result codes carry the identifier of their message in the low word. They are
// raised in one form and reach the caller in another: see ReportedCode.

#include "platform/base/error.h"

namespace HXU {

/// Bits that tell which family of libraries raised a code.
enum class Facility : ULONG {
    General = 0,
    Frame = 0x200000,
    Files = 0x400000,
};

constexpr HRESULT OwnCode(WORD messageId, Facility facility = Facility::General)
{
    return static_cast<HRESULT>(0x8C000000 | static_cast<ULONG>(facility) | messageId);
}

/// The form in which the system raises and reports E_OUTOFMEMORY.
inline constexpr HRESULT kOutOfMemory = 0x8C80FF81;

constexpr WORD MessageIdOf(HRESULT code)
{
    return static_cast<WORD>(code);
}

/// Whether a value is a message identifier alone, as it is or widened with its sign.
constexpr bool IsBareMessageId(HRESULT code)
{
    return code >> 16 == 0 || code >> 16 == -1;
}

constexpr bool HasOwnFacility(HRESULT code)
{
    return (code & 0x1C0F0000) == 0x0C000000;
}

/// Whether the code's text is found in a string table of the system.
constexpr bool IsOwnCode(HRESULT code)
{
    return code == E_OUTOFMEMORY || HasOwnFacility(code) || IsBareMessageId(code);
}

/// What the caller of an interface method gets for a code raised inside it. A rewritten code is
/// foreign to the next library that it passes through, which therefore keeps its text.
constexpr HRESULT ReportedCode(HRESULT raised)
{
    constexpr ULONG kReported = 0x84000000;
    constexpr ULONG kFacilityMask = 0x03F00000;
    constexpr WORD kUserCancelled = 0xFF80;
    constexpr ULONG kSilent = 0x100000;

    if (!IsOwnCode(raised))
        return raised;
    if (raised == E_OUTOFMEMORY)
        raised = kOutOfMemory;
    const WORD id = MessageIdOf(raised);
    const ULONG facility = HasOwnFacility(raised) ? raised & kFacilityMask : 0;
    return static_cast<HRESULT>(kReported | facility | (id == kUserCancelled ? kSilent : 0) | id);
}

/// Makes an own code of a message identifier; zero and whole codes stay as they are.
constexpr HRESULT CodeOfMessage(HRESULT idOrCode, Facility facility)
{
    const bool bare = idOrCode != 0 && IsBareMessageId(idOrCode);
    return bare ? OwnCode(MessageIdOf(idOrCode), facility) : idOrCode;
}

[[noreturn]] inline void ThrowHxError(HRESULT idOrCode, Facility facility = Facility::General)
{
    hx::Throw(CodeOfMessage(idOrCode, facility));
}

} // namespace HXU
