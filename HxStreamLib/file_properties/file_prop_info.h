#pragma once

#include "HxStreamLib/file_properties/configuration.h"

#include <filesystem>
#include <memory>

namespace hx::stream {

/// What a metadata reader can deliver. An item that is added takes all of it as its own.
struct FilePropertyRequest {
    /// A request for a String also accepts a Date.
    FilePropertyType type = FilePropertyType::Any;
    bool isImageProperty = false;
    /// Normal insists on a Normal property; any other level admits Obscure ones too.
    FilePropertySupport support = FilePropertySupport::Normal;
    /// Whether an item that the configuration does not know is added to it.
    bool add = true;
};

/// A stream's own view of the file-property configuration. The items that files bring and it lacks
/// are added and saved, so that the user finds them all there to rename or to ignore.
class CHxStreamFilePropInfo {
public:
    static constexpr int kNoCollection = -1;

    /// Loads the user's file, which is `path` or else lies in the host's user folder. Failing that
    /// it loads the default beside the library, which the next save then makes the user's; a file
    /// of the user's that could not be read is kept beside it, with the ending ".unreadable", or
    /// ".unreadable.1" and so on where that is taken.
    bool LocateConfigFile(const std::filesystem::path& path = {});
    /// A failure changes nothing.
    bool LoadConfig(const std::filesystem::path& path);
    /// To `path`, or else to the user's file. True also if there is nothing to save.
    bool SaveIfChanged(const std::filesystem::path& path = {}) noexcept;
    void Clear();

    const FilePropertyConfig& Config() const;

    /// Collections are known by their index.
    int FindCollection(std::u16string_view name) const;
    int AddCollection(std::u16string_view name, bool hasNumericIds = false);
    int FindOrAddCollection(std::u16string_view name);

    /// How an item is to be stored in the image; null if it is not, or there is no such collection.
    /// The record is valid until the next call that is not const.
    const FilePropertyInfo* ResolvePropertyById(int collection, LONG id,
                                                const FilePropertyRequest& request);
    const FilePropertyInfo* ResolvePropertyByTextId(int collection, std::u16string_view id,
                                                    const FilePropertyRequest& request);

private:
    const FilePropertyCollection* CollectionAt(int index) const;
    const FilePropertyInfo& AddProperty(int collection, FilePropertyInfo item, LONG namePattern,
                                        const FilePropertyRequest& request);
    FilePropertyConfig& ConfigToChange();

    /// The loaded file is shared with other streams, and copied for the first change.
    std::shared_ptr<const FilePropertyConfig> loaded_;
    std::unique_ptr<FilePropertyConfig> own_;
    std::filesystem::path configPath_;
    /// The user's file that is there but could not be read, until the default takes its place.
    std::filesystem::path unreadable_;
    bool changed_ = false;
};

} // namespace hx::stream
