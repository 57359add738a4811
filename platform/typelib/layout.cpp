/*
 * Works out size, alignment and field offsets by walking a type's description. A TypeView is
 * measured by its kind, and a record or union field by field through the TypeDesc of each, which
 * leads back to a TypeView for a named type. The depth grows with each such reference, so that a
 * cycle ends in an error.
 */
#include "platform/typelib/layout.h"

#include "platform/automation/vartype.h"
#include "platform/base/numeric.h"

#include <algorithm>

namespace hx::typelib {
namespace {

/// Only a damaged library, in which a record contains itself, gets this deep.
constexpr int kMaxNesting = 32;
constexpr std::uint32_t kPointerSize = sizeof(void*);

Layout Measure(const TypeView& type, int depth);

Layout PointerLayout()
{
    return {kPointerSize, kPointerSize, false};
}

Layout MeasureElement(const TypeDesc& type, const LibraryView& library, int depth)
{
    // What a pointer points to is not measured, so a record may hold a pointer to its own type.
    if (!type.indirections.empty())
        return PointerLayout();
    if (type.vt == VT_USERDEFINED)
        return Measure(library.Resolve(type.ref), depth + 1);

    const auto size = static_cast<std::uint32_t>(ValueSize(type.vt));
    if (size == 0)
        return PointerLayout();
    const bool ownsSomething = type.vt == VT_BSTR || type.vt == VT_VARIANT ||
                               type.vt == VT_DISPATCH || type.vt == VT_UNKNOWN;
    // Alignment stops at the size of a pointer: where that is 8, a value of 16 bytes is aligned to
    // 8.
    return {size, std::min(size, kPointerSize), !ownsSomething};
}

Layout Measure(const TypeDesc& type, const LibraryView& library, int depth)
{
    Layout layout = MeasureElement(type, library, depth);
    // An array keeps the alignment of its element; extents 2 and 3 of a 4-byte element give 24
    // bytes.
    for (const std::uint32_t extent : type.extents)
        layout.size = CheckedProduct<std::uint32_t>(layout.size, extent);
    return layout;
}

std::uint32_t AlignUp(std::uint32_t offset, std::uint32_t alignment)
{
    return CheckedProduct<std::uint32_t>(DivideRoundingUp(offset, alignment), alignment);
}

Layout MeasureFields(const TypeView& type, int depth)
{
    const bool overlap = type.Model().kind == TKIND_UNION;
    Layout whole;
    for (const Variable& variable : type.Model().variables) {
        const Layout field = Measure(variable.type, type.Owner(), depth);
        // Fields of 1, 4 and 2 bytes, each aligned to its size, lie at 0, 4 and 8. They end at 10,
        // which the last step rounds up to 12 so that the next element of an array is aligned too.
        const std::uint32_t offset = overlap ? 0 : AlignUp(whole.size, field.alignment);
        whole.offsets.push_back(offset);
        whole.size = std::max(whole.size, CheckedSum<std::uint32_t>(offset, field.size));
        whole.alignment = std::max(whole.alignment, field.alignment);
        whole.isPlain = whole.isPlain && field.isPlain;
    }
    whole.size = AlignUp(whole.size, whole.alignment);
    return whole;
}

Layout Measure(const TypeView& type, int depth)
{
    Require(depth < kMaxNesting, TYPE_E_INVDATAREAD, "A type contains itself.");
    switch (type.Model().kind) {
    case TKIND_ENUM:
        return {sizeof(LONG), alignof(LONG)};
    case TKIND_RECORD:
    case TKIND_UNION:
        return MeasureFields(type, depth);
    case TKIND_ALIAS:
        return Measure(type.Model().aliased, type.Owner(), depth);
    default:
        return PointerLayout();
    }
}

} // namespace

Layout LayoutOf(const TypeView& type)
{
    return Measure(type, 0);
}

} // namespace hx::typelib
