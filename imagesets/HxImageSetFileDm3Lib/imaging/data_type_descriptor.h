#pragma once

// The element types of DM image and tag data, each described by one immutable object.

#include <cstdint>
#include <memory>

namespace hx::dm {

enum class DataTypeCategory : std::uint32_t {
    Scalar = 1,
    Complex = 2,
    Rgb = 3,
    Rgba = 4,
    Point = 5,
    Rect = 6,
};

enum class NumericKind : std::uint32_t {
    Signed = 1,
    Unsigned = 2,
    Float = 3,
    Binary = 4,
};

enum class FillValue : std::uint32_t { Zero = 0, Minimum = 1, Maximum = 2 };

/// The type codes, which are the DM image "DataType" numbers.
enum DataTypeCode : std::uint32_t {
    kTypeInt16 = 1,
    kTypeFloat = 2,
    kTypeComplexFloat = 3,
    kTypeUInt8 = 6,
    kTypeInt32 = 7,
    kTypeInt8 = 9,
    kTypeUInt16 = 10,
    kTypeUInt32 = 11,
    kTypeDouble = 12,
    kTypeComplexDouble = 13,
    kTypeBinary = 14,
    kTypeRgbUInt8 = 15,
    kTypeRgbaUInt8 = 20,
    kTypePointInt16 = 29,
    kTypeRectInt16 = 34,
    kTypeInt64 = 39,
    kTypeUInt64 = 40,
};

/// One element type. Element pointers point at one element of the type; cursors move past what
/// they read or write.
class DataTypeDescriptor {
public:
    virtual ~DataTypeDescriptor() = default;

    virtual std::uint32_t GetBitsPerElement() const = 0;
    virtual std::uint32_t GetBytesPerElement() const = 0;
    virtual std::uint32_t GetComponentCount() const = 0;
    virtual std::uint32_t GetDataTypeCode() const = 0;
    virtual std::uint32_t GetLayoutVariant() const = 0;
    virtual const char* GetName() const = 0;
    virtual DataTypeCategory GetCategory() const = 0;
    virtual NumericKind GetNumericKind() const = 0;
    /// Writes the value into `count` elements, `stride` bytes apart; an unknown one writes zero.
    virtual void FillValues(FillValue which, void* first, std::uint64_t count,
                            std::int64_t stride) const = 0;
    virtual bool QueryFlagA() const { return true; }
    virtual void CopyElement(void* destination, const void* source) const = 0;
    virtual bool ElementsEqual(const void* a, const void* b) const = 0;
    virtual std::uint32_t GetTextWidth() const = 0;
    virtual bool FormatText(const void* element, char16_t*& cursor, char16_t* end) const = 0;
    /// A null destination only checks the text.
    virtual bool ParseText(void* destination, const char16_t*& cursor,
                           const char16_t* end) const = 0;
    virtual bool AcceptsTextCharacter(char16_t c) const = 0;
    virtual bool QueryFlagB() const { return true; }
    /// The type of the components; a scalar is its own. The index is not used.
    virtual const DataTypeDescriptor* GetComponentType(std::uint32_t index) const = 0;
    /// 0 for an index out of range.
    virtual std::uint32_t GetComponentOffset(std::uint32_t index) const = 0;
    /// "" for an index out of range and for scalars.
    virtual const char* GetComponentName(std::uint32_t index) const = 0;
    /// One double per component; at the end of the range nothing is written, but counted.
    virtual std::uint32_t ExportDoubles(const void* element, double*& cursor,
                                        double* end) const = 0;
    virtual std::uint32_t ImportDoubles(void* destination, const double*& cursor,
                                        const double* end) const = 0;
};

using DescriptorRef = std::shared_ptr<const DataTypeDescriptor>;

/// The descriptors of the catalogue, in the order the imaging manager registers them; a
/// compound type finds its component type through `registered`.
struct CatalogueEntry {
    std::uint32_t code;
    const char* name;
    DataTypeCategory category;
    NumericKind kind;
    std::uint32_t layout;
    std::uint32_t components;
    std::uint32_t componentCode;
    std::uint32_t bytes;
    std::uint32_t bits;
    std::uint32_t textWidth;
};

/// The 35 types, in the order of their registration.
const CatalogueEntry* Catalogue(std::size_t& count);

/// A descriptor of a catalogue entry; a compound one holds its component descriptor.
DescriptorRef CreateDescriptor(const CatalogueEntry& entry, DescriptorRef component);

} // namespace hx::dm
