#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace hx::host {

/// A text that may be absent, kept in one allocation of its length and its units, so that a
/// pointer is all it costs where it is absent. An empty text is not an absent one.
class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::u16string_view text)
        : units_(std::make_unique_for_overwrite<char16_t[]>(kLengthUnits + text.size()))
    {
        const auto length = std::uint32_t(text.size());
        std::memcpy(units_.get(), &length, sizeof length);
        std::memcpy(units_.get() + kLengthUnits, text.data(), text.size() * sizeof(char16_t));
    }

    CompactText(const CompactText& other)
        : CompactText(other.HasValue() ? CompactText(other.View()) : CompactText())
    {
    }
    CompactText(CompactText&&) noexcept = default;
    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            *this = CompactText(other);
        return *this;
    }
    CompactText& operator=(CompactText&&) noexcept = default;

    bool HasValue() const { return units_ != nullptr; }

    /// Empty where it is absent.
    std::u16string_view View() const
    {
        if (!units_)
            return {};
        std::uint32_t length = 0;
        std::memcpy(&length, units_.get(), sizeof length);
        return {units_.get() + kLengthUnits, length};
    }

private:
    static constexpr std::size_t kLengthUnits = sizeof(std::uint32_t) / sizeof(char16_t);

    std::unique_ptr<char16_t[]> units_;
};

} // namespace hx::host
