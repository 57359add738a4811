#include "platform/automation/safe_array.h"

#include "platform/automation/record_info.h"
#include "platform/automation/variant.h"
#include "platform/base/flags.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <sys/mman.h>

using namespace hx;

namespace {

/// What lies in front of every descriptor that is allocated here. Where no IID is kept, it also
/// tells of data made in the descriptor's block: none of the array's features may say so, since
/// callers see and store them.
union Prefix {
    IID iid;
    struct {
        void* inlineData;
        std::uint32_t unused;
        std::uint32_t type;
    } plain;
    struct {
        void* inlineData;
        IRecordInfo* info;
    } record;
};
static_assert(sizeof(Prefix) == 16);

constexpr std::uint16_t kBorrowedData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
constexpr std::uint16_t kBorrowedDescriptor = FADF_AUTO | FADF_EMBEDDED;
constexpr std::uint16_t kOwningElements = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;
constexpr std::uint16_t kUsesPrefix = FADF_RECORD | FADF_HAVEIID | FADF_HAVEVARTYPE;
constexpr std::size_t kTooLarge = std::numeric_limits<std::size_t>::max();

/// A small array's data follow its descriptor in one block, so that making it is one allocation;
/// larger data lie apart, so that a redimension frees them.
constexpr std::size_t kMostDataInline = 4096;

Prefix& PrefixOf(const SAFEARRAY& array)
{
    return reinterpret_cast<Prefix*>(const_cast<SAFEARRAY*>(&array))[-1];
}

std::size_t SaturatedProduct(std::size_t a, std::size_t b)
{
    std::size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kTooLarge : product;
}

/// Filling a large array otherwise takes far less time than faulting its pages in one by one.
void PreferHugePages(void* data, std::size_t size)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (std::align(kHugePage, kHugePage, data, size))
        madvise(data, size - size % kHugePage, MADV_HUGEPAGE);
}

/// Never null on success, so that an empty array can be told from one without data.
void* AllocateZeroed(std::size_t count, std::size_t elementSize)
{
    const std::size_t size = SaturatedProduct(count, elementSize);
    if (size > std::size_t{std::numeric_limits<std::ptrdiff_t>::max()})
        return nullptr;
    void* data = std::calloc(std::max<std::size_t>(size, 1), 1);
    if (data)
        PreferHugePages(data, size);
    return data;
}

std::size_t DescriptorSize(std::size_t dimensions)
{
    return sizeof(SAFEARRAY) + (dimensions - 1) * sizeof(SAFEARRAYBOUND);
}

/// Where data made with the descriptor begin: aligned as any allocation is.
std::size_t InlineDataOffset(std::size_t dimensions)
{
    constexpr std::size_t kAlignment = alignof(std::max_align_t);
    return (DescriptorSize(dimensions) + kAlignment - 1) / kAlignment * kAlignment;
}

void* InlineData(SAFEARRAY& array)
{
    return reinterpret_cast<std::byte*>(&array) + InlineDataOffset(array.cDims);
}

bool HoldsDataInline(const SAFEARRAY& array)
{
    return !HasAny(array.fFeatures, FADF_HAVEIID) && array.pvData &&
           array.pvData == PrefixOf(array).plain.inlineData;
}

/// Frees the data unless they came with the descriptor.
void ReplaceData(SAFEARRAY& array, void* data)
{
    if (!HoldsDataInline(array))
        std::free(array.pvData);
    array.pvData = data;
}

/// The size of the data that a new array of `count` elements of `size` bytes carries in its
/// descriptor's block, if they are few enough.
std::optional<std::size_t> InlineDataSize(std::size_t count, std::size_t size)
{
    const std::size_t total = SaturatedProduct(count, size);
    if (total > kMostDataInline)
        return std::nullopt;
    return total;
}

/// A zeroed descriptor, with zeroed room for data after it when a size is given.
HRESULT AllocDescriptor(UINT dimensions, std::optional<std::size_t> dataSize,
                        SAFEARRAY** array) noexcept
{
    if (!array)
        return E_POINTER;
    if (dimensions == 0 || !std::in_range<std::uint16_t>(dimensions))
        return E_INVALIDARG;

    const std::size_t size =
        dataSize ? InlineDataOffset(dimensions) + *dataSize : DescriptorSize(dimensions);
    // Not calloc, which passes by the allocator's cache of small blocks (nor malloc, which the
    // compiler would join with the zeroing into calloc).
    auto* prefix = static_cast<Prefix*>(::operator new(sizeof(Prefix) + size, std::nothrow));
    if (!prefix)
        return E_OUTOFMEMORY;
    std::memset(prefix, 0, sizeof(Prefix) + size);
    *array = reinterpret_cast<SAFEARRAY*>(prefix + 1);
    (*array)->cDims = static_cast<std::uint16_t>(dimensions);
    if (dataSize)
        (*array)->pvData = prefix->plain.inlineData = InlineData(**array);
    return S_OK;
}

HRESULT AllocDescriptorEx(VARTYPE type, UINT dimensions, std::optional<std::size_t> dataSize,
                          SAFEARRAY** array) noexcept
{
    if (type != VT_RECORD && ValueSize(type) == 0)
        return DISP_E_BADVARTYPE;
    if (const HRESULT result = AllocDescriptor(dimensions, dataSize, array); FAILED(result))
        return result;

    SAFEARRAY& created = **array;
    created.fFeatures = OwnershipFeature(type);
    created.cbElements = static_cast<ULONG>(ValueSize(type));
    if (type != VT_RECORD) {
        created.fFeatures |= FADF_HAVEVARTYPE;
        PrefixOf(created).plain.type = type;
    }
    return S_OK;
}

std::byte* ElementAt(const SAFEARRAY& array, std::size_t index)
{
    return static_cast<std::byte*>(array.pvData) + index * array.cbElements;
}

void ClearElement(const SAFEARRAY& array, void* element)
{
    if (HasAny(array.fFeatures, FADF_VARIANT))
        VariantClear(static_cast<VARIANT*>(element));
    else if (HasAny(array.fFeatures, FADF_BSTR))
        static_cast<Bstr*>(element)->Put();
    else if (HasAny(array.fFeatures, FADF_UNKNOWN | FADF_DISPATCH))
        static_cast<ComPtr<IUnknown>*>(element)->Reset();
}

void ClearElements(const SAFEARRAY& array, std::size_t first)
{
    if (!array.pvData || !HasAny(array.fFeatures, kOwningElements))
        return;
    const std::size_t count = ElementCount(&array);
    for (std::size_t i = first; i < count; ++i)
        ClearElement(array, ElementAt(array, i));
}

template <class Owner>
void AssignAs(void* target, const void* source)
{
    *static_cast<Owner*>(target) = *static_cast<const Owner*>(source);
}

/// `target` holds a valid element, which is replaced.
void AssignElement(const SAFEARRAY& array, void* target, const void* source)
{
    if (HasAny(array.fFeatures, FADF_VARIANT))
        AssignAs<Variant>(target, source);
    else if (HasAny(array.fFeatures, FADF_BSTR))
        AssignAs<Bstr>(target, source);
    else if (HasAny(array.fFeatures, FADF_UNKNOWN | FADF_DISPATCH))
        AssignAs<ComPtr<IUnknown>>(target, source);
    else
        std::memmove(target, source, array.cbElements);
}

std::byte* Locate(const SAFEARRAY* array, const LONG* indices)
{
    Require(array && array->pvData && indices, E_INVALIDARG);
    std::size_t offset = 0;
    const LONG* index = indices + array->cDims;
    for (const SAFEARRAYBOUND& bound : Bounds(*array)) {
        const std::int64_t position = std::int64_t{*--index} - bound.lLbound;
        Require(position >= 0 && position < bound.cElements, DISP_E_BADINDEX);
        offset = offset * bound.cElements + position;
    }
    return ElementAt(*array, offset);
}

const SAFEARRAYBOUND& BoundOf(const SAFEARRAY* array, UINT dimension)
{
    Require(array, E_INVALIDARG);
    Require(dimension >= 1 && dimension <= array->cDims, DISP_E_BADINDEX);
    return Bounds(*array)[array->cDims - dimension];
}

/// A descriptor of `count` elements in all, made with its data where they are small and of a plain
/// type; the data of any other are left to make.
SafeArray NewDescriptor(VARTYPE type, std::size_t dimensions, std::size_t count,
                        IRecordInfo* record)
{
    const std::optional<std::size_t> inlineSize =
        type == VT_RECORD ? std::nullopt : InlineDataSize(count, ValueSize(type));
    SafeArray array;
    Check(AllocDescriptorEx(type, Narrow<UINT>(dimensions, E_INVALIDARG), inlineSize, array.Put()));
    if (type == VT_RECORD) {
        Require(record, E_INVALIDARG);
        Check(record->GetSize(&array.Get()->cbElements));
        PrefixOf(*array.Get()).record.info = ComPtr(record).Detach();
    }
    return array;
}

/// Makes the data of a new descriptor that does not carry them.
void AllocMissingData(SAFEARRAY& array)
{
    if (!array.pvData)
        Check(SafeArrayAllocData(&array));
}

SafeArray NewArray(VARTYPE type, const Shape& shape, IRecordInfo* record)
{
    SafeArray array = NewDescriptor(type, shape.Rank(), shape.ElementCount(), record);
    std::ranges::transform(shape, Bounds(*array.Get()).begin(), [](std::size_t count) {
        return SAFEARRAYBOUND{Narrow<ULONG>(count, E_OUTOFMEMORY), 0};
    });
    AllocMissingData(*array.Get());
    return array;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds) noexcept
{
    return SafeArrayCreateEx(type, dimensions, bounds, nullptr);
}

SAFEARRAY* SafeArrayCreateEx(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds,
                             void* extra) noexcept
{
    SAFEARRAY* created = nullptr;
    ToHResult([&] {
        Require(bounds, E_INVALIDARG);
        std::size_t count = 1;
        for (const SAFEARRAYBOUND& bound : std::span(bounds, dimensions))
            count = SaturatedProduct(count, bound.cElements);
        SafeArray array = NewDescriptor(type, dimensions, count, static_cast<IRecordInfo*>(extra));
        std::reverse_copy(bounds, bounds + dimensions, Bounds(*array.Get()).begin());
        AllocMissingData(*array.Get());
        created = array.Detach();
    });
    return created;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) noexcept
{
    const SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayAllocDescriptor(UINT dimensions, SAFEARRAY** array) noexcept
{
    return AllocDescriptor(dimensions, std::nullopt, array);
}

HRESULT SafeArrayAllocDescriptorEx(VARTYPE type, UINT dimensions, SAFEARRAY** array) noexcept
{
    return AllocDescriptorEx(type, dimensions, std::nullopt, array);
}

HRESULT SafeArrayAllocData(SAFEARRAY* array) noexcept
{
    if (!array)
        return E_INVALIDARG;
    array->pvData = AllocateZeroed(ElementCount(array), array->cbElements);
    return array->pvData ? S_OK : E_OUTOFMEMORY;
}

HRESULT SafeArrayDestroyData(SAFEARRAY* array) noexcept
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks != 0)
        return DISP_E_ARRAYISLOCKED;
    if (!HasAny(array->fFeatures, kBorrowedData)) {
        ClearElements(*array, 0);
        ReplaceData(*array, nullptr);
    }
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept
{
    if (!array)
        return S_OK;
    if (const HRESULT result = SafeArrayDestroyData(array); FAILED(result))
        return result;
    if (HasAny(array->fFeatures, kBorrowedDescriptor))
        return S_OK;

    Prefix& prefix = PrefixOf(*array);
    if (HasAny(array->fFeatures, FADF_RECORD) && prefix.record.info)
        prefix.record.info->Release();
    ::operator delete(&prefix);
    return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) noexcept
{
    return ToHResult([&] {
        Require(copy, E_INVALIDARG);
        *copy = SafeArray::CopyOf(array).Detach();
    });
}

HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound) noexcept
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (array->cLocks != 0 || HasAny(array->fFeatures, FADF_FIXEDSIZE | kBorrowedData))
        return DISP_E_ARRAYISLOCKED;

    std::size_t count = bound->cElements;
    for (const SAFEARRAYBOUND& inner : Bounds(*array).subspan(1))
        count = SaturatedProduct(count, inner.cElements);
    void* data = AllocateZeroed(count, array->cbElements);
    if (!data)
        return E_OUTOFMEMORY;

    if (array->pvData)
        std::memcpy(data, array->pvData, std::min(count, ElementCount(array)) * array->cbElements);
    ClearElements(*array, count);
    ReplaceData(*array, data);
    array->rgsabound[0] = *bound;
    return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* array) noexcept
{
    return array ? array->cDims : 0;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dimension, LONG* bound) noexcept
{
    return ToHResult([&] { Out(bound) = BoundOf(array, dimension).lLbound; });
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dimension, LONG* bound) noexcept
{
    return ToHResult([&] {
        const SAFEARRAYBOUND& range = BoundOf(array, dimension);
        Out(bound) = static_cast<LONG>(std::int64_t{range.lLbound} + range.cElements - 1);
    });
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* type) noexcept
{
    if (!array || !type)
        return E_INVALIDARG;
    if (HasAny(array->fFeatures, FADF_HAVEVARTYPE)) {
        *type = static_cast<VARTYPE>(PrefixOf(*array).plain.type);
        return S_OK;
    }
    for (VARTYPE candidate : {VT_RECORD, VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT}) {
        if (HasAny(array->fFeatures, OwnershipFeature(candidate))) {
            *type = candidate;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT SafeArrayGetRecordInfo(const SAFEARRAY* array, IRecordInfo** info) noexcept
{
    if (!array || !info || !HasAny(array->fFeatures, FADF_RECORD))
        return E_INVALIDARG;
    *info = ComPtr(PrefixOf(*array).record.info).Detach();
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept
{
    if (!array || !data)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* value) noexcept
{
    return ToHResult([&] {
        Require(value, E_INVALIDARG);
        const std::byte* element = Locate(array, indices);
        std::memset(value, 0, array->cbElements);
        AssignElement(*array, value, element);
    });
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) noexcept
{
    return ToHResult([&] {
        std::byte* element = Locate(array, indices);
        const bool isPointer = HasAny(array->fFeatures, FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH);
        Require(isPointer || value, E_INVALIDARG);
        AssignElement(*array, element, isPointer ? &value : value);
    });
}

namespace hx {

std::size_t Shape::ElementCount() const
{
    std::size_t product = 1;
    for (std::size_t count : counts_)
        product = SaturatedProduct(product, count);
    return product;
}

Shape& Shape::Append(const Shape& inner)
{
    counts_.insert(counts_.end(), inner.begin(), inner.end());
    return *this;
}

Shape ShapeOf(const SAFEARRAY* array)
{
    Shape shape;
    if (array) {
        for (const SAFEARRAYBOUND& bound : Bounds(*array))
            shape.Append(bound.cElements);
    }
    return shape;
}

std::size_t ElementCount(const SAFEARRAY* array) noexcept
{
    if (!array || array->cDims == 0)
        return 0;
    std::size_t product = 1;
    for (const SAFEARRAYBOUND& bound : Bounds(*array))
        product = SaturatedProduct(product, bound.cElements);
    return product;
}

std::uint16_t OwnershipFeature(VARTYPE type) noexcept
{
    switch (type) {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_VARIANT:
        return FADF_VARIANT;
    case VT_RECORD:
        return FADF_RECORD;
    default:
        return 0;
    }
}

std::size_t detail::CheckedElementCount(const SAFEARRAY* array, VARTYPE stored, VARTYPE wanted,
                                        std::size_t size)
{
    if (!array || !array->pvData)
        return 0;

    // These codes give a meaning to a number for which C++ has only one type.
    const auto plain = [](VARTYPE code) {
        switch (code) {
        case VT_DATE:
            return VT_R8;
        case VT_BOOL:
            return VT_I2;
        case VT_INT:
        case VT_ERROR:
            return VT_I4;
        case VT_UINT:
            return VT_UI4;
        case VT_RECORD:
            return VT_EMPTY;
        default:
            return code;
        }
    };
    SafeArrayGetVartype(array, &stored);
    Require(plain(stored) == wanted && array->cbElements == size, DISP_E_TYPEMISMATCH);
    return ElementCount(array);
}

SafeArray::SafeArray(VARTYPE type, const hx::Shape& shape)
    : SafeArray(NewArray(type, shape, nullptr))
{
}

SafeArray::SafeArray(IRecordInfo& record, const hx::Shape& shape)
    : SafeArray(NewArray(VT_RECORD, shape, &record))
{
}

SafeArray SafeArray::CopyOf(const SAFEARRAY* array)
{
    SafeArray owner;
    if (!array)
        return owner;

    const std::optional<std::size_t> inlineSize =
        HasAny(array->fFeatures, FADF_RECORD | FADF_HAVEIID)
            ? std::nullopt
            : InlineDataSize(ElementCount(array), array->cbElements);
    Check(AllocDescriptor(array->cDims, inlineSize, owner.Put()));
    SAFEARRAY& copy = *owner.Get();
    copy.fFeatures = array->fFeatures & ~(kBorrowedData | FADF_FIXEDSIZE);
    copy.cbElements = array->cbElements;
    std::ranges::copy(Bounds(*array), Bounds(copy).begin());
    if (HasAny(copy.fFeatures, kUsesPrefix)) {
        void* const inlineData = PrefixOf(copy).plain.inlineData;
        PrefixOf(copy) = PrefixOf(*array);
        if (!HasAny(copy.fFeatures, FADF_HAVEIID))
            PrefixOf(copy).plain.inlineData = inlineData;
    }
    if (HasAny(copy.fFeatures, FADF_RECORD) && PrefixOf(copy).record.info)
        PrefixOf(copy).record.info->AddRef();

    AllocMissingData(copy);
    const std::size_t count = array->pvData ? ElementCount(array) : 0;
    if (HasAny(copy.fFeatures, kOwningElements)) {
        for (std::size_t i = 0; i < count; ++i)
            AssignElement(copy, ElementAt(copy, i), ElementAt(*array, i));
    } else if (count != 0) {
        std::memcpy(copy.pvData, array->pvData, count * copy.cbElements);
    }
    return owner;
}

SafeArray SafeArray::Attach(SAFEARRAY* array) noexcept
{
    SafeArray owner;
    owner.array_ = array;
    return owner;
}

SAFEARRAY** SafeArray::Put() noexcept
{
    SafeArrayDestroy(Detach());
    return &array_;
}

VARTYPE SafeArray::ElementType() const
{
    VARTYPE type = VT_EMPTY;
    if (array_)
        Check(SafeArrayGetVartype(array_, &type));
    return type;
}

} // namespace hx
