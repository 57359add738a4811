#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace hx::host {

/// A text that may be absent, kept in one allocation of its length and its units, so that a
/// pointer is all it costs where it is absent. An empty text is not an absent one. The text never
/// changes, so copies share the allocation: an image's name is its item's display name too.
class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::u16string_view text)
        : block_(new (::operator new(sizeof(Block) + text.size() * sizeof(char16_t)))
                     Block{1, std::uint32_t(text.size())})
    {
        std::memcpy(Units(), text.data(), text.size() * sizeof(char16_t));
    }

    CompactText(const CompactText& other) noexcept : block_(other.block_)
    {
        if (block_)
            block_->owners.fetch_add(1, std::memory_order_relaxed);
    }
    CompactText(CompactText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    CompactText& operator=(CompactText other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ~CompactText()
    {
        if (block_ && block_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ::operator delete(block_);
    }

    bool HasValue() const { return block_ != nullptr; }

    /// Empty where it is absent.
    std::u16string_view View() const
    {
        return block_ ? std::u16string_view(Units(), block_->length) : std::u16string_view();
    }

private:
    /// The units follow it.
    struct Block {
        std::atomic<std::uint32_t> owners;
        std::uint32_t length;
    };

    char16_t* Units() const { return reinterpret_cast<char16_t*>(block_ + 1); }

    Block* block_ = nullptr;
};

} // namespace hx::host
