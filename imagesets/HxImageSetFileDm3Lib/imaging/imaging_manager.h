#pragma once

// The process-wide registry of the imaging data types and their conversions.

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/conversions.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/data_type_descriptor.h"

#include <memory>
#include <vector>

namespace hx::dm {

class I_Allocator;
class LogKindRegistry;

inline constexpr GUID kImagingManagerId = Guid("DD377FB8-4700-4B3D-A99F-3D7D2FCFAA7C");

/// The properties of a type packed into one key: category in bits 16 to 19, numeric kind in 12
/// to 15, layout variant in 8 to 11, the bits of a component in 0 to 7.
constexpr std::uint32_t DataTypeKey(DataTypeCategory category, NumericKind kind,
                                    std::uint32_t layout, std::uint32_t componentBits)
{
    return static_cast<std::uint32_t>(category) << 16 | static_cast<std::uint32_t>(kind) << 12 |
           layout << 8 | componentBits;
}

/// Read-only once built: every lookup may run on any thread.
class ImagingManager : public I_ObjectExtension {
public:
    ImagingManager();
    ~ImagingManager() override;

    std::shared_ptr<I_ObjectExtension>
    QueryExtension(const std::shared_ptr<I_ObjectExtension>& self, const GUID& id) override;

    /// None for a code without a type.
    const DataTypeDescriptor* GetDataTypeDescriptor(std::uint32_t code) const;
    /// None for a pair that does not convert.
    const DataTypeConversion* FindConversion(const DataTypeDescriptor& source,
                                             const DataTypeDescriptor& destination) const;
    const DataTypeDescriptor* FindDataTypeDescriptor(DataTypeCategory category, NumericKind kind,
                                                     std::uint32_t layout,
                                                     std::uint32_t componentBits) const;
    std::shared_ptr<LogKindRegistry> GetLogKindRegistry() const { return logKinds_; }
    std::shared_ptr<I_Allocator> GetPageAlignedAllocator() const { return pageAligned_; }
    std::shared_ptr<I_Allocator> GetHeapAllocator() const { return heap_; }

private:
    struct KeyedDescriptor {
        std::uint32_t key;
        const DataTypeDescriptor* descriptor;
    };

    std::vector<DescriptorRef> descriptors_;
    /// The first descriptor of each key, in the order of the codes: every lookup of a tag's
    /// value by type asks for two, which a walk of the descriptors made slow.
    std::vector<KeyedDescriptor> byKey_;
    std::vector<ConversionRef> conversions_;
    std::unique_ptr<TupleConversion> tuple_;
    std::shared_ptr<LogKindRegistry> logKinds_;
    std::shared_ptr<I_Allocator> pageAligned_;
    std::shared_ptr<I_Allocator> heap_;
};

/// The holder of the one imaging manager.
class ImageUtilGlobals {
public:
    static std::shared_ptr<ImageUtilGlobals> Instance();
    std::shared_ptr<ImagingManager> GetImagingManager() const { return manager_; }

private:
    ImageUtilGlobals();

    std::shared_ptr<ImagingManager> manager_;
};

/// The descriptor of a packed key.
const DataTypeDescriptor* GetDataTypeByCode(const ImagingManager& manager, std::uint32_t key);

} // namespace hx::dm
