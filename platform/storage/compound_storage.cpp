/*
 * Gives IStorage an interface that throws, and builds storages over CompoundDocument trees for
 * files and for bytes in memory. Calls on a Storage go to the COM interface it holds, and elements
 * opened or created come back wrapped in the same way. The functions at the end turn a tree or a
 * persistent object into the bytes of a compound file and back.
 */
#include "platform/storage/compound_storage.h"

#include "platform/com/task_memory.h"
#include "platform/files/temporary.h"
#include "platform/storage/persist.h"
#include "platform/storage/storage_object.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

namespace hx {
namespace {

constexpr DWORD kReplace = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::shared_ptr<CompoundDocument> MemoryDocument()
{
    return std::make_shared<CompoundDocument>(std::filesystem::path());
}

/// Whether the element was there.
bool CheckFound(HRESULT result)
{
    // STG_E_FILENOTFOUND is tested first, because Check would throw for it.
    return result != STG_E_FILENOTFOUND && SUCCEEDED(Check(result));
}

template <class Opened>
Opened Required(Opened opened, std::u16string_view name)
{
    if (!opened)
        Throw(STG_E_FILENOTFOUND, fmt::format("The file has no element \"{}\".", ToUtf8(name)));
    return opened;
}

} // namespace

Storage Storage::Open(const std::filesystem::path& path)
{
    return OpenCompoundFile(path, STGM_READ | STGM_SHARE_DENY_WRITE);
}

Storage Storage::Create(const std::filesystem::path& path)
{
    return CreateCompoundFile(path, kReplace | STGM_TRANSACTED);
}

Storage Storage::FromBytes(ByteSpan bytes)
{
    File file = CreateMemoryFile();
    file.Write(bytes);
    const auto document = MemoryDocument();
    // The codec throws std::system_error, which the wrapper turns into STG_E_ codes. The file may
    // go out of scope afterwards, as the streams read through a descriptor of their own.
    WithStorageErrors([&] { document->Load(file); });
    return MakeRootStorage(document, STGM_READ);
}

Storage Storage::InMemory()
{
    return MakeRootStorage(MemoryDocument(), STGM_READWRITE);
}

std::vector<Storage::Element> Storage::Elements() const
{
    ComPtr<IEnumSTATSTG> enumerator;
    Check(storage_->EnumElements(0, nullptr, 0, enumerator.Put()));
    std::vector<Element> elements;
    // The enumerator ends with S_FALSE, which is a success code and passes Check, so the loop
    // compares with S_OK. Each name is task memory that the caller has to release, hence
    // TakeTaskText.
    for (STATSTG next{}; Check(enumerator->Next(1, &next, nullptr)) == S_OK;)
        elements.push_back({TakeTaskText(next.pwcsName), next.type == STGTY_STORAGE, next.cbSize});
    return elements;
}

ByteStream Storage::OpenStream(const std::u16string& name, DWORD mode) const
{
    return Required(TryOpenStream(name, mode), name);
}

Storage Storage::OpenStorage(const std::u16string& name, DWORD mode) const
{
    return Required(TryOpenStorage(name, mode), name);
}

ByteStream Storage::TryOpenStream(const std::u16string& name, DWORD mode) const
{
    ComPtr<IStream> stream;
    // A missing element leaves the pointer null, and with it the returned ByteStream, which
    // OpenStream then turns into an exception through Required.
    CheckFound(
        storage_->OpenStream(name.c_str(), nullptr, mode | STGM_SHARE_EXCLUSIVE, 0, stream.Put()));
    return stream;
}

Storage Storage::TryOpenStorage(const std::u16string& name, DWORD mode) const
{
    ComPtr<IStorage> child;
    CheckFound(storage_->OpenStorage(name.c_str(), nullptr, mode | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                     child.Put()));
    return child;
}

ByteStream Storage::CreateStream(const std::u16string& name) const
{
    ComPtr<IStream> stream;
    Check(storage_->CreateStream(name.c_str(), kReplace, 0, 0, stream.Put()));
    return stream;
}

Storage Storage::CreateStorage(const std::u16string& name) const
{
    ComPtr<IStorage> child;
    Check(storage_->CreateStorage(name.c_str(), kReplace, 0, 0, child.Put()));
    return child;
}

bool Storage::Remove(const std::u16string& name) const
{
    return CheckFound(storage_->DestroyElement(name.c_str()));
}

void Storage::Commit() const
{
    CheckKeptReason(storage_->Commit(STGC_DEFAULT));
}

Bytes BuildCompoundFile(const std::function<void(const Storage&)>& fill)
{
    const auto document = MemoryDocument();
    fill(MakeRootStorage(document, STGM_READWRITE));

    File file = CreateMemoryFile();
    // Taken only after `fill` has run: the mutex is not recursive, so a storage call inside `fill`
    // that locks the document would block forever.
    const auto lock = document->Lock();
    WithStorageErrors([&] { document->WriteTo(file); });
    return file.ReadAt(0, file.Size());
}

Bytes SaveToBytes(IPersistStorage& object)
{
    return BuildCompoundFile(
        [&](const Storage& storage) { Check(object.Save(storage.Get(), /*sameAsLoad=*/false)); });
}

void LoadFromBytes(IPersistStorage& object, ByteSpan bytes)
{
    // The temporary Storage lives until Load returns; an object that goes on using it must hold a
    // reference of its own.
    Check(object.Load(Storage::FromBytes(bytes).Get()));
}

} // namespace hx
