/*
 * Joins comment lines and tells where the file lies and what it is called: Path prefers
 * openedPath, while FileName goes by fullPathName, so the two may differ.
 */
#include "HxStreamLib/core/stream_state.h"

#include "HxStreamLib/core/file_names.h"
#include "platform/files/paths.h"

namespace hx::stream {

void StreamMetadata::AppendComment(std::u16string_view line)
{
    if (!comments.empty())
        comments += u"\r\n";
    comments += line;
}

std::filesystem::path StreamState::Path() const
{
    return openedPath.empty() ? ToPath(fullPathName) : openedPath;
}

std::u16string_view StreamState::FileName() const
{
    return HxFileNameFromPath(fullPathName);
}

} // namespace hx::stream
