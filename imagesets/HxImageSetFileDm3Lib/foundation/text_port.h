#pragma once

// A standard string as storage that a reader or converter writes into.

#include "imagesets/HxImageSetFileDm3Lib/foundation/region_provider.h"

#include <string>

namespace hx::dm {

template <class Unit>
class BasicTextPort final : public BasicRegionProvider<Unit> {
public:
    using typename BasicRegionProvider<Unit>::Range;

    explicit BasicTextPort(std::basic_string<Unit>& text) : text_(text) {}

    /// Hands out room for `count` units that starts as a copy of the text.
    std::uintptr_t Acquire(std::uint64_t count, Region<Unit>& region) override
    {
        block_ = text_;
        block_.resize(count);
        region.begin = block_.data();
        region.filled = block_.data();
        region.capacityEnd = block_.data() + block_.size();
        region.notStored = 0;
        return 1;
    }

    /// Replaces the text by the filled part of the block.
    void Commit(std::uintptr_t, Region<Unit>& region) override
    {
        text_.assign(region.begin, region.filled);
        block_.clear();
    }

    std::uint64_t Assign(Range range) override
    {
        text_.assign(range.begin(), range.end());
        return range.size();
    }

    Range View() const override { return {text_.data(), text_.size()}; }

private:
    std::basic_string<Unit>& text_;
    std::basic_string<Unit> block_;
};

using TextPort = BasicTextPort<char>;
using WideTextPort = BasicTextPort<char16_t>;

} // namespace hx::dm
