/*
 * Builds a table of data type descriptors indexed by code, and answers lookups by code, by packed
 * property key and by pair of types to convert. The constructor fills its tables in the order they
 * depend on each other: descriptors, then the key list that points to them, then the scalar
 * conversions and the tuple conversion. Lookups only read these tables and return null for what
 * they do not hold. ImageUtilGlobals holds one shared manager for the process.
 */
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/allocators.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/log_kinds.h"

#include <algorithm>

namespace hx::dm {
namespace {

// Codes in the catalogue must lie below this, because the constructor uses them directly as
// indices; slots without an entry stay null.
constexpr std::size_t kCodeCount = 41;
constexpr std::size_t kReservedCodes = 256;

} // namespace

ImagingManager::ImagingManager()
    : logKinds_(std::make_shared<LogKindRegistry>()),
      pageAligned_(CreatePageAlignedAllocator()),
      heap_(CreateCppAllocator())
{
    descriptors_.reserve(kReservedCodes);
    descriptors_.resize(kCodeCount);
    std::size_t count = 0;
    const CatalogueEntry* catalogue = Catalogue(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CatalogueEntry& entry = catalogue[i];
        // A composite type takes its component's descriptor out of the table, so the catalogue
        // must list a component before the types built on it; otherwise null would be passed on
        // here.
        DescriptorRef component = entry.category == DataTypeCategory::Scalar
                                      ? nullptr
                                      : descriptors_[entry.componentCode];
        descriptors_[entry.code] = CreateDescriptor(entry, std::move(component));
    }
    for (const DescriptorRef& descriptor : descriptors_) {
        if (descriptor == nullptr)
            continue;
        // The key holds the bits of one component, not of the whole element: three components of 8
        // bits are keyed with 8, not 24.
        const std::uint32_t bits = descriptor->GetComponentType(0)->GetBitsPerElement();
        const std::uint32_t key =
            DataTypeKey(descriptor->GetCategory(), descriptor->GetNumericKind(),
                        descriptor->GetLayoutVariant(), bits);
        if (std::ranges::none_of(byKey_, [&](const KeyedDescriptor& k) { return k.key == key; }))
            byKey_.push_back({key, descriptor.get()});
    }
    conversions_ = CreateScalarConversions();
    tuple_ = std::make_unique<TupleConversion>(*this);
}

ImagingManager::~ImagingManager() = default;

std::shared_ptr<I_ObjectExtension>
ImagingManager::QueryExtension(const std::shared_ptr<I_ObjectExtension>& self, const GUID& id)
{
    // The answer is `self` rather than `this`, so that the caller shares its ownership; a `self`
    // of another class gets nothing.
    if (dynamic_cast<ImagingManager*>(self.get()) == nullptr)
        return {};
    if (id == kObjectExtensionId || id == kImagingManagerId)
        return self;
    return {};
}

const DataTypeDescriptor* ImagingManager::GetDataTypeDescriptor(std::uint32_t code) const
{
    if (code >= descriptors_.size())
        return nullptr;
    return descriptors_[code].get();
}

const DataTypeConversion*
ImagingManager::FindConversion(const DataTypeDescriptor& source,
                               const DataTypeDescriptor& destination) const
{
    using enum DataTypeCategory;
    const DataTypeCategory from = source.GetCategory();
    const DataTypeCategory to = destination.GetCategory();
    if (from == Scalar && to == Scalar) {
        const int i = ScalarIndex(source.GetDataTypeCode());
        const int j = ScalarIndex(destination.GetDataTypeCode());
        if (i < 0 || j < 0)
            return nullptr;
        // Rows are sources and columns destinations: with 11 scalar types, source 2 and
        // destination 3 give entry 2 * 11 + 3 = 25.
        return conversions_[static_cast<std::size_t>(i * kScalarTypeCount + j)].get();
    }
    const bool colours = (from == Rgb || from == Rgba) && (to == Rgb || to == Rgba);
    const bool widening = from == Scalar && to == Complex;
    if (from != to && !colours && !widening)
        return nullptr;
    // Only components that both sides have must convert: RGB to RGBA checks three and leaves the
    // alpha out.
    const std::uint32_t shared =
        std::min(source.GetComponentCount(), destination.GetComponentCount());
    for (std::uint32_t k = 0; k < shared; ++k)
        if (FindConversion(*source.GetComponentType(k), *destination.GetComponentType(k)) ==
            nullptr)
            return nullptr;
    return tuple_.get();
}

const DataTypeDescriptor* ImagingManager::FindDataTypeDescriptor(DataTypeCategory category,
                                                                 NumericKind kind,
                                                                 std::uint32_t layout,
                                                                 std::uint32_t componentBits) const
{
    const std::uint32_t key = DataTypeKey(category, kind, layout, componentBits);
    for (const KeyedDescriptor& keyed : byKey_)
        if (keyed.key == key)
            return keyed.descriptor;
    return nullptr;
}

ImageUtilGlobals::ImageUtilGlobals() : manager_(std::make_shared<ImagingManager>()) {}

// The constructor is private, out of reach of make_shared, hence the plain `new`.
std::shared_ptr<ImageUtilGlobals> ImageUtilGlobals::Instance()
{
    // Built once, on first use, safely against two first calls at once.
    static const std::shared_ptr<ImageUtilGlobals> globals(new ImageUtilGlobals());
    return globals;
}

// Undoes DataTypeKey: 0x21308 gives category 2, kind 1, layout 3 and 8 bits. Bits above 19 are
// ignored.
const DataTypeDescriptor* GetDataTypeByCode(const ImagingManager& manager, std::uint32_t key)
{
    return manager.FindDataTypeDescriptor(static_cast<DataTypeCategory>((key >> 16) & 0xF),
                                          static_cast<NumericKind>((key >> 12) & 0xF),
                                          (key >> 8) & 0xF, key & 0xFF);
}

} // namespace hx::dm
