/*
 * Gives COM's enumerators one interface template and one implementation over a fixed list of
 * values. Next copies values out, then leaves it to Skip to move the position and choose the
 * result. Clones share the list, but each has its own position, which stays between zero and the
 * list's size.
 */
#pragma once

#include "platform/com/object.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace hx {

/// The shape that all of COM's enumerator interfaces share.
template <class Self, class Element>
struct IEnum : IUnknown {
    using Base = IUnknown;

    virtual HRESULT Next(ULONG count, Element* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(Self** clone) = 0;
};

/// Enumerates a snapshot of owning values. `HandOut` turns a copy of one into an element that the
/// caller owns.
template <class Interface, class Stored, auto HandOut>
class Enumerator final : public Implements<Interface> {
public:
    using Element = decltype(HandOut(std::declval<Stored>()));

    explicit Enumerator(std::vector<Stored> values)
        : values_(std::make_shared<std::vector<Stored>>(std::move(values)))
    {
    }

    // Sharing the list is sound because it is const. The base starts afresh, since ObjectRoot
    // cannot be copied and a clone needs its own reference count.
    Enumerator(const Enumerator& other)
        : Implements<Interface>(), values_(other.values_), position_(other.position_)
    {
    }

    HRESULT Next(ULONG count, Element* elements, ULONG* fetched) override
    {
        return ToHResult([&] {
            Require(elements && (fetched || count == 1), E_POINTER);
            const auto first = values_->begin() + position_;
            // With five values and the position at 3, a request for 4 copies two, reports 2, and
            // Skip moves to 5 and returns S_FALSE. A copy that throws leaves `elements` and the
            // position untouched.
            std::vector<Stored> copies(first, first + std::min<std::size_t>(count, Left()));
            for (Stored& copy : copies)
                *elements++ = HandOut(std::move(copy));
            if (fetched)
                *fetched = static_cast<ULONG>(copies.size());
            return Skip(count);
        });
    }

    HRESULT Skip(ULONG count) override
    {
        const bool enough = count <= Left();
        position_ += enough ? count : Left();
        return enough ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        position_ = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** clone) override
    {
        return ToHResult([&] { Make<Enumerator>(*this).CopyTo(clone); });
    }

private:
    std::size_t Left() const { return values_->size() - position_; }

    std::shared_ptr<const std::vector<Stored>> values_;
    std::size_t position_ = 0;
};

} // namespace hx
