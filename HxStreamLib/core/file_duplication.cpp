/*
 * Copies a file to another path, into a stream or into an element of a storage. Failures of the
 * source become E_INVALIDARG, while those of a target stream or storage keep their codes.
 */
#include "HxStreamLib/core/file_duplication.h"

#include "platform/files/replacement.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream {
namespace {

File OpenSource(const std::filesystem::path& path)
{
    File file(path, File::Mode::Read, E_INVALIDARG);
    // The code given above is for opening; this one is for the reads that follow.
    file.SetErrorCode(E_INVALIDARG);
    return file;
}

void CopyAndCommit(File& file, IStream& target)
{
    ByteStream(&target).CopyFrom(file);
    Check(target.Commit(STGC_DEFAULT));
}

} // namespace

void CopyFileTo(const std::filesystem::path& file, const std::filesystem::path& target)
{
    try {
        CopyFile(file, target);
    } catch (const Error& error) {
        // Failures of the target get this code as well.
        Throw(E_INVALIDARG, error.Detail());
    }
}

void CopyFileToStream(const std::filesystem::path& file, IStream& target)
{
    File source = OpenSource(file);
    CopyAndCommit(source, target);
}

void CopyFileToStorage(const std::filesystem::path& file, IStorage& target,
                       std::u16string_view elementName)
{
    // The file comes first, so that one that is missing does not cost the storage its element.
    File source = OpenSource(file);
    const Storage storage(&target);
    CopyAndCommit(source, *storage.CreateStream(std::u16string(elementName)).Get());
    // The element was committed first; in a transacted storage its bytes last only once the
    // storage commits too.
    storage.Commit();
}

} // namespace hx::stream
