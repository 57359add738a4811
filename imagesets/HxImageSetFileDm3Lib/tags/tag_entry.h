#pragma once

// One entry of a tag group: a label and either a nested group or typed data.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_data_type.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace hx::dm {

class I_Buffer;
class TagGroup;
using TagGroupRef = std::shared_ptr<TagGroup>;

/// Where an entry keeps its data.
enum class StorageClass : std::uint32_t {
    Group = 0,    ///< A nested group.
    Inline = 1,   ///< Up to 32 bytes inside the entry.
    Block = 2,    ///< 33 to 128 bytes from the block allocator.
    Buffer = 3,   ///< A heap buffer below 4,096 bytes, a page-aligned one from there on.
    External = 4, ///< Data outside the tree.
};

inline constexpr std::uint64_t kInlineCapacity = 32;
inline constexpr std::uint64_t kBlockCapacity = 128;
inline constexpr std::uint64_t kPageAlignedFrom = 4096;

/// Data that lives outside the tag tree.
class DataAccess {
public:
    virtual ~DataAccess() = default;
    virtual std::uint64_t Size() const = 0;
    virtual std::uint8_t* BeginAccess(std::uintptr_t& context) = 0;
    virtual void EndAccess(std::uintptr_t context) = 0;
};

class TagEntry {
public:
    explicit TagEntry(std::string label = {});
    TagEntry(const TagEntry&) = delete;
    TagEntry& operator=(const TagEntry&) = delete;
    ~TagEntry();

    std::string label;
    TagGroup* parent = nullptr;
    TagDataType type;
    std::uint64_t dataLength = 0;
    bool loaded = true;
    /// The stream position of the data of an entry that is not loaded.
    std::uint64_t dataPosition = 0;

    StorageClass Storage() const { return storage_; }

    /// Storage for `size` bytes, not initialised; an entry of that size keeps what it has.
    void SetDataLength(std::uint64_t size);
    /// The data's address until ReleaseAccess. A group entry has none.
    std::uint8_t* DataPointer();
    void ReleaseAccess();

    const TagGroupRef& Group() const { return group_; }
    void SetGroup(TagGroupRef group);
    /// Becomes external data of the object's size.
    void SetExternal(std::shared_ptr<DataAccess> access);
    /// Gives up the data as a buffer, and becomes an empty inline entry.
    std::shared_ptr<I_Buffer> TakeData();
    /// Drops whatever the entry holds; it becomes inline with no data.
    void ReleaseStorage();

private:
    StorageClass storage_ = StorageClass::Inline;
    std::array<std::uint8_t, kInlineCapacity> inline_{};
    std::uint8_t* block_ = nullptr;
    std::uint64_t blockSize_ = 0;
    std::shared_ptr<I_Buffer> buffer_;
    TagGroupRef group_;
    std::shared_ptr<DataAccess> external_;
    std::uintptr_t context_ = 0;
};

/// The data of an entry for a scope.
class EntryData {
public:
    explicit EntryData(TagEntry& entry) : entry_(entry), data_(entry.DataPointer()) {}
    EntryData(const EntryData&) = delete;
    EntryData& operator=(const EntryData&) = delete;
    ~EntryData() { entry_.ReleaseAccess(); }

    std::uint8_t* Data() const { return data_; }
    std::uint64_t Length() const { return entry_.dataLength; }

private:
    TagEntry& entry_;
    std::uint8_t* data_;
};

/// Replaces each ":" of a label, which would split a path, with "_".
std::string SanitizeLabel(std::string_view label);

} // namespace hx::dm
