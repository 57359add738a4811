/*
 * Moves the bytes of a list between memory and whatever a VARIANT stands for. Both directions test
 * the argument in the same order: a string is a path, then an object is asked for a stream and
 * after that for a storage, so one that offers both is used as a stream. The byte array comes
 * apart from these: storing makes one for a missing value, and fetching tries to convert what is
 * neither a string nor an object.
 */
#include "HxRegionLib/features/list/list_carriers.h"

#include "HxRegionLib/frame/messages.h"
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/storage/compound_storage.h"

namespace hx::region {
namespace {

constexpr char16_t kStreamName[] = u"Contents";
constexpr size_t kMinArraySize = 2;
constexpr HRESULT kArrayTooShort =
    HXU::OwnCode(HXU::MessageIdOf(kDamagedList), HXU::Facility::Files);

std::optional<std::filesystem::path> PathIn(const VARIANT& argument)
{
    const VARIANT value = Dereferenced(argument);
    return value.vt == VT_BSTR ? std::optional(ToPath(View(value.bstrVal))) : std::nullopt;
}

void WriteFile(const std::filesystem::path& path, ByteSpan text)
{
    // The text goes to a draft. When writing throws, Commit is not reached and the old file stays.
    ReplacementFile file(path, kCannotOpenFile);
    file.Draft().SetErrorCode(hxheInternal);
    file.Draft().Write(text);
    file.Commit();
}

} // namespace

LONG StoreListText(VARIANT& destination, ByteSpan text)
{
    const LONG sizeWithTerminator = Narrow<LONG>(text.size() + 1);
    // The size reported for an array is one more than that of the text: 10 bytes give 11 here and
    // 10 for the other carriers.
    if (IsMissing(destination)) {
        HXU::MoveVariant(HXU::ResolveVariantTarget(destination), HXU::MakeArray(text));
        return sizeWithTerminator;
    }

    if (const auto path = PathIn(destination))
        WriteFile(*path, text);
    else if (const ByteStream stream = TryQuery<IStream>(ObjectOf(destination)))
        stream.Write(text);
    else if (const Storage storage = TryQuery<IStorage>(ObjectOf(destination)))
        storage.WriteStream(kStreamName, text);
    else
        Throw(kInvalidListDestination);
    return sizeWithTerminator - 1;
}

Bytes FetchListText(const VARIANT& source)
{
    if (const auto path = PathIn(source)) {
        const File file(*path, File::Mode::Read, kCannotOpenFile);
        return file.ReadAt(0, file.Size());
    }
    if (const ByteStream stream = TryQuery<IStream>(ObjectOf(source)))
        return stream.ReadAll();
    if (const Storage storage = TryQuery<IStorage>(ObjectOf(source)))
        return storage.ReadStream(kStreamName);
    Require(!HXU::IsObjectVariant(source), kInvalidListSource);

    Bytes text = HXU::ToVector<BYTE>(source);
    Require(text.size() >= kMinArraySize, kArrayTooShort);
    return text;
}

} // namespace hx::region
