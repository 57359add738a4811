#pragma once

#include "platform/files/temporary.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream {

/// A file that stands in for a storage or a stream, since formats read and write only files. It
/// lies in a private folder, which goes with this object.
class MemoryFile {
public:
    /// Copies the main stream of a storage and its data files, or the rest of a bare stream, which
    /// is named after `fileName`. Throws kInvalidSource.
    static MemoryFile ForReading(IUnknown* source, std::u16string_view fileName);

    /// Names a file that Deliver will copy to the stream, or to an element of the storage that is
    /// created now and named after `fileName`.
    static MemoryFile ForWriting(IUnknown* destination, std::u16string_view fileName,
                                 std::u16string_view formatKey);

    const std::filesystem::path& Path() const { return path_; }
    /// What the caller knows the file as.
    const std::u16string& DisplayName() const { return displayName_; }
    /// Whether that is the name of an element of a storage.
    bool IsFromStorage() const { return isFromStorage_; }
    bool HasDataFiles() const { return hasDataFiles_; }

    /// Fills and commits the destination, and lets go of it. Throws kInvalidSource.
    void Deliver();

private:
    MemoryFile();

    void ExtractStorage(const Storage& storage);
    std::filesystem::path Extract(const ByteStream& content, std::u16string_view name) const;

    TemporaryFolder folder_;
    std::filesystem::path path_;
    std::u16string displayName_;
    bool isFromStorage_ = false;
    bool hasDataFiles_ = false;
    ComPtr<IStorage> storage_;
    ComPtr<IStream> stream_;
};

/// The name of the element that holds the image: the first stream that is not a property set.
std::optional<std::u16string> FindMainStream(const Storage& storage);

/// The name under which a storage gets this file.
std::u16string ElementNameFor(std::u16string_view fileName);

} // namespace hx::stream
