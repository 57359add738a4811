#pragma once

// Which of the metadata items that files bring reach the image, and as what.

#include "platform/base/types.h"
#include "platform/text/strings.h"

#include <span>
#include <unordered_map>

namespace hx::stream {

enum class FilePropertyType {
    /// In a request, and in the property that such a request adds.
    Any = -1,
    Integer = 1,
    Double = 2,
    String = 3,
    Date = 4,
    Unknown = 5,
};

enum class FilePropertySupport { Ignore = 0, Obscure = 1, Normal = 2 };

/// One metadata item.
struct FilePropertyInfo {
    static constexpr LONG kNoNumber = -1;

    LONG numericId = kNoNumber;
    /// For an item that was added by its number, that number after a '#'.
    std::u16string textId = {};
    /// What the user sees.
    std::u16string name = {};
    std::u16string description = {};
    FilePropertyType type = FilePropertyType::Unknown;
    FilePropertySupport support = FilePropertySupport::Ignore;
    /// The name of the attribute that takes the value. Without one the item is never stored.
    std::u16string property = {};
    /// Whether the value belongs to the whole image rather than to a frame.
    bool isImageProperty = false;
    /// A standard property is stored without a group.
    bool isStandard = false;
};

/// The items of one source of metadata, such as "EXIF".
class FilePropertyCollection {
public:
    FilePropertyCollection(std::u16string name, std::u16string description, bool hasNumericIds);

    const std::u16string& Name() const { return name_; }
    const std::u16string& Description() const { return description_; }
    /// Whether the file identifies its items by number rather than by text.
    bool HasNumericIds() const { return hasNumericIds_; }
    std::span<const FilePropertyInfo> Properties() const { return properties_; }

    /// These give the first match or null, valid until the next Add.
    const FilePropertyInfo* FindPropertyById(LONG id) const;
    const FilePropertyInfo* FindPropertyByTextId(std::u16string_view id) const;

    const FilePropertyInfo& Add(FilePropertyInfo property);

private:
    std::u16string name_;
    std::u16string description_;
    bool hasNumericIds_;
    std::vector<FilePropertyInfo> properties_;
    std::unordered_map<LONG, std::size_t> byNumber_;
    std::unordered_map<std::u16string, std::size_t, HashNoCase, EqualNoCase> byText_;
};

struct FilePropertyConfig {
    std::u16string name;
    std::u16string description;
    std::vector<FilePropertyCollection> collections;
};

/// The text id of an item that is known by its number.
std::u16string TextIdOfNumber(LONG id);

} // namespace hx::stream
