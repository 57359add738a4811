#include "HxStreamLib/dispatch/format_slot.h"

#include "interfaces/HxStreamLib/stream_files.h"
#include "interfaces/HxStreamLib/stream_info.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/error_info.h"

namespace hx::stream {

void FormatSlot::Install(FormatObject format)
{
    Empty();
    inner_ = format.Owner();
    current_ = std::move(format);
}

void FormatSlot::InstallForeign(const ComPtr<IHxStream>& stream)
{
    isOpen_ = false;
    if (const FormatObject previous = std::exchange(current_, FormatObject(stream)))
        previous->Close();
}

void FormatSlot::Empty()
{
    InstallForeign(nullptr);
    inner_.Reset();
}

void FormatSlot::FreeAll()
{
    Empty();
    heldInner_.Reset();
    lent_.clear();
}

void FormatSlot::NoteLent()
{
    if (current_.IsAggregated())
        Keep(inner_);
}

HRESULT FormatSlot::QueryFormatInterface(REFIID iid, void** object)
{
    const bool isStreamService =
        iid == IHxImageStorage::kIid || iid == IHxStreamInfo::kIid || iid == IHxStreamFiles::kIid;
    if (isStreamService && !current_.IsAggregated())
        return current_ ? current_->QueryInterface(iid, object) : E_NOINTERFACE;
    return inner_ ? Lend(inner_, iid, object) : E_NOINTERFACE;
}

bool FormatSlot::SupportsErrorInfo(REFIID iid) const
{
    const auto errors = inner_.TryAs<ISupportErrorInfo>();
    return errors && errors->InterfaceSupportsErrorInfo(iid) == S_OK;
}

HRESULT FormatSlot::ContainedQueryInterface(REFIID iid, void** object)
{
    return heldInner_ ? Lend(heldInner_, iid, object) : E_FAIL;
}

HRESULT FormatSlot::ContainedAddRef()
{
    if (!heldInner_)
        heldInner_ = inner_;
    if (!heldInner_)
        return E_FAIL;
    ++heldReferences_;
    return ContainedCount();
}

HRESULT FormatSlot::ContainedRelease()
{
    if (heldReferences_ == 0)
        return E_FAIL;
    const bool isCurrent = heldInner_ == inner_;
    const LONG count = ContainedCount() - 1;
    if (--heldReferences_ > 0)
        return count;
    heldInner_.Reset();
    return isCurrent ? count : 0;
}

HRESULT FormatSlot::Lend(const ComPtr<IUnknown>& inner, REFIID iid, void** object)
{
    ComPtr<IUnknown> found;
    if (const HRESULT result = inner->QueryInterface(iid, found.PutVoid()); FAILED(result))
        return result;
    Keep(inner);
    Out(object) = found.Detach();
    return S_OK;
}

void FormatSlot::Keep(const ComPtr<IUnknown>& inner)
{
    if (lent_.empty() || lent_.back() != inner)
        lent_.push_back(inner);
}

/// The callers' references, and the slot's own as the held and as the present object.
LONG FormatSlot::ContainedCount() const
{
    return heldReferences_ + (heldInner_ == inner_ ? 2 : 1);
}

} // namespace hx::stream
