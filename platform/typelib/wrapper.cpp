#include "platform/typelib/wrapper_support.h"

#include "platform/automation/error_info.h"
#include "platform/base/byte_order.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"

#include <cstring>

namespace hx::api {

Variant Dispatch::Get(DispatchMember property, std::initializer_list<Variant> indices) const
{
    return GetProperty(operator->(), property, indices);
}

void Dispatch::Put(DispatchMember property, const Variant& value) const
{
    PutProperty(operator->(), property, value);
}

void Dispatch::Put(DispatchMember property, std::initializer_list<Variant> indices,
                   const Variant& value) const
{
    PutProperty(operator->(), property, indices, value);
}

void Dispatch::PutRef(DispatchMember property, const Variant& object) const
{
    InvokeMember(operator->(), property, DISPATCH_PROPERTYPUTREF, {&object, 1});
}

Variant Dispatch::Call(DispatchMember method, std::initializer_list<Variant> arguments) const
{
    return CallMethod(operator->(), method, arguments);
}

namespace detail {

ComPtr<IUnknown> Reference::NewObject(REFCLSID clsid)
{
    return CreateObject(clsid);
}

ComPtr<IUnknown> Reference::NewObject(std::u16string_view progId)
{
    return CreateObject(progId);
}

void ThrowCallFailure(IUnknown* callee, HRESULT code)
{
    // Unless the object says that it describes its failures, the thread's information is stale.
    const std::optional<ErrorDetails> details = TakeThreadError();
    if (!details || !TryQuery<ISupportErrorInfo>(callee))
        Throw(code);
    Throw(code, ToUtf8(details->description));
}

ArgumentBstr::ArgumentBstr(std::u16string_view text)
{
    if (!text.data())
        return;
    if (text.size() > kInPlaceLength) {
        allocated_ = Bstr(text);
        text_ = allocated_.Get();
        return;
    }
    const auto bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    Store(inPlace_ + kHeaderUnits - sizeof bytes / sizeof(char16_t), bytes);
    text_ = inPlace_ + kHeaderUnits;
    std::memcpy(text_, text.data(), bytes);
    text_[text.size()] = 0;
}

Receiver<bool>::Receiver(bool* target, bool isInput)
    : target_(target), flag_(ToVariantBool(target && isInput && *target))
{
}

Receiver<bool>::~Receiver()
{
    if (target_)
        *target_ = flag_ != VARIANT_FALSE;
}

Receiver<std::u16string>::Receiver(std::u16string* target, bool isInput)
    : target_(target), text_(target && isInput ? AllocBstr(*target) : nullptr)
{
}

Receiver<std::u16string>::~Receiver() noexcept(false)
{
    const Bstr owner = Bstr::Attach(text_);
    if (target_)
        *target_ = owner.View();
}

Receiver<SafeArray>::Receiver(SafeArray* target, bool isInput)
    : target_(target), array_(target && isInput ? target->Detach() : nullptr)
{
}

Receiver<SafeArray>::~Receiver()
{
    SafeArray owner = SafeArray::Attach(array_);
    if (target_)
        *target_ = std::move(owner);
}

Receiver<Variant>::Receiver(Variant* target, bool isInput) : target_(target)
{
    if (target && !isInput)
        target->Clear();
}

} // namespace detail
} // namespace hx::api
