// What only the generated bodies of the client wrappers need.
#pragma once

#include "platform/typelib/wrapper.h"

namespace hx::api::detail {

/// Throws `code` with the description that `callee` left, if it left one.
[[noreturn]] void ThrowCallFailure(IUnknown* callee, HRESULT code);

inline void CheckCall(IUnknown* callee, HRESULT code)
{
    if (FAILED(code)) [[unlikely]]
        ThrowCallFailure(callee, code);
}

/// A text passed in as a BSTR for the length of one call. The callee only reads an argument, so
/// a short one is laid out in place, with the BSTR's length before it, rather than allocated.
class ArgumentBstr {
public:
    /// A view of nothing at all, `{}`, gives the null BSTR.
    explicit ArgumentBstr(std::u16string_view text);
    ArgumentBstr(const ArgumentBstr&) = delete;
    ArgumentBstr& operator=(const ArgumentBstr&) = delete;

    BSTR Get() const { return text_; }

private:
    static constexpr std::size_t kInPlaceLength = 120;
    /// The byte count takes the last four bytes of the first eight, as in an allocated BSTR.
    static constexpr std::size_t kHeaderUnits = 4;

    alignas(8) char16_t inPlace_[kHeaderUnits + kInPlaceLength + 1];
    Bstr allocated_;
    BSTR text_ = nullptr;
};

/// Made where the argument is, and gone when the call's statement ends.
inline ArgumentBstr ToBstr(std::u16string_view text)
{
    return ArgumentBstr(text);
}

/// Stands in for a client's variable during a call: converts to the pointer that an out parameter
/// wants, and stores what arrives when the statement ends. `target` may be null; with `isInput`,
/// the callee sees its present value.
template <class T>
class Receiver {
public:
    Receiver(T* target, bool /*isInput*/) : target_(target) {}
    operator T*() { return target_ ? target_ : &unwanted_; }

private:
    T* target_;
    T unwanted_{};
};

template <class T>
concept ObjectHolder = std::derived_from<T, Reference> || hx::detail::kIsComPtr<T>;

template <ObjectHolder T>
class Receiver<T> {
public:
    using Interface = std::remove_pointer_t<decltype(std::declval<T>().operator->())>;

    /// The callee may release what it is given before it returns, so it gets a reference of its
    /// own: the variable keeps its object alive for any other argument that borrows it.
    Receiver(T* target, bool isInput) : target_(target)
    {
        if (target && isInput)
            object_ = ComPtr<Interface>(target->Get()).Detach();
    }

    ~Receiver()
    {
        auto owner = ComPtr<Interface>::Attach(object_);
        if (target_)
            *target_ = T(std::move(owner));
    }

    operator Interface**() { return &object_; }

private:
    T* target_;
    Interface* object_ = nullptr;
};

template <>
class Receiver<bool> {
public:
    Receiver(bool* target, bool isInput);
    ~Receiver();

    operator VARIANT_BOOL*() { return &flag_; }

private:
    bool* target_;
    VARIANT_BOOL flag_;
};

template <>
class Receiver<std::u16string> {
public:
    Receiver(std::u16string* target, bool isInput);
    ~Receiver() noexcept(false);

    operator BSTR*() { return &text_; }

private:
    std::u16string* target_;
    BSTR text_;
};

template <>
class Receiver<SafeArray> {
public:
    Receiver(SafeArray* target, bool isInput);
    ~Receiver();

    operator SAFEARRAY**() { return &array_; }

private:
    SafeArray* target_;
    SAFEARRAY* array_;
};

template <>
class Receiver<Variant> {
public:
    Receiver(Variant* target, bool isInput);

    operator VARIANT*() { return target_ ? target_ : &unwanted_; }

private:
    Variant* target_;
    Variant unwanted_ = Variant::Missing();
};

} // namespace hx::api::detail
