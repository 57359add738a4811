#include "HxStreamLib/formats/fits/fits_file.h"

#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/files/file.h"

namespace hx::stream {
namespace {

constexpr std::string_view kFirstKeyword = "SIMPLE";

std::unique_ptr<FitsFile> OpenInModule(const std::filesystem::path& path, bool create)
{
    static const SharedLibrary module(LibraryFolder() / "libhx_fits_codec.so");
    static const auto open = module.Function<decltype(HxOpenFitsFile)>("HxOpenFitsFile");
    // CFITSIO would drop the blanks at the start of a relative path.
    return std::unique_ptr<FitsFile>(open(std::filesystem::absolute(path).c_str(), create));
}

} // namespace

std::unique_ptr<FitsFile> FitsFile::Open(const std::filesystem::path& path)
{
    // Left to itself, CFITSIO looks for archives of a similar name and unpacks them into memory.
    Require(AsText(File(path).ReadAt(0, kFirstKeyword.size())) == kFirstKeyword, E_INVALIDARG,
            "The file is no FITS file.");
    return OpenInModule(path, false);
}

std::unique_ptr<FitsFile> FitsFile::Create(const std::filesystem::path& path)
{
    return OpenInModule(path, true);
}

} // namespace hx::stream
