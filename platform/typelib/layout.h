#pragma once

#include "platform/typelib/library_view.h"

namespace hx::typelib {

/// How an instance of a type lies in memory, with every field naturally aligned.
struct Layout {
    std::uint32_t size = 0;
    std::uint32_t alignment = 1;
    /// Whether it holds no pointer, so that copying its bytes copies it.
    bool isPlain = true;
    /// Of the fields of a record or union.
    std::vector<std::uint32_t> offsets{};
};

Layout LayoutOf(const TypeView& type);

} // namespace hx::typelib
