#pragma once

// The byte layout of an image array: a count and a stride for each dimension.

#include "imagesets/HxImageSetFileDm3Lib/imaging/data_type_descriptor.h"

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

namespace hx::dm {

/// An error of the imaging layer, known by its code.
class ImagingException : public std::exception {
public:
    explicit ImagingException(std::int32_t code);

    std::int32_t Code() const { return code_; }
    /// "ImagingException (code)".
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::int32_t code_;
    std::string what_;
};

enum ImagingError : std::int32_t {
    kNoElementType = 170,
    kLayoutNotHandled = 1401,
    kOddHalfExtent = 1402,
};

[[noreturn]] void ThrowImagingException(std::int32_t code);

enum class LayoutMode : std::uint32_t {
    Plain = 1,
    /// Half the first extent, for the half-plane of a real transform.
    Half = 2,
    /// Half the first extent and one more.
    HalfPlusOne = 3,
};

inline constexpr std::size_t kMostDimensions = 5;

struct ArrayLayout {
    struct Dimension {
        std::uint64_t count = 0;
        std::uint64_t stride = 0; ///< In bytes.
    };

    std::uint64_t baseOffset = 0;
    const DataTypeDescriptor* elementType = nullptr;
    LayoutMode mode = LayoutMode::Plain;
    std::uint32_t dimensionCount = 0;
    std::array<Dimension, kMostDimensions> dimensions{};
    bool oddExtent = false;
};

/// The smallest multiple of 2^k not below x; x itself from k = 32 on.
std::uint64_t AlignUp(std::uint64_t x, std::uint32_t k);

/// Fills `layout` and gives the bytes of the whole array. Each stride is aligned to 2 to the
/// largest of the exponents up to its dimension. More than five dimensions are refused.
std::uint64_t ComputeArrayLayout(std::span<const std::uint64_t> extents,
                                 const DataTypeDescriptor* type,
                                 const std::array<std::uint32_t, 6>& alignment, LayoutMode mode,
                                 ArrayLayout& layout);

/// The product of the extents; 1 for none.
std::uint64_t ElementCount(std::span<const std::uint64_t> extents);

} // namespace hx::dm
