// What the generated client wrappers are built on; docs/idl.md shows how they are used.
#pragma once

#include "platform/automation/late_binding.h"

#include <concepts>
#include <string>
#include <string_view>

namespace hx {

struct DispatchTable;

/// Something on which `->Event(arguments)` calls a sink of an event interface: directly, or through
/// Invoke for a dispinterface. `sink` is the pointer that the connection point holds.
template <class Events>
auto SinkCaller(IUnknown* sink)
{
    if constexpr (requires { typename Events::Caller; })
        return typename Events::Caller{static_cast<IDispatch*>(sink)};
    else
        return static_cast<Events*>(sink);
}

namespace api {

/// An interface argument, borrowed from a wrapper, a ComPtr or a pointer.
template <class Interface>
class In {
public:
    In(Interface* pointer = nullptr) : pointer_(pointer) {}

    template <class Holder>
    requires std::convertible_to<decltype(std::declval<const Holder&>().Get()), Interface*>
    In(const Holder& holder) : pointer_(holder.Get())
    {
    }

    Interface* Get() const { return pointer_; }

private:
    Interface* pointer_;
};

/// A VARIANT argument: borrowed when the caller has a VARIANT, so that no array is copied.
class InVariant {
public:
    InVariant() = default;
    InVariant(const VARIANT& value) : value_(&value) {}

    template <std::convertible_to<Variant> T>
    requires(!std::derived_from<std::remove_cvref_t<T>, VARIANT>) InVariant(T&& value)
        : converted_(std::forward<T>(value))
    {
    }

    InVariant(const InVariant&) = delete;
    InVariant& operator=(const InVariant&) = delete;

    /// Not const only because interfaces do not declare their in parameters so.
    VARIANT* Get() const { return const_cast<VARIANT*>(value_); }

private:
    Variant converted_;
    const VARIANT* value_ = &converted_;
};

namespace detail {

/// The part of a wrapper that does not depend on its interface.
class Reference {
public:
    Reference() = default;
    explicit Reference(IUnknown* object) : object_(object) {}
    /// Takes over the reference that `object` holds.
    template <class T>
    explicit Reference(ComPtr<T>&& object) noexcept : object_(ComPtr<IUnknown>(std::move(object)))
    {
    }

    explicit operator bool() const { return bool(object_); }

    /// Whether both lead to one object, whichever of its interfaces they hold.
    bool operator==(const Reference& other) const { return IsSameObject(Get(), other.Get()); }
    bool operator==(std::nullptr_t) const { return !object_; }

    /// Another interface of the object: a wrapper, or a ComPtr when `T` is an interface itself.
    /// Throws E_POINTER or E_NOINTERFACE.
    template <class T>
    auto As() const
    {
        if constexpr (std::derived_from<T, Reference>)
            return T(hx::Query<typename T::Interface>(Get()));
        else
            return hx::Query<T>(Get());
    }

    /// Likewise, but null when there is no object or it lacks the interface.
    template <class T>
    auto TryAs() const
    {
        if constexpr (std::derived_from<T, Reference>)
            return T(hx::TryQuery<typename T::Interface>(Get()));
        else
            return hx::TryQuery<T>(Get());
    }

    IUnknown* Get() const { return object_.Get(); }

protected:
    static ComPtr<IUnknown> NewObject(REFCLSID clsid);
    static ComPtr<IUnknown> NewObject(std::u16string_view progId);

    ComPtr<IUnknown> object_;
};

} // namespace detail

/// A counted pointer to `I`, of which `Self` is the wrapper. `Parent` wraps the base of `I`.
template <class Self, class I, class Parent>
class Wrapper : public Parent {
public:
    using Interface = I;

    Wrapper() = default;
    Wrapper(std::nullptr_t) {}
    Wrapper(I* object) : Parent(object) {}

    template <std::derived_from<I> T>
    Wrapper(const ComPtr<T>& object) : Wrapper(object.Get())
    {
    }

    /// Takes over the reference that `object` holds.
    template <std::derived_from<I> T>
    Wrapper(ComPtr<T>&& object) noexcept : Parent(ComPtr<I>(std::move(object)))
    {
    }

    static Self Create(REFCLSID clsid) { return Query(Parent::NewObject(clsid)); }
    static Self Create(std::u16string_view progId) { return Query(Parent::NewObject(progId)); }

    /// Takes over a reference that the caller owns.
    static Self Attach(I* object) { return Self(ComPtr<I>::Attach(object)); }

    /// The interface of a pointer, a ComPtr, a wrapper or the object in a VARIANT. Throws E_POINTER
    /// when there is no object, else E_NOINTERFACE.
    template <class Source>
    static Self Query(const Source& source)
    {
        return hx::Query<I>(ObjectIn(source));
    }

    /// Likewise, but null in place of a failure.
    template <class Source>
    static Self TryQuery(const Source& source)
    {
        return hx::TryQuery<I>(ObjectIn(source));
    }

    /// The pointer, borrowed. Get is its name on a ComPtr, which generic code relies on.
    I* Raw() const { return static_cast<I*>(this->object_.Get()); }
    I* Get() const { return Raw(); }
    using Parent::Get;

    /// For a call whose HRESULT matters. Throws E_POINTER when null.
    I* operator->() const { return static_cast<I*>(&*this->object_); }

    /// Hands the reference to the caller.
    [[nodiscard]] I* Detach() { return static_cast<I*>(this->object_.Detach()); }

    /// Gives an out parameter a reference of its own.
    template <class T>
    void CopyTo(T** result) const&
    {
        ComPtr<I>(Raw()).CopyTo(result);
    }

    /// Hands an out parameter this reference, which a wrapper about to go need not copy.
    template <class T>
    void CopyTo(T** result) &&
    {
        T*& target = Out(result);
        target = Detach();
    }

private:
    template <class Source>
    static auto* ObjectIn(const Source& source)
    {
        if constexpr (std::derived_from<Source, VARIANT>)
            return ObjectOf(source);
        else if constexpr (std::is_pointer_v<Source>)
            return source;
        else
            return source.Get();
    }
};

class Unknown : public Wrapper<Unknown, IUnknown, detail::Reference> {
public:
    using Wrapper::Wrapper;
};

/// Adds calls by name or by DISPID.
class Dispatch : public Wrapper<Dispatch, IDispatch, Unknown> {
public:
    using Wrapper::Get;
    using Wrapper::Wrapper;

    Variant Get(DispatchMember property, std::initializer_list<Variant> indices = {}) const;
    void Put(DispatchMember property, const Variant& value) const;
    void Put(DispatchMember property, std::initializer_list<Variant> indices,
             const Variant& value) const;
    void PutRef(DispatchMember property, const Variant& object) const;
    Variant Call(DispatchMember method, std::initializer_list<Variant> arguments = {}) const;
};

} // namespace api
} // namespace hx
