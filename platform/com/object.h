#pragma once

// The class framework. A class lists what it implements and gets reference counting,
// QueryInterface and aggregation:
//
//     class Shape final : public Implements<DispatchImpl<IHxShape>, IPersistStream> { ... };
//     ComPtr<Shape> shape = Make<Shape>(arguments);

#include "platform/com/com_ptr.h"

#include <atomic>
#include <type_traits>

namespace hx {

/// The live objects and server locks of the library that this header is compiled into.
[[gnu::visibility("hidden")]] inline std::atomic<LONG> moduleLockCount = 0;

/// The identity and lifetime of a COM object. Classes derive from it through Implements.
class ObjectRoot {
public:
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    /// The object's identity: the outer object when it is aggregated. No reference is added.
    IUnknown* ControllingUnknown() const { return controlling_; }
    bool IsAggregated() const { return controlling_ != &inner_; }

    /// Completes a newly allocated object and returns its non-delegating IUnknown, which owns it.
    static ComPtr<IUnknown> Start(ObjectRoot* object, IUnknown* outer);

protected:
    // Both are inline, so that each library counts its own objects without a pointer in each.
    [[gnu::always_inline]] ObjectRoot() { ++moduleLockCount; }
    virtual ~ObjectRoot() { --moduleLockCount; }

    /// Runs after the constructor, when the object may be handed out. Throw to fail the creation.
    virtual void FinalConstruct() {}

    /// Runs before the destructor, while the object is whole and may still be handed out.
    virtual void FinalRelease() noexcept {}

    /// Asked as the last reference goes, before FinalRelease: an object that keeps itself to be
    /// handed out again owns one reference once more, and says so. It may be destroyed meanwhile,
    /// by whoever it handed that reference to.
    virtual bool KeepForReuse() noexcept { return false; }

    /// One of the object's own interfaces, or null. No reference is added.
    virtual IUnknown* FindInterface(REFIID iid) = 0;

    /// Asked for every interface that FindInterface lacks; an outer object passes the request to
    /// the object that it aggregates.
    virtual HRESULT QueryAggregate(REFIID iid, void** object);

    // The members of IUnknown for every interface of the object: those of its identity, called
    // without a call through a pointer where the object is not aggregated, which is nearly always.
    HRESULT QueryIdentity(REFIID iid, void** object)
    {
        return IsAggregated() ? controlling_->QueryInterface(iid, object)
                              : inner_.QueryInterface(iid, object);
    }
    ULONG AddRefIdentity() { return IsAggregated() ? controlling_->AddRef() : inner_.AddRef(); }
    ULONG ReleaseIdentity() { return IsAggregated() ? controlling_->Release() : inner_.Release(); }

private:
    /// It finds its object by where it lies within it, since every object has one.
    class InnerUnknown final : public IUnknown {
    public:
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override { return ++references_; }
        ULONG Release() override
        {
            const ULONG left = --references_;
            if (left == 0)
                LastReleased();
            return left;
        }

    private:
        /// Keeps the object for reuse, or destroys it.
        void LastReleased() noexcept;
        ObjectRoot& Owner();

        std::atomic<ULONG> references_ = 1;
    };

    InnerUnknown inner_;
    IUnknown* controlling_ = &inner_;
};

namespace detail {

template <class Interface>
constexpr bool Answers(REFIID iid)
{
    if constexpr (requires { typename Interface::ImplementedBy; })
        return iid == Interface::ImplementedBy::kImplementationIid;
    if constexpr (requires { Interface::kAliasIid; }) {
        if (iid == Interface::kAliasIid)
            return true;
    }
    if constexpr (requires { typename Interface::Base; })
        return iid == Interface::kIid || Answers<typename Interface::Base>(iid);
    else
        return iid == Interface::kIid;
}

template <class... Parts>
struct RootIsInherited {
};

template <class... Parts>
using RootFor = std::conditional_t<(std::is_base_of_v<ObjectRoot, Parts> || ...),
                                   RootIsInherited<Parts...>, ObjectRoot>;

} // namespace detail

/// Derives from each part and answers QueryInterface for it, first match first. A part is an
/// interface, a class that implements a single interface, or (once) a class built on Implements.
template <class... Parts>
class Implements : public detail::RootFor<Parts...>, public Parts... {
public:
    using Parts::Parts...;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return this->QueryIdentity(iid, object);
    }

    ULONG AddRef() override { return this->AddRefIdentity(); }
    ULONG Release() override { return this->ReleaseIdentity(); }

protected:
    IUnknown* FindInterface(REFIID iid) override
    {
        IUnknown* found = nullptr;
        (void)((found = FindIn<Parts>(iid)) || ...);
        return found;
    }

private:
    template <class Part>
    IUnknown* FindIn(REFIID iid)
    {
        if constexpr (std::is_base_of_v<ObjectRoot, Part>)
            return Part::FindInterface(iid);
        else if constexpr (requires { typename Part::ImplementationInterface; })
            return iid == Part::ImplementedBy::kImplementationIid
                       ? static_cast<typename Part::ImplementationInterface*>(this)
                       : nullptr;
        else
            return detail::Answers<Part>(iid) ? static_cast<Part*>(this) : nullptr;
    }
};

/// Creates an object that is not aggregated.
template <class Class, class... Arguments>
ComPtr<Class> Make(Arguments&&... arguments)
{
    auto* object = new Class(std::forward<Arguments>(arguments)...);
    (void)ObjectRoot::Start(object, nullptr).Detach();
    return ComPtr<Class>::Attach(object);
}

/// Lets a library get from an interface back to the class behind it, and so refuse foreign objects:
/// list `Implementation<Shape>` among the class's parts, give the class a `kImplementationIid`, and
/// call `ImplementationOf<Shape>(unknown)`.
template <class Class>
struct Implementation : IUnknown {
    using ImplementedBy = Class;
};

/// As Implementation, for a class of which a file may make a great many objects: it answers
/// through `Interface`, one of its own, and so costs no pointer in each.
template <class Class, class Interface>
struct ImplementedThrough {
    using ImplementedBy = Class;
    using ImplementationInterface = Interface;
};

template <class Class>
ComPtr<Class> ImplementationOf(IUnknown* object)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(Class::kImplementationIid, &found)))
        return nullptr;
    if constexpr (requires { typename Class::ImplementationInterface; })
        return ComPtr<Class>::Attach(
            static_cast<Class*>(static_cast<typename Class::ImplementationInterface*>(found)));
    else
        return ComPtr<Class>::Attach(
            static_cast<Class*>(static_cast<Implementation<Class>*>(found)));
}

} // namespace hx
