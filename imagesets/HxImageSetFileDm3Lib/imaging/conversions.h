#pragma once

// Runs of elements of one data type converted into another.

#include "imagesets/HxImageSetFileDm3Lib/imaging/data_type_descriptor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hx::dm {

class DataTypeConversion {
public:
    virtual ~DataTypeConversion() = default;
    virtual bool QueryFlag() const { return true; }
    /// Converts `count` elements, the k-th at source + k * sourceStride into destination + k *
    /// destinationStride.
    virtual void Convert(const DataTypeDescriptor& sourceType,
                         const DataTypeDescriptor& destinationType, std::uint64_t count,
                         const void* source, std::int64_t sourceStride, void* destination,
                         std::int64_t destinationStride) const = 0;
};

using ConversionRef = std::shared_ptr<const DataTypeConversion>;

/// The position of a scalar type code in the conversion matrix, or -1.
int ScalarIndex(std::uint32_t typeCode);
inline constexpr int kScalarTypeCount = 11;

/// The 121 scalar conversions, from position i to position j at i * 11 + j.
std::vector<ConversionRef> CreateScalarConversions();

class ImagingManager;

/// Converts compound types component by component with the scalar conversions.
class TupleConversion final : public DataTypeConversion {
public:
    explicit TupleConversion(const ImagingManager& manager) : manager_(manager) {}

    void Convert(const DataTypeDescriptor& sourceType, const DataTypeDescriptor& destinationType,
                 std::uint64_t count, const void* source, std::int64_t sourceStride,
                 void* destination, std::int64_t destinationStride) const override;

private:
    const ImagingManager& manager_;
};

} // namespace hx::dm
