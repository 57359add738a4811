#pragma once

// Array arguments and results whose element type is known only at run time. arrays.h has the
// typed forms, which most methods want.

#include "common/values/variant.h"

namespace HXU {

/// Elements that lie in a VARIANT, and stay valid while it is unchanged.
struct ArrayData {
    void* data = nullptr;
    std::size_t count = 0;

    template <class T>
    std::span<T> As() const
    {
        return {static_cast<T*>(data), count};
    }
};

/// What FromVariant is asked for, and what it may do to get it.
struct ArrayRequest {
    /// The fewest elements that will do.
    std::size_t required = 0;
    /// The value may be converted, and replaced by zeros when it is too short.
    bool allowChange = false;
    /// Withdraws allowChange when the value is a reference to the caller's own variable.
    bool keepReference = false;
    /// A missing value becomes an array even where a scalar would do.
    bool createIfEmpty = false;
    /// Only records of this type are accepted.
    const GUID* record = nullptr;
};

/// How CountConvertible compares a value with an element type.
struct TypeMatch {
    /// Otherwise VT_ARRAY and VT_BYREF must match too.
    bool baseTypeOnly = true;
    /// Records may be read as their components or as other records, and dates as numbers.
    bool regroup = true;
    /// An array of VARIANTs answers for its first element.
    bool descend = false;
    const GUID* record = nullptr;
};

/// The type word of a value, with an extended code in place of VT_RECORD where one fits. With
/// `deduce`, a host item answers for the value that it keeps; see TypeOfRecord for `fromStructure`.
VARTYPE GetVariantElementType(const VARIANT& value, bool deduce = true, bool fromStructure = true);

/// The base type that the elements really have. Automation keeps VT_INT and VT_UINT in four bytes
/// where the system's own arrays have eight; those count as VT_I4 and VT_UI4.
VARTYPE StoredElementType(const VARIANT& value, bool fromStructure = true);

/// Reads, converts and stores the array in a VARIANT. A scalar counts as one element, and a host
/// item as the value that it keeps. Failures are the hxHostErrors named below.
class CHxSafeArray {
public:
    CHxSafeArray() = delete;

    /// Throws hxheWrongType for a type of unknown size.
    static std::size_t ElementSizeOf(const VARIANT& value);
    static std::size_t CountElements(const VARIANT& value);
    static hx::Shape GetDimensions(const VARIANT& value);

    /// The CompatibilityRatio of the value's elements with `type`.
    static int CountConvertible(const VARIANT& value, VARTYPE type, const TypeMatch& match = {});

    /// The elements as they lie, counted by a CompatibilityRatio. With `requireData`, anything but
    /// an array, a record or a host item's value is hxheArrayRequired.
    static ArrayData AccessData(const VARIANT& value, int ratio = 1, bool requireData = false);

    /// The value as elements of `type`, copied only when it has to be converted. Records are never
    /// made by conversion, only for a missing value. Throws hxheWrongType, hxheTooFewElements or
    /// hxheArrayRequired where the request forbids the change that would help.
    static ArrayData FromVariant(VARIANT& value, VARTYPE type, ArrayRequest request = {});

    /// For an input: converts as needed, but throws hxheTooFewElements rather than make zeros.
    static ArrayData CheckElementCount(VARIANT& value, VARTYPE type, std::size_t required,
                                       const GUID* record = nullptr);

    /// FromVariant for samples given by their size; three bytes are a colour triple.
    static ArrayData GetPointCount(VARIANT& value, std::size_t componentBytes, bool isFloat,
                                   bool isUnsigned, ArrayRequest request = {});

    /// The value with elements of a plain type, in the same shape with lower bounds of 0. Records
    /// add a fastest dimension for their fields, and nested arrays add theirs. Objects give their
    /// default value, a missing value gives a zero, scalars are coerced (and so rounded), and array
    /// elements go through ConvertElements. Throws hxheUnsupportedConversion or
    /// hxheUnequalElements.
    static hx::Variant Converted(const VARIANT& value, VARTYPE type);

    /// Converted, and sure to be readable through AccessData: a lone VARIANT or object becomes a
    /// vector of one.
    static hx::Variant ConvertedForAccess(const VARIANT& value, VARTYPE type);

    /// Converts in place, unless the value can be read as `type` already and `force` is not set.
    /// Tells whether it converted.
    static bool ConvertToType(VARIANT& value, VARTYPE type, bool force = false);

    /// A reference can take an array only when it is a lent one; otherwise this throws
    /// hxheUnusableReference, or with `raise` off gives false.
    static bool CheckStoreTarget(const VARIANT& target, bool raise = true);

    /// CHxVariant::SetSafeArray on a checked target.
    static std::size_t StoreShapedArray(VARIANT& target, const void* data, VARTYPE type,
                                        const hx::Shape& shape, bool copy = true);
    static std::size_t StoreTypedArray(VARIANT& target, const void* data, VARTYPE type,
                                       std::size_t count, bool copy = true);

    /// Stores samples given by their size. Colour triples triple the fastest dimension.
    static std::size_t StoreArray(VARIANT& target, const void* data, const hx::Shape& shape,
                                  std::size_t componentBytes, bool isFloat, bool isUnsigned,
                                  bool copy = true);

    /// Room for a result in a variable of the caller's. An array of a compatible type that is large
    /// enough is kept; with `checkShape` it must then have this shape, or more rows. Anything else
    /// is replaced by a zeroed array.
    static ArrayData PrepareResult(VARIANT& target, VARTYPE type, const hx::Shape& shape,
                                   bool checkShape = false);
};

} // namespace HXU
