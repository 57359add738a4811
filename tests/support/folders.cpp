#include "tests/support/folders.h"

#include "platform/base/error.h"

#include <cstdlib>

namespace hx::test {

std::filesystem::path SourceFolder()
{
    return HX_SOURCE_FOLDER;
}

std::filesystem::path Sample(const std::filesystem::path& relative)
{
    return SourceFolder().parent_path() / "shared" / "samples" / relative;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path() / "hx-test-XXXXXX";
    Require(mkdtemp(pattern.data()), E_FAIL, "No scratch folder could be made.");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace hx::test
