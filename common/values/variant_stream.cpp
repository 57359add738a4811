// A record is: the type word; unless that is VT_EMPTY or VT_NULL, the element size; for an array,
// the dimension count, the size of the descriptor (not in version 1) and the descriptor as the
// writer had it in memory; then the elements.

#include "common/values/variant_stream.h"

#include "common/values/element_conversion.h"
#include "common/values/safe_array.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/flags.h"

#include <algorithm>
#include <utility>

namespace HXU {
namespace {

constexpr std::uint32_t kMagic = 0xFECDA987;
constexpr std::uint32_t kVersion1 = 0x00010000;
constexpr std::uint32_t kVersion2 = 0x00020000;
constexpr int kMaxNesting = 64;

/// The bytes of a descriptor before its bounds, by the writer's pointer width.
constexpr std::size_t kDescriptorHead32 = 16;
constexpr std::size_t kDescriptorHead64 = 24;
constexpr std::size_t kBoundSize = 8;

constexpr std::uint16_t kUnwrittenFeatures =
    FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_HAVEVARTYPE;
constexpr std::uint16_t kRefusedFeatures =
    FADF_RECORD | FADF_HAVEIID | FADF_UNKNOWN | FADF_DISPATCH | FADF_RESERVED;

/// The fewest bytes that an element takes: a type word, and a length with its terminator.
constexpr std::size_t kSmallestRecord = 4;
constexpr std::size_t kSmallestText = 6;

bool HasContent(VARTYPE type)
{
    return type != VT_EMPTY && type != VT_NULL;
}

bool IsStorable(VARTYPE type)
{
    const VARTYPE base = hx::BaseType(type);
    return !hx::HasAny(type, VT_BYREF | VT_VECTOR | VT_RESERVED) && type != VT_VARIANT &&
           base != VT_DISPATCH && base != VT_UNKNOWN && VarTypeSize(base) != 0;
}

bool IsStorable(const SAFEARRAY* array)
{
    return array && !hx::HasAny(array->fFeatures, kRefusedFeatures) && array->cDims >= 1 &&
           array->cDims <= kMaxDimensions && (array->pvData || hx::ElementCount(array) == 0);
}

void WriteDescriptor(hx::ByteWriter& out, const SAFEARRAY& array, std::uint32_t elementSize)
{
    out.U32(array.cDims).U32(kDescriptorHead64 + kBoundSize * array.cDims);
    const std::size_t start = out.Size();
    out.U16(array.cDims).U16(array.fFeatures & ~kUnwrittenFeatures).U32(elementSize);
    out.Zeros(start + kDescriptorHead64 - out.Size());
    for (const SAFEARRAYBOUND& bound : hx::Bounds(array))
        out.U32(bound.cElements).I32(bound.lLbound);
}

bool WriteNumbers(hx::ByteWriter& out, const VARIANT& value, ArrayData elements)
{
    const VARTYPE type = hx::BaseType(value.vt);
    const std::size_t size = elements.count * VarTypeSize(type);
    if (!std::in_range<std::uint32_t>(size))
        return false;

    std::vector<std::int64_t> widened;
    if (const VARTYPE stored = StoredElementType(value); stored != type) {
        widened.resize(elements.count);
        ConvertElements(stored, elements.data, type, widened.data(), elements.count);
        elements.data = widened.data();
    }
    out.U32(size).Append({static_cast<const std::uint8_t*>(elements.data), size});
    return true;
}

bool WriteToBuffer(hx::ByteWriter& out, const VARIANT& source, int depth)
{
    const VARIANT value = hx::Dereferenced(source);
    out.U32(value.vt);
    if (!HasContent(value.vt))
        return true;
    if (!IsStorable(value.vt))
        return false;

    const VARTYPE type = hx::BaseType(value.vt);
    out.U32(VarTypeSize(type));
    ArrayData elements{const_cast<void*>(hx::ValueArea(value)), 1};
    if (hx::HasAny(value.vt, VT_ARRAY)) {
        if (!IsStorable(value.parray) || depth >= kMaxNesting)
            return false;
        WriteDescriptor(out, *value.parray, VarTypeSize(type));
        elements = CHxSafeArray::AccessData(value);
    }

    if (type == VT_VARIANT) {
        return std::ranges::all_of(elements.As<VARIANT>(), [&](const VARIANT& nested) {
            return WriteToBuffer(out, nested, depth + 1);
        });
    }
    if (type != VT_BSTR)
        return WriteNumbers(out, value, elements);
    for (BSTR text : elements.As<BSTR>())
        out.U32(SysStringLen(text)).Append(hx::AsBytes(hx::View(text))).U16(0);
    return true;
}

/// Nothing that the bytes say is used before it is checked against the bytes that are left.
class RecordReader {
public:
    RecordReader(hx::ByteReader& in, std::uint32_t version) : in_(in), version_(version) {}

    hx::Variant ReadFromBuffer(int depth)
    {
        const auto word = static_cast<VARTYPE>(in_.U32());
        if (!HasContent(word))
            return word == VT_NULL ? hx::Variant::Null() : hx::Variant();
        hx::Require(IsStorable(word), E_INVALIDARG);

        // Only the sizes of pointers differ between writers, and those are not in the data.
        const VARTYPE type = hx::BaseType(word);
        const std::uint32_t elementSize = in_.U32();
        hx::Require(elementSize == VarTypeSize(type) || type == VT_BSTR || type == VT_VARIANT,
                    E_INVALIDARG);
        return hx::HasAny(word, VT_ARRAY) ? ReadArray(type, depth) : ReadScalar(type);
    }

private:
    hx::Variant ReadScalar(VARTYPE type)
    {
        if (type == VT_BSTR)
            return ReadText();
        const hx::ByteSpan bytes = ReadNumbers(type, 1);
        hx::Variant value;
        value.vt = type;
        std::memcpy(hx::ValueArea(value), bytes.data(), hx::ValueSize(type));
        return value;
    }

    hx::Variant ReadArray(VARTYPE type, int depth)
    {
        hx::Require(depth < kMaxNesting, E_INVALIDARG);
        hx::SafeArray owner = ReadDescriptor(type);
        SAFEARRAY* array = owner.Get();
        const std::size_t count = owner.Size();

        if (type == VT_VARIANT) {
            Allocate(array, kSmallestRecord);
            for (hx::Variant& element : owner.Elements<hx::Variant>())
                element = ReadFromBuffer(depth + 1);
        } else if (type == VT_BSTR) {
            Allocate(array, kSmallestText);
            for (hx::Bstr& element : owner.Elements<hx::Bstr>())
                element = ReadText();
        } else {
            const hx::ByteSpan bytes = ReadNumbers(type, count);
            hx::Check(SafeArrayAllocData(array));
            std::ranges::copy(bytes, static_cast<std::uint8_t*>(array->pvData));
        }
        return owner;
    }

    void Allocate(SAFEARRAY* array, std::size_t smallestElement) const
    {
        hx::Require(hx::ElementCount(array) <= in_.Remaining() / smallestElement, E_POINTER);
        hx::Check(SafeArrayAllocData(array));
    }

    /// Only the bounds are taken from the stored descriptor. The result has no data yet.
    hx::SafeArray ReadDescriptor(VARTYPE type)
    {
        const std::uint32_t dimensions = in_.U32();
        hx::Require(dimensions >= 1 && dimensions <= kMaxDimensions, E_INVALIDARG);
        hx::ByteReader head = in_.Sub(ReadHeadSize(dimensions * kBoundSize));
        hx::Require(head.U16() == dimensions, E_INVALIDARG);

        hx::SafeArray array;
        hx::Check(SafeArrayAllocDescriptorEx(type, dimensions, array.Put()));
        array.Get()->cbElements = static_cast<ULONG>(VarTypeSize(type));
        for (SAFEARRAYBOUND& bound : hx::Bounds(*array.Get()))
            bound = {in_.U32(), in_.I32()};
        return array;
    }

    std::size_t ReadHeadSize(std::size_t boundsSize)
    {
        if (version_ == kVersion2) {
            const std::size_t head = in_.U32() - boundsSize;
            hx::Require(head == kDescriptorHead32 || head == kDescriptorHead64, E_INVALIDARG);
            return head;
        }

        // Version 1 does not say. Where a 32-bit writer has its first bound, a count followed by
        // a zero, a 64-bit writer has its zeroed data pointer.
        hx::ByteReader ahead = hx::ByteReader(in_).Skip(kDescriptorHead32).Sub(boundsSize);
        const auto isBound = [&](std::size_t offset) {
            return ahead.Seek(offset).U32() != 0 && ahead.U32() == 0;
        };
        return isBound(0) && isBound(boundsSize - kBoundSize) ? kDescriptorHead32
                                                              : kDescriptorHead64;
    }

    hx::ByteSpan ReadNumbers(VARTYPE type, std::size_t count)
    {
        const std::uint32_t size = in_.U32();
        hx::Require(count <= size && size == count * VarTypeSize(type), E_INVALIDARG);
        return in_.Take(size);
    }

    hx::Bstr ReadText()
    {
        const std::uint32_t length = in_.U32();
        const hx::ByteSpan bytes = in_.Take((std::uint64_t{length} + 1) * sizeof(char16_t));
        hx::Bstr text = hx::Bstr::Attach(SysAllocStringLen(nullptr, length));
        hx::Require(text.Get(), E_OUTOFMEMORY);
        std::memcpy(text.Get(), bytes.data(), length * sizeof(char16_t));
        return text;
    }

    hx::ByteReader& in_;
    std::uint32_t version_;
};

} // namespace

std::optional<hx::Bytes> CHxVariantStream::Save(const VARIANT& value)
{
    hx::ByteWriter out;
    out.U32(kMagic).U32(kVersion2);
    return WriteToBuffer(out, value, 0) ? std::optional(out.Release()) : std::nullopt;
}

hx::Variant CHxVariantStream::Load(hx::ByteSpan block)
{
    hx::ByteReader in(block, hx::ByteOrder::Little, E_POINTER);
    const std::uint32_t magic = in.U32();
    const std::uint32_t version = in.U32();
    hx::Require(magic == kMagic && (version == kVersion1 || version == kVersion2), E_INVALIDARG);
    return RecordReader(in, version).ReadFromBuffer(0);
}

} // namespace HXU
