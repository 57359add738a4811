#pragma once

#include <memory>

namespace hx::host {

/// A value that is made the first time it is used, so that objects of which a file may make a great
/// many pay one pointer for what few of them ever use.
template <class T>
class MadeOnUse {
public:
    MadeOnUse() = default;
    MadeOnUse(const MadeOnUse& other) : value_(other.value_ ? Copy(*other.value_) : nullptr) {}
    MadeOnUse(MadeOnUse&&) noexcept = default;
    MadeOnUse& operator=(const MadeOnUse& other)
    {
        value_ = other.value_ ? Copy(*other.value_) : nullptr;
        return *this;
    }
    MadeOnUse& operator=(MadeOnUse&&) noexcept = default;

    /// The value, made now if it was never used.
    T& operator*()
    {
        if (!value_)
            value_ = std::make_unique<T>();
        return *value_;
    }
    T* operator->() { return &**this; }

    /// Null while it was never used.
    T* Peek() { return value_.get(); }
    const T* Peek() const { return value_.get(); }

    /// Forgets the value, as if it was never used.
    void Reset() noexcept { value_ = nullptr; }

private:
    static std::unique_ptr<T> Copy(const T& value) { return std::make_unique<T>(value); }

    std::unique_ptr<T> value_;
};

} // namespace hx::host
