#pragma once

#include "platform/base/error.h"
#include "platform/com/unknown.h"

#include <concepts>
#include <utility>

namespace hx {

/// Owns one reference to an interface, or to a class that implements interfaces.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}

    /// Adds a reference of its own; see Attach.
    ComPtr(T* pointer) : pointer_(pointer)
    {
        if (pointer_)
            pointer_->AddRef();
    }

    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(other.Detach()) {}

    template <class U>
    requires std::convertible_to<U*, T*> ComPtr(ComPtr<U> other) : pointer_(other.Detach()) {}

    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        return *this;
    }

    /// Takes over a reference that the caller owns.
    static ComPtr Attach(T* pointer)
    {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }

    /// Hands the reference to the caller.
    [[nodiscard]] T* Detach() { return std::exchange(pointer_, nullptr); }

    void Reset()
    {
        if (T* pointer = Detach())
            pointer->Release();
    }

    T* Get() const { return pointer_; }
    T* operator->() const { return &**this; }
    explicit operator bool() const { return pointer_ != nullptr; }
    bool operator==(const ComPtr&) const = default;

    /// Throws E_POINTER when null.
    T& operator*() const
    {
        Require(pointer_, E_POINTER);
        return *pointer_;
    }

    /// Empties the pointer and gives its address, for an out-parameter.
    T** Put()
    {
        Reset();
        return &pointer_;
    }

    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    /// Gives an out-parameter a reference of its own.
    template <class U>
    void CopyTo(U** result) const&
    {
        U*& target = Out(result);
        target = ComPtr(*this).Detach();
    }

    /// Hands an out-parameter this reference, which a pointer about to go need not copy.
    template <class U>
    void CopyTo(U** result) &&
    {
        U*& target = Out(result);
        target = Detach();
    }

    /// Another interface of the object; see Query.
    template <class Interface>
    ComPtr<Interface> As() const;

    /// Another interface of the object, or null; see TryQuery.
    template <class Interface>
    ComPtr<Interface> TryAs() const;

private:
    T* pointer_ = nullptr;
};

/// The interface of an object; null when there is no object or it lacks the interface.
template <class Interface, class Object>
ComPtr<Interface> TryQuery(Object* object)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(Interface::kIid, &found)))
        return nullptr;
    return ComPtr<Interface>::Attach(static_cast<Interface*>(found));
}

/// The interface of an object. Throws E_POINTER when there is no object, else E_NOINTERFACE.
template <class Interface, class Object>
ComPtr<Interface> Query(Object* object)
{
    Require(object, E_POINTER);
    void* found = nullptr;
    Check(object->QueryInterface(Interface::kIid, &found));
    return ComPtr<Interface>::Attach(static_cast<Interface*>(found));
}

/// Whether two interface pointers lead to one object. Two null pointers are the same.
inline bool IsSameObject(IUnknown* a, IUnknown* b)
{
    return a == b || TryQuery<IUnknown>(a) == TryQuery<IUnknown>(b);
}

template <class T>
template <class Interface>
ComPtr<Interface> ComPtr<T>::As() const
{
    return Query<Interface>(pointer_);
}

template <class T>
template <class Interface>
ComPtr<Interface> ComPtr<T>::TryAs() const
{
    return TryQuery<Interface>(pointer_);
}

} // namespace hx
