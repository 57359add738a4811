#include "HxStreamLib/dispatch/memory_file.h"

#include "HxStreamLib/core/file_duplication.h"
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/messages.h"
#include "platform/files/paths.h"

namespace hx::stream {
namespace {

constexpr char16_t kLastControlCharacter = 0x1F;

/// Gives every failure of the action this code, and keeps what it said.
template <class Action>
auto FailingAs(HRESULT code, Action&& action)
{
    try {
        return action();
    } catch (const Error& error) {
        Throw(code, error.Detail());
    }
}

/// The name comes from outside, so nothing in it may lead out of the folder.
std::u16string_view LastComponent(std::u16string_view name)
{
    const std::u16string_view last = name.substr(name.find_last_of(u"/\\") + 1);
    Require(!last.empty() && last != u"." && last != u"..", kInvalidSource,
            "The source has no usable name.");
    return last;
}

Storage FindDataFiles(const Storage& storage, const std::u16string& mainName)
{
    ComPtr<IStorage> found;
    storage.Get()->OpenStorage(DataFilesName(mainName).c_str(), nullptr, STGM_SHARE_EXCLUSIVE,
                               nullptr, 0, found.Put());
    return found;
}

HRESULT CreateElement(IStorage& storage, const std::u16string& name, ComPtr<IStream>& stream)
{
    return storage.CreateStream(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0,
                                stream.Put());
}

} // namespace

MemoryFile::MemoryFile()
    : folder_(FailingAs(kInvalidDestination, [] { return TemporaryFolder("hxt"); }))
{
}

MemoryFile MemoryFile::ForReading(IUnknown* source, std::u16string_view fileName)
{
    MemoryFile file;
    FailingAs(kInvalidSource, [&] {
        if (const auto storage = TryQuery<IStorage>(source)) {
            file.ExtractStorage(storage);
        } else {
            file.path_ = file.Extract(Query<IStream>(source), fileName);
            file.displayName_ = LastComponent(fileName);
        }
    });
    return file;
}

MemoryFile MemoryFile::ForWriting(IUnknown* destination, std::u16string_view fileName,
                                  std::u16string_view formatKey)
{
    const std::u16string plainName = std::u16string(u"image.").append(formatKey);
    MemoryFile file;
    file.path_ = file.folder_.Path() / ToPath(HxMakeSafeName(plainName));
    file.storage_ = TryQuery<IStorage>(destination);
    if (!file.storage_) {
        file.stream_ = TryQuery<IStream>(destination);
        Require(file.stream_, kInvalidSource);
        file.displayName_ = fileName;
        return file;
    }

    file.isFromStorage_ = true;
    file.displayName_ = ElementNameFor(fileName);
    const HRESULT result = CreateElement(*file.storage_, file.displayName_, file.stream_);
    Check(result == STG_E_INVALIDNAME ? CreateElement(*file.storage_, plainName, file.stream_)
                                      : result);
    return file;
}

void MemoryFile::Deliver()
{
    const ComPtr<IStorage> storage = std::move(storage_);
    const ComPtr<IStream> stream = std::move(stream_);
    Require(stream, kInvalidSource, "The storage or stream was not opened for writing.");
    FailingAs(kInvalidSource, [&] {
        CopyFileToStream(path_, *stream);
        if (storage)
            Storage(storage).Commit();
    });
}

void MemoryFile::ExtractStorage(const Storage& storage)
{
    const std::optional<std::u16string> mainName = FindMainStream(storage);
    Require(mainName, kInvalidSource, "The storage holds no image.");
    path_ = Extract(storage.OpenStream(*mainName), *mainName);
    displayName_ = LastComponent(*mainName);
    isFromStorage_ = true;

    const Storage dataFiles = FindDataFiles(storage, *mainName);
    if (!dataFiles)
        return;
    hasDataFiles_ = true;
    for (const Storage::Element& element : dataFiles.Elements())
        Extract(dataFiles.OpenStream(element.name), HxMakeSafeName(element.name));
}

std::filesystem::path MemoryFile::Extract(const ByteStream& content, std::u16string_view name) const
{
    const std::filesystem::path path = folder_.Path() / ToPath(LastComponent(name));
    File file(path, File::Mode::CreateNew);
    content.CopyTo(file);
    file.Close();
    return path;
}

std::optional<std::u16string> FindMainStream(const Storage& storage)
{
    for (Storage::Element& element : storage.Elements()) {
        if (!element.isStorage && element.name[0] > kLastControlCharacter)
            return std::move(element.name);
    }
    return std::nullopt;
}

std::u16string ElementNameFor(std::u16string_view fileName)
{
    const std::u16string_view name = HxFileNameFromPath(fileName);
    return HxMakeSafeName(name.empty() ? u"untitled.tif" : name);
}

} // namespace hx::stream
