/*
 * Carries tag values to and from VARIANTs, with the TIFF type of the tag deciding the element type
 * both ways. GetTagVarType maps the TIFF type to a VARTYPE, and VisitNumberType turns that into a
 * C++ type for the lambda that copies the data. PutTagValue needs a tag whose type is known, so a
 * new private tag has to go through AddPrivateTag first.
 */
#include "HxStreamLib/formats/tiff/tag_values.h"

#include "HxStreamLib/core/messages.h"
#include "common/values/arrays.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

using tiff::TiffTagEntry;

// Signed and unsigned types share a VARTYPE and keep their bits, so a TIFF_SHORT of 65535 is read
// as -1. Callers replace the VT_I4 of rationals with VT_R4.
VARTYPE GetTagVarType(TIFFDataType type)
{
    switch (type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
        return VT_UI1;
    case TIFF_ASCII:
        return VT_BSTR;
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return VT_I2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
        return VT_I4;
    case TIFF_FLOAT:
        return VT_R4;
    case TIFF_DOUBLE:
        return VT_R8;
    default:
        return VT_EMPTY;
    }
}

bool IsRational(TIFFDataType type)
{
    return type == TIFF_RATIONAL || type == TIFF_SRATIONAL;
}

/// Calls `visitor` with a zero of the C++ type of a numeric tag.
template <class Visitor>
auto VisitNumberType(VARTYPE type, Visitor&& visitor)
{
    // Callers sort out VT_EMPTY and VT_BSTR beforehand, as the default would take them for
    // doubles. The return type is deduced, so the visitor must return the same type for each
    // number type.
    switch (type) {
    case VT_UI1:
        return visitor(std::uint8_t{});
    case VT_I2:
        return visitor(std::int16_t{});
    case VT_I4:
        return visitor(std::int32_t{});
    case VT_R4:
        return visitor(float{});
    default:
        return visitor(double{});
    }
}

TiffTagEntry EntryOf(TIFFDataType type, const VARIANT& value)
{
    if (type == TIFF_ASCII) {
        Require(value.vt == VT_BSTR, E_INVALIDARG);
        return TiffTagEntry::OfText(ToWindows1252(View(value.bstrVal)));
    }
    return VisitNumberType(IsRational(type) ? VT_R4 : GetTagVarType(type),
                           [&]<class Number>(Number) {
                               return TiffTagEntry::Of(type, HXU::ArrayArgument<Number>(value));
                           });
}

} // namespace

Variant GetTagValue(const tiff::DirectoryTags& tags, LONG key)
{
    const VARTYPE type = GetTagVarType(tags.TypeOf(key));
    if (type == VT_EMPTY)
        return {};
    const std::optional<TiffTagEntry> entry = tags.Get(key);
    Require(entry, kInvalidTag);
    if (type == VT_BSTR)
        return FromWindows1252(*entry->Text());
    Require(entry->Count() != 1 || !IsRational(entry->type), kInvalidTag);

    // Rationals are held as the floats that libtiff gives, which integers would give as bits; they
    // are put as floats too.
    const VARTYPE elements = IsRational(entry->type) ? VT_R4 : type;
    return VisitNumberType(elements, [&]<class Number>(Number) -> Variant {
        if (entry->Count() == 1)
            return Load<Number>(entry->data.data());
        Variant array = HXU::NewArray<Number>(entry->Count());
        // Bytes are copied unconverted, so Number must be as large as an element of the entry.
        std::ranges::copy(entry->data, AsMutableBytes(array.Elements<Number>()).begin());
        return array;
    });
}

void PutTagValue(tiff::DirectoryTags& tags, LONG key, const VARIANT& value)
{
    const TIFFDataType type = tags.TypeOf(key);
    Require(GetTagVarType(type) != VT_EMPTY, kInvalidTag);
    // A VARIANT that refers to another is resolved first, because EntryOf compares `vt` with plain
    // VT_BSTR.
    Require(tags.Set(key, EntryOf(type, Dereferenced(value))), kInvalidTag);
}

void AddPrivateTag(tiff::DirectoryTags& tags, LONG key, hxTiffTagDataType type)
{
    if (tags.TypeOf(key) != TIFF_NOTYPE)
        return;
    const LONG number = type;
    // TIFF numbers these types from 1 to 12. TIFF_UNDEFINED, 7, passes too, though GetTagValue
    // returns an empty value for it.
    Require(number >= TIFF_BYTE && number <= TIFF_DOUBLE, E_INVALIDARG);
    tags.SetPrivate(Narrow<std::uint16_t>(key, kInvalidTag),
                    {static_cast<TIFFDataType>(number), {}});
}

} // namespace hx::stream
