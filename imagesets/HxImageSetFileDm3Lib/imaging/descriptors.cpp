/*
 * Supplies the descriptor objects through which generic code learns the size, components, text
 * form and double values of an element type. A static table holds the constant answers, and
 * CreateDescriptor turns a row into either a ScalarDescriptor over a C++ type or a
 * CompoundDescriptor, which passes the work on each component to that component's own descriptor.
 * Component indexes are logical, so Red is 0 in each RGB variant, and a map chosen by the variant
 * turns them into byte offsets. A scalar descriptor must therefore exist before the compounds
 * built on it.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/value_text.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/data_type_descriptor.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/scalar_rules.h"

#include <array>
#include <cstring>
#include <limits>

namespace hx::dm {
namespace {

using enum DataTypeCategory;
using enum NumericKind;

// The scalars stand before the compounds that name them in componentCode; a scalar names itself.
// Bytes are the component count times the component's bytes, and bits are eight times that. A
// tuple's text width is that of its components plus brackets and commas: RGB UInt8 needs 3 * 3 + 2
// + 2 = 13. A complex number adds two characters, the sign and the "i": 2 * 14 + 2 = 30. Names
// repeat, so only the code identifies a type.
constexpr CatalogueEntry kCatalogue[] = {
    {14, "Binary", Scalar, Binary, 0, 1, 14, 1, 8, 5},
    {6, "Integer 1 Unsigned", Scalar, Unsigned, 0, 1, 6, 1, 8, 3},
    {9, "Integer 1 Signed", Scalar, Signed, 0, 1, 9, 1, 8, 4},
    {10, "Integer 2 Unsigned", Scalar, Unsigned, 0, 1, 10, 2, 16, 5},
    {1, "Integer 2 Signed", Scalar, Signed, 0, 1, 1, 2, 16, 6},
    {11, "Integer 4 Unsigned", Scalar, Unsigned, 0, 1, 11, 4, 32, 10},
    {7, "Integer 4 Signed", Scalar, Signed, 0, 1, 7, 4, 32, 11},
    {40, "Integer 8 Unsigned", Scalar, Unsigned, 0, 1, 40, 8, 64, 20},
    {39, "Integer 8 Signed", Scalar, Signed, 0, 1, 39, 8, 64, 20},
    {2, "Real 4", Scalar, Float, 0, 1, 2, 4, 32, 14},
    {12, "Real 8", Scalar, Float, 0, 1, 12, 8, 64, 25},
    {3, "Complex 8", Complex, Float, 0, 2, 2, 8, 64, 30},
    {13, "Complex 16", Complex, Float, 0, 2, 12, 16, 128, 52},
    {15, "RGB UInt8", Rgb, Unsigned, 0, 3, 6, 3, 24, 13},
    {16, "RGB UInt8", Rgb, Unsigned, 1, 3, 6, 3, 24, 13},
    {17, "RGB UInt16", Rgb, Unsigned, 0, 3, 10, 6, 48, 19},
    {18, "RGB Real 4", Rgb, Float, 0, 3, 2, 12, 96, 46},
    {19, "RGB Real 8", Rgb, Float, 0, 3, 12, 24, 192, 79},
    {20, "RGB", Rgba, Unsigned, 0, 4, 6, 4, 32, 17},
    {21, "RGB", Rgba, Unsigned, 1, 4, 6, 4, 32, 17},
    {22, "RGB", Rgba, Unsigned, 2, 4, 6, 4, 32, 17},
    {23, "RGB", Rgba, Unsigned, 3, 4, 6, 4, 32, 17},
    {24, "RGBA UInt16", Rgba, Unsigned, 0, 4, 10, 8, 64, 25},
    {25, "RGBA Real 4", Rgba, Float, 0, 4, 2, 16, 128, 61},
    {26, "RGBA Real 8", Rgba, Float, 0, 4, 12, 32, 256, 105},
    {29, "Point SInt16", Point, Signed, 0, 2, 1, 4, 32, 15},
    {30, "Point SInt16", Point, Signed, 1, 2, 1, 4, 32, 15},
    {31, "Point SSIZE_T", Point, Signed, 0, 2, 39, 16, 128, 43},
    {32, "Point Float32", Point, Float, 0, 2, 2, 8, 64, 31},
    {33, "Point Float64", Point, Float, 0, 2, 12, 16, 128, 53},
    {34, "Rect SInt16", Rect, Signed, 1, 4, 1, 8, 64, 29},
    {35, "Rect SSIZE_T", Rect, Signed, 1, 4, 39, 32, 256, 85},
    {36, "Rect Float32", Rect, Float, 1, 4, 2, 16, 128, 61},
    {37, "Rect Float32", Rect, Float, 0, 4, 2, 16, 128, 61},
    {38, "Rect Float64", Rect, Float, 0, 4, 12, 32, 256, 105},
};

/// What every descriptor answers from its catalogue entry.
class CatalogueDescriptor : public DataTypeDescriptor {
public:
    explicit CatalogueDescriptor(const CatalogueEntry& entry) : entry_(entry) {}

    std::uint32_t GetBitsPerElement() const override { return entry_.bits; }
    std::uint32_t GetBytesPerElement() const override { return entry_.bytes; }
    std::uint32_t GetComponentCount() const override { return entry_.components; }
    std::uint32_t GetDataTypeCode() const override { return entry_.code; }
    std::uint32_t GetLayoutVariant() const override { return entry_.layout; }
    const char* GetName() const override { return entry_.name; }
    DataTypeCategory GetCategory() const override { return entry_.category; }
    NumericKind GetNumericKind() const override { return entry_.kind; }
    std::uint32_t GetTextWidth() const override { return entry_.textWidth; }
    void CopyElement(void* destination, const void* source) const override
    {
        // Copies bytes rather than values, so a NaN keeps its bits and neither address needs
        // alignment. The two elements must not overlap.
        std::memcpy(destination, source, entry_.bytes);
    }

protected:
    // Held by reference: the entry must outlive the descriptor, as the rows of kCatalogue do.
    const CatalogueEntry& entry_;
};

// Element addresses come from byte offsets and strides and may be unaligned for T, where reading
// through a cast pointer would be undefined. T must be trivially copyable.
template <class T>
T LoadAs(const void* address)
{
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <class T>
void StoreAs(void* address, T value)
{
    std::memcpy(address, &value, sizeof value);
}

// The 64-bit types are tested before the general signed and unsigned cases, which would pass them
// through the 32-bit writers. Narrower integers widen to 32 bits, and a float to double, without
// loss.
template <class T>
bool FormatScalar(T value, char16_t*& cursor, char16_t* end)
{
    if constexpr (std::is_same_v<T, Binary8>)
        return WriteBoolText(value.value != 0, cursor, end);
    else if constexpr (std::is_floating_point_v<T>)
        return WriteDoubleText(value, cursor, end);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return WriteInt64Text(value, cursor, end);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return WriteUInt64Text(value, cursor, end);
    else if constexpr (std::is_signed_v<T>)
        return WriteInt32Text(value, cursor, end);
    else
        return WriteUInt32Text(value, cursor, end);
}

// The value may be assigned even when reading fails, so it counts only if the result is true;
// ParseText keeps it in a local for that reason. Integers of 8 and 16 bits are read as 32-bit
// numbers first and then brought to T.
template <class T>
bool ParseScalar(T& value, const char16_t*& cursor, const char16_t* end)
{
    if constexpr (std::is_same_v<T, Binary8>) {
        bool truth = false;
        const bool read = ReadBoolText(truth, cursor, end);
        value.value = truth;
        return read;
    } else if constexpr (std::is_floating_point_v<T>) {
        double number = 0;
        const bool read = ReadDoubleText(number, cursor, end);
        value = std::is_same_v<T, float> ? rules::RoundedToFloat(number) : number;
        return read;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return ReadInt64Text(value, cursor, end);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return ReadUInt64Text(value, cursor, end);
    } else if constexpr (std::is_signed_v<T>) {
        std::int32_t number = 0;
        const bool read = ReadInt32Text(number, cursor, end);
        value = rules::Saturated<T>(number);
        return read;
    } else {
        std::uint32_t number = 0;
        const bool read = ReadUInt32Text(number, cursor, end);
        value = rules::Saturated<T>(number);
        return read;
    }
}

// Floating types use the infinities as their extremes; numeric_limits<T>::min() would be the
// smallest positive normal number there, not the lowest one. For int16 the minimum is -32768, for
// an unsigned type it is 0. A `which` outside the enum falls through to zero.
template <class T>
T FillOf(FillValue which)
{
    if constexpr (std::is_same_v<T, Binary8>) {
        return Binary8{static_cast<std::uint8_t>(which == FillValue::Maximum)};
    } else if constexpr (std::is_floating_point_v<T>) {
        if (which == FillValue::Minimum)
            return -std::numeric_limits<T>::infinity();
        if (which == FillValue::Maximum)
            return std::numeric_limits<T>::infinity();
        return 0;
    } else {
        if (which == FillValue::Minimum)
            return std::numeric_limits<T>::min();
        if (which == FillValue::Maximum)
            return std::numeric_limits<T>::max();
        return 0;
    }
}

// T must have the size given in the entry, because loads and stores use sizeof(T) while
// CopyElement uses the entry's bytes. CreateDescriptor keeps the two in step.
template <class T>
class ScalarDescriptor final : public CatalogueDescriptor {
public:
    using CatalogueDescriptor::CatalogueDescriptor;

    void FillValues(FillValue which, void* first, std::uint64_t count,
                    std::int64_t stride) const override
    {
        const T value = FillOf<T>(which);
        auto* at = static_cast<std::uint8_t*>(first);
        // Writes only sizeof(T) bytes at each step and leaves the gaps alone. CompoundDescriptor
        // relies on this to fill one component across a whole run of elements.
        for (std::uint64_t i = 0; i < count; ++i, at += stride)
            StoreAs(at, value);
    }

    bool ElementsEqual(const void* a, const void* b) const override
    {
        // Binary elements compare by truth, so stored bytes 1 and 255 are equal. The other types
        // use ==, by which a NaN differs from itself and 0.0 equals -0.0.
        if constexpr (std::is_same_v<T, Binary8>)
            return (LoadAs<T>(a).value != 0) == (LoadAs<T>(b).value != 0);
        else
            return LoadAs<T>(a) == LoadAs<T>(b);
    }

    bool FormatText(const void* element, char16_t*& cursor, char16_t* end) const override
    {
        return FormatScalar(LoadAs<T>(element), cursor, end);
    }

    bool ParseText(void* destination, const char16_t*& cursor, const char16_t* end) const override
    {
        // Parsing moves a copy of the cursor, so a failure changes neither the caller's cursor nor
        // the destination.
        const char16_t* at = cursor;
        T value{};
        if (!ParseScalar(value, at, end))
            return false;
        if (destination != nullptr)
            StoreAs(destination, value);
        cursor = at;
        return true;
    }

    // Judges one character without its place in the text; passing here does not mean that the
    // whole text will parse.
    bool AcceptsTextCharacter(char16_t c) const override
    {
        if constexpr (std::is_same_v<T, Binary8>)
            return IsBooleanTextChar(c, 1);
        else if constexpr (std::is_floating_point_v<T>)
            return (CharClasses(c) & kNumberChar) != 0;
        else
            return (CharClasses(c) & (kDecimalDigit | kSignChar)) != 0;
    }

    const DataTypeDescriptor* GetComponentType(std::uint32_t) const override { return this; }
    std::uint32_t GetComponentOffset(std::uint32_t) const override { return 0; }
    const char* GetComponentName(std::uint32_t) const override { return ""; }

    std::uint32_t ExportDoubles(const void* element, double*& cursor, double* end) const override
    {
        if (cursor < end) {
            const T value = LoadAs<T>(element);
            if constexpr (std::is_same_v<T, std::uint64_t>)
                *cursor++ = rules::FromUInt64(value);
            else
                *cursor++ = rules::Widened(value);
        }
        // The count is the same whether or not there was room, so a call with an empty range tells
        // how many doubles are needed. How many were written shows only in the cursor.
        return 1;
    }

    std::uint32_t ImportDoubles(void* destination, const double*& cursor,
                                const double* end) const override
    {
        // When the input has run out, the destination keeps its value, yet the component is still
        // counted.
        if (cursor < end)
            StoreAs(destination, FromDouble<T>(*cursor++));
        return 1;
    }
};

// The first two arrays are indexed by logical component: `positions` gives its slot in memory,
// counted in components, and `names` its name. `textOrder` gives the logical component to print at
// each place. Types with fewer than four components leave the remaining slots zero or null, so an
// index must be checked against the component count first.
struct ComponentLayout {
    std::array<std::uint32_t, 4> positions;
    std::array<const char*, 4> names;
    std::array<std::uint32_t, 4> textOrder;
};

// The variant changes only the memory positions; names and text order stay the same, so all
// variants of a category read and write the same text.
ComponentLayout LayoutOf(DataTypeCategory category, std::uint32_t variant)
{
    switch (category) {
    case Complex:
        return {{0, 1}, {"Real", "Imaginary"}, {0, 1}};
    case Rgb:
        return {variant == 0 ? std::array<std::uint32_t, 4>{0, 1, 2}
                             : std::array<std::uint32_t, 4>{2, 1, 0},
                {"Red", "Green", "Blue"},
                {0, 1, 2}};
    case Rgba: {
        // Each row maps Red, Green, Blue and Alpha to their slots. Row 2, {1, 2, 3, 0}, therefore
        // means that memory holds Alpha, Red, Green, Blue. The variant indexes this table directly
        // and must be 0 to 3.
        static constexpr std::array<std::uint32_t, 4> kPositions[] = {
            {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 2, 3, 0}, {2, 1, 0, 3}};
        return {kPositions[variant], {"Red", "Green", "Blue", "Alpha"}, {0, 1, 2, 3}};
    }
    case Point:
        return {variant == 0 ? std::array<std::uint32_t, 4>{0, 1}
                             : std::array<std::uint32_t, 4>{1, 0},
                {"X", "Y"},
                {0, 1}};
    // Only rectangles arrive here, since CreateDescriptor builds no compound for a scalar entry.
    default:
        return {variant == 0 ? std::array<std::uint32_t, 4>{0, 1, 2, 3}
                             : std::array<std::uint32_t, 4>{1, 0, 3, 2},
                {"Left", "Top", "Bottom", "Right"},
                {1, 0, 3, 2}};
    }
}

void SkipBlanks(const char16_t*& cursor, const char16_t* end)
{
    while (cursor < end && (CharClasses(*cursor) & kBlank) != 0)
        ++cursor;
}

/// Complex numbers, colours, points and rectangles: components of one scalar type.
class CompoundDescriptor final : public CatalogueDescriptor {
public:
    // The component must not be null and must be the descriptor for entry.componentCode, as
    // offsets are computed from its size.
    CompoundDescriptor(const CatalogueEntry& entry, DescriptorRef component)
        : CatalogueDescriptor(entry),
          component_(std::move(component)),
          layout_(LayoutOf(entry.category, entry.layout))
    {
    }

    void FillValues(FillValue which, void* first, std::uint64_t count,
                    std::int64_t stride) const override
    {
        // The stride stays that of the whole element; only the starting address moves from
        // component to component.
        for (std::uint32_t i = 0; i < entry_.components; ++i)
            component_->FillValues(which, At(first, i), count, stride);
    }

    bool ElementsEqual(const void* a, const void* b) const override
    {
        for (std::uint32_t i = 0; i < entry_.components; ++i)
            if (!component_->ElementsEqual(At(a, i), At(b, i)))
                return false;
        return true;
    }

    bool FormatText(const void* element, char16_t*& cursor, char16_t* end) const override
    {
        return entry_.category == Complex ? FormatComplex(element, cursor, end)
                                          : FormatTuple(element, cursor, end);
    }

    bool ParseText(void* destination, const char16_t*& cursor, const char16_t* end) const override
    {
        return entry_.category == Complex ? ParseComplex(destination, cursor, end)
                                          : ParseTuple(destination, cursor, end);
    }

    bool AcceptsTextCharacter(char16_t c) const override
    {
        // Adds the characters that the compound's own syntax needs to those of its components.
        const std::u16string_view extra = entry_.category == Complex ? u"+-i" : u"(),";
        return component_->AcceptsTextCharacter(c) || extra.find(c) != std::u16string_view::npos;
    }

    const DataTypeDescriptor* GetComponentType(std::uint32_t) const override
    {
        return component_.get();
    }

    std::uint32_t GetComponentOffset(std::uint32_t index) const override
    {
        if (index >= entry_.components)
            return 0;
        // For type 16, Red has position 2 and a size of 1 byte, so its offset is 2; for type 30, X
        // has position 1 and a size of 2, so its offset is also 2.
        return layout_.positions[index] * component_->GetBytesPerElement();
    }

    const char* GetComponentName(std::uint32_t index) const override
    {
        return index < entry_.components ? layout_.names[index] : "";
    }

    std::uint32_t ExportDoubles(const void* element, double*& cursor, double* end) const override
    {
        std::uint32_t count = 0;
        // The doubles come out in logical order, Red first even where memory starts with Blue. The
        // cursor is shared by all components: an RGB element with room for two doubles writes Red
        // and Green and returns 3.
        for (std::uint32_t i = 0; i < entry_.components; ++i)
            count += component_->ExportDoubles(At(element, i), cursor, end);
        return count;
    }

    std::uint32_t ImportDoubles(void* destination, const double*& cursor,
                                const double* end) const override
    {
        std::uint32_t count = 0;
        // Takes the doubles in the order in which ExportDoubles gives them. If they run out early,
        // the remaining components are left as they were.
        for (std::uint32_t i = 0; i < entry_.components; ++i)
            count += component_->ImportDoubles(At(destination, i), cursor, end);
        return count;
    }

private:
    // Keeps the constness of the pointer passed in, so that one helper serves reading and writing.
    template <class Pointer>
    Pointer At(Pointer element, std::uint32_t index) const
    {
        using Byte = std::conditional_t<std::is_const_v<std::remove_pointer_t<Pointer>>,
                                        const std::uint8_t, std::uint8_t>;
        return static_cast<Byte*>(element) + GetComponentOffset(index);
    }

    bool IsNegative(const void* component) const
    {
        double value = 0;
        double* cursor = &value;
        component_->ExportDoubles(component, cursor, cursor + 1);
        // False for -0.0 and for a NaN, so FormatComplex writes '+' before either and leaves its
        // bits alone.
        return value < 0;
    }

    /// Flips the sign bit, which negates a float or a double.
    void Negate(void* component) const
    {
        auto* bytes = static_cast<std::uint8_t*>(component);
        // The sign sits in the last byte only when the low byte comes first in memory, as on
        // little-endian machines: byte 3 of a float, byte 7 of a double. An integer would not be
        // negated this way; the callers are the complex routines, whose components are float or
        // double.
        bytes[component_->GetBytesPerElement() - 1] ^= 0x80;
    }

    bool FormatComplex(const void* element, char16_t*& cursor, char16_t* end) const
    {
        // The element is const and its imaginary part may have to change sign, so the work is done
        // on a copy. 16 bytes hold the largest complex type, two doubles.
        std::array<std::uint8_t, 16> copy{};
        CopyElement(copy.data(), element);
        void* imaginary = At(static_cast<void*>(copy.data()), 1);
        const bool negative = IsNegative(imaginary);
        if (negative)
            Negate(imaginary);
        // The sign is written apart from the number because the "i" stands between them, as in
        // a-ib. The chain stops at the first part that does not fit, and the parts before it stay
        // written.
        return component_->FormatText(At(static_cast<void*>(copy.data()), 0), cursor, end) &&
               PutWideChar(negative ? u'-' : u'+', cursor, end) && PutWideChar(u'i', cursor, end) &&
               component_->FormatText(imaginary, cursor, end);
    }

    // A failure leaves the cursor where the failing step left it.
    bool ParseComplex(void* destination, const char16_t*& cursor, const char16_t* end) const
    {
        // Both parts are read into scratch memory, so the destination changes only after the whole
        // text has matched.
        std::array<std::uint8_t, 16> scratch{};
        void* real = At(static_cast<void*>(scratch.data()), 0);
        void* imaginary = At(static_cast<void*>(scratch.data()), 1);
        if (!component_->ParseText(real, cursor, end))
            return false;
        SkipBlanks(cursor, end);
        // Blanks may surround the sign, but one must be present: a real number alone is refused.
        const bool negative = MatchWideChar(u'-', cursor, end);
        if (!negative && !MatchWideChar(u'+', cursor, end))
            return false;
        SkipBlanks(cursor, end);
        if (!MatchWideChar(u'i', cursor, end) || !component_->ParseText(imaginary, cursor, end))
            return false;
        // The sign stood before the "i", out of reach of the component's parser, and is applied
        // here.
        if (negative)
            Negate(imaginary);
        if (destination != nullptr)
            CopyElement(destination, scratch.data());
        return true;
    }

    bool FormatTuple(const void* element, char16_t*& cursor, char16_t* end) const
    {
        for (std::uint32_t k = 0; k < entry_.components; ++k) {
            // The opening bracket goes before the first component and a comma before each later
            // one. Components follow the text order, not memory, so types 15 and 16 print the same
            // colour alike.
            if (!PutWideChar(k == 0 ? u'(' : u',', cursor, end) ||
                !component_->FormatText(At(element, layout_.textOrder[k]), cursor, end))
                return false;
        }
        return PutWideChar(u')', cursor, end);
    }

    bool ParseTuple(void* destination, const char16_t*& cursor, const char16_t* end) const
    {
        // 32 bytes hold the largest tuples, four components of 8 bytes each.
        std::array<std::uint8_t, 32> scratch{};
        const char16_t* at = cursor;
        SkipBlanks(at, end);
        if (!MatchWideChar(u'(', at, end))
            return false;
        for (std::uint32_t k = 0; k < entry_.components; ++k) {
            void* component = At(static_cast<void*>(scratch.data()), layout_.textOrder[k]);
            if (!component_->ParseText(component, at, end))
                return false;
            SkipBlanks(at, end);
            const bool last = k + 1 == entry_.components;
            // The separator enforces the exact number of components: for an RGB type, "(1,2)"
            // fails at the bracket, where a comma is required.
            if (!MatchWideChar(last ? u')' : u',', at, end))
                return false;
        }
        if (destination != nullptr)
            CopyElement(destination, scratch.data());
        // The caller's cursor moves only now, so each earlier return leaves it at the start of the
        // tuple.
        cursor = at;
        return true;
    }

    // Shared ownership keeps the component alive as long as this object. GetComponentType hands
    // out a bare pointer, which does not extend that life.
    DescriptorRef component_;
    ComponentLayout layout_;
};

} // namespace

// The table has static storage, so the pointer and the entries behind it stay valid for
// descriptors that refer to them.
const CatalogueEntry* Catalogue(std::size_t& count)
{
    count = std::size(kCatalogue);
    return kCatalogue;
}

DescriptorRef CreateDescriptor(const CatalogueEntry& entry, DescriptorRef component)
{
    // Only compounds use `component`; for a scalar entry it is ignored and may be null.
    if (entry.category != Scalar)
        return std::make_shared<CompoundDescriptor>(entry, std::move(component));
    switch (entry.code) {
    case kTypeBinary:
        return std::make_shared<ScalarDescriptor<Binary8>>(entry);
    case kTypeInt8:
        return std::make_shared<ScalarDescriptor<std::int8_t>>(entry);
    case kTypeUInt8:
        return std::make_shared<ScalarDescriptor<std::uint8_t>>(entry);
    case kTypeInt16:
        return std::make_shared<ScalarDescriptor<std::int16_t>>(entry);
    case kTypeUInt16:
        return std::make_shared<ScalarDescriptor<std::uint16_t>>(entry);
    case kTypeInt32:
        return std::make_shared<ScalarDescriptor<std::int32_t>>(entry);
    case kTypeUInt32:
        return std::make_shared<ScalarDescriptor<std::uint32_t>>(entry);
    case kTypeInt64:
        return std::make_shared<ScalarDescriptor<std::int64_t>>(entry);
    case kTypeUInt64:
        return std::make_shared<ScalarDescriptor<std::uint64_t>>(entry);
    case kTypeFloat:
        return std::make_shared<ScalarDescriptor<float>>(entry);
    // Code 12 is served here, as would be any scalar code without a case above. A new scalar row
    // in the table therefore needs its own case, or it would be handled as a double whatever its
    // size.
    default:
        return std::make_shared<ScalarDescriptor<double>>(entry);
    }
}

} // namespace hx::dm
