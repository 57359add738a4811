/*
 * Turns extents, an element type and alignment exponents into strides and a total byte size.
 * ComputeArrayLayout works outward from the first dimension: each stride is the aligned byte size
 * of the dimension before it, so the size of the last one is the size of the array. Refusals leave
 * as an ImagingException, and since some checks run after the layout is filled, its content counts
 * only when the call returns.
 */
#include "imagesets/HxImageSetFileDm3Lib/imaging/array_layout.h"

#include <algorithm>
#include <vector>

namespace hx::dm {

ImagingException::ImagingException(std::int32_t code)
    : code_(code), what_("ImagingException (" + std::to_string(code) + ")")
{
}

void ThrowImagingException(std::int32_t code)
{
    throw ImagingException(code);
}

namespace {

/// The bytes of a dimension; extents from a file whose product exceeds 64 bits are refused.
std::uint64_t CheckedSize(const ArrayLayout::Dimension& dimension)
{
    std::uint64_t size = 0;
    // The cap of 2^62 leaves AlignUp room to round an accepted size up without wrapping.
    if (__builtin_mul_overflow(dimension.count, dimension.stride, &size) || size > (1ull << 62))
        ThrowImagingException(kLayoutNotHandled);
    return size;
}

} // namespace

std::uint64_t AlignUp(std::uint64_t x, std::uint32_t k)
{
    if (k >= 32)
        return x;
    const std::uint64_t unit = std::uint64_t{1} << k;
    // For x = 10 and k = 2 this gives (10 + 3) / 4 * 4 = 12.
    return (x + unit - 1) / unit * unit;
}

std::uint64_t ComputeArrayLayout(std::span<const std::uint64_t> extents,
                                 const DataTypeDescriptor* type,
                                 const std::array<std::uint32_t, 6>& alignment, LayoutMode mode,
                                 ArrayLayout& layout)
{
    if (type == nullptr)
        ThrowImagingException(kNoElementType);
    if (extents.size() > kMostDimensions)
        ThrowImagingException(kLayoutNotHandled);
    std::vector<std::uint64_t> dims(extents.begin(), extents.end());
    if (mode == LayoutMode::Half) {
        // Extents of 1 go first, so that the halving falls on a later one: {1, 8, 4} is laid out
        // as {4, 4}.
        std::erase(dims, 1);
        if (!dims.empty() && dims[0] % 2 == 1)
            ThrowImagingException(kOddHalfExtent);
    }
    layout = {};
    layout.elementType = type;
    layout.mode = mode;
    layout.dimensionCount = static_cast<std::uint32_t>(dims.size());
    std::uint64_t size = type->GetBytesPerElement();
    if (!dims.empty()) {
        std::uint64_t count = dims[0];
        if (mode == LayoutMode::Half)
            count /= 2;
        if (mode == LayoutMode::HalfPlusOne) {
            // Extents 6 and 7 both give a count of 4; this flag tells them apart.
            layout.oddExtent = (count & 1) != 0;
            count = count / 2 + 1;
        }
        layout.dimensions[0] = {count, AlignUp(type->GetBytesPerElement(), alignment[0])};
        for (std::size_t i = 1; i < dims.size(); ++i) {
            // With 2-byte elements, extents {3, 4} and exponents {0, 2}, a row of 6 bytes gets
            // stride 8 and the array 32 bytes.
            const std::uint32_t k = *std::max_element(alignment.begin(), alignment.begin() + i + 1);
            const ArrayLayout::Dimension& previous = layout.dimensions[i - 1];
            layout.dimensions[i] = {dims[i], AlignUp(CheckedSize(previous), k)};
        }
        size = CheckedSize(layout.dimensions[dims.size() - 1]);
    }
    if (mode == LayoutMode::Plain)
        return size;
    if ((mode == LayoutMode::Half || mode == LayoutMode::HalfPlusOne) &&
        type->GetCategory() == DataTypeCategory::Complex)
        return size;
    ThrowImagingException(kLayoutNotHandled);
}

std::uint64_t ElementCount(std::span<const std::uint64_t> extents)
{
    std::uint64_t product = 1;
    for (const std::uint64_t extent : extents)
        product *= extent;
    return product;
}

} // namespace hx::dm
