#pragma once

#include "HxStreamLib/dispatch/format_object.h"

#include <vector>

namespace hx::stream {

/// The dispatcher's format object, and those before it that callers may still point into.
///
/// A caller's reference to an aggregated object is counted by the dispatcher, so nobody knows when
/// it has gone. An object of which an interface was lent is therefore closed like any other, but
/// freed only with the dispatcher.
class FormatSlot {
public:
    /// A copy, which outlives whatever a call through it does to the slot.
    FormatObject Current() const { return current_; }
    /// None unless the object has opened a file.
    FormatObject Opened() const { return isOpen_ ? current_ : FormatObject(); }

    void Install(FormatObject format);
    /// Puts a stream that is not aggregated, or none, in the place of the present one.
    void InstallForeign(const ComPtr<IHxStream>& stream);
    void MarkOpen() { isOpen_ = true; }
    /// Closes the object and lets go of it.
    void Empty();
    /// For the end of the dispatcher.
    void FreeAll();

    /// Notes that a caller is getting an interface of the present object.
    void NoteLent();
    /// Answers the dispatcher's QueryInterface for what only the format object has.
    HRESULT QueryFormatInterface(REFIID iid, void** object);
    bool SupportsErrorInfo(REFIID iid) const;

    HRESULT ContainedQueryInterface(REFIID iid, void** object);
    HRESULT ContainedAddRef();
    HRESULT ContainedRelease();

private:
    HRESULT Lend(const ComPtr<IUnknown>& inner, REFIID iid, void** object);
    void Keep(const ComPtr<IUnknown>& inner);
    LONG ContainedCount() const;

    FormatObject current_;
    bool isOpen_ = false;
    /// The aggregated object. It stays when a foreign stream takes its place.
    ComPtr<IUnknown> inner_;
    std::vector<ComPtr<IUnknown>> lent_;

    ComPtr<IUnknown> heldInner_;
    LONG heldReferences_ = 0;
};

} // namespace hx::stream
