#pragma once

#include "platform/storage/byte_stream.h"
#include "platform/storage/storage.h"

#include <filesystem>
#include <functional>
#include <string>

struct IPersistStorage;

namespace hx {

/// Any IStorage, with exceptions for its failures.
class Storage {
public:
    struct Element {
        std::u16string name;
        bool isStorage = false;
        std::uint64_t size = 0;
    };

    Storage() = default;
    Storage(ComPtr<IStorage> storage) : storage_(std::move(storage)) {}
    Storage(IStorage* storage) : storage_(storage) {}

    /// A compound file, for reading.
    static Storage Open(const std::filesystem::path& path);

    /// A new compound file. Only Commit writes it, so a failure on the way leaves the old file.
    static Storage Create(const std::filesystem::path& path);

    /// The bytes of a compound file, for reading.
    static Storage FromBytes(ByteSpan bytes);

    /// An empty storage that is never written anywhere.
    static Storage InMemory();

    explicit operator bool() const { return static_cast<bool>(storage_); }
    IStorage* Get() const { return storage_.Get(); }

    std::vector<Element> Elements() const;

    /// For reading, unless `mode` says otherwise. A missing element is STG_E_FILENOTFOUND.
    ByteStream OpenStream(const std::u16string& name, DWORD mode = STGM_READ) const;
    Storage OpenStorage(const std::u16string& name, DWORD mode = STGM_READ) const;

    /// Null when there is no such element; any other failure throws.
    ByteStream TryOpenStream(const std::u16string& name, DWORD mode = STGM_READ) const;
    Storage TryOpenStorage(const std::u16string& name, DWORD mode = STGM_READ) const;

    /// These replace an element of the same name.
    ByteStream CreateStream(const std::u16string& name) const;
    Storage CreateStorage(const std::u16string& name) const;

    Bytes ReadStream(const std::u16string& name) const { return OpenStream(name).ReadAll(); }
    void WriteStream(const std::u16string& name, ByteSpan bytes) const
    {
        CreateStream(name).Write(bytes);
    }

    /// Whether there was such an element.
    bool Remove(const std::u16string& name) const;

    void Commit() const;

private:
    ComPtr<IStorage> storage_;
};

/// The bytes of the compound file that `fill` builds.
Bytes BuildCompoundFile(const std::function<void(const Storage&)>& fill);

/// An object as the bytes of a compound file, which is how calibrations travel inside other files.
Bytes SaveToBytes(IPersistStorage& object);
void LoadFromBytes(IPersistStorage& object, ByteSpan bytes);

} // namespace hx
