/*
 * Lists the paths that a stream depends on besides the opened file: first those that its format
 * reports, then the key file found for the stream's path. A closed stream or an empty list raises
 * no error.
 */
#include "HxStreamLib/core/stream_files.h"

#include "HxStreamLib/core/sem_key_file.h"
#include "HxStreamLib/core/stream_base.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"

namespace hx::stream {

StreamFiles::StreamFiles(StreamSession& session, HXU::CHxSupportErrorInfoImpl& errors,
                         IUnknown& stream)
    : StreamFacet(stream), session_(session), errors_(errors)
{
}

HRESULT StreamFiles::get_OtherFiles(VARIANT* files)
{
    return errors_.Guarded(kIdOtherFiles, [&] {
        VARIANT& result = Result(files);
        if (!session_.IsOpen())
            return;
        StreamFormat& format = session_.Format();
        std::vector<std::u16string> paths;
        for (const std::filesystem::path& path : format.OtherFilesRead())
            paths.push_back(PathText(path));
        if (const auto keys = FindSemKeyFile(format.State().Path()))
            paths.push_back(PathText(*keys));
        // Without paths no array is made, so the caller does not get one of zero elements.
        if (!paths.empty())
            result = Variant(SafeArray::From(paths)).Detach();
    });
}

} // namespace hx::stream
