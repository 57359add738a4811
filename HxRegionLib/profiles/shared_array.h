#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace hx::region {

/// Whether two runs of numbers have the same bits, so that a NaN equals itself.
template <class T>
bool SameBits(std::span<const T> a, std::span<const T> b)
{
    return std::ranges::equal(std::as_bytes(a), std::as_bytes(b));
}

/// An array that never changes and costs nothing to copy. A cache keeps the one that it was made
/// from, and so can tell for certain whether its input is still the same.
template <class T>
class SharedArray {
public:
    /// No array, which is not the same as an empty one.
    SharedArray() = default;
    explicit SharedArray(std::vector<T> elements)
        : elements_(std::make_shared<const std::vector<T>>(std::move(elements)))
    {
    }
    explicit SharedArray(std::span<const T> elements)
        : SharedArray(std::vector<T>(elements.begin(), elements.end()))
    {
    }

    explicit operator bool() const { return elements_ != nullptr; }
    std::span<const T> View() const { return elements_ ? *elements_ : std::span<const T>(); }

    bool Holds(std::span<const T> elements) const
    {
        return elements_ && SameBits(View(), elements);
    }
    bool operator==(const SharedArray& other) const
    {
        return elements_ == other.elements_ || (other && Holds(other.View()));
    }

private:
    std::shared_ptr<const std::vector<T>> elements_;
};

} // namespace hx::region
