#include "platform/files/system_error.h"

#include "platform/base/error.h"

#include <fmt/format.h>

#include <cerrno>

namespace hx {
namespace {

HRESULT CodeOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EMFILE:
    case ENFILE:
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
        return E_ACCESSDENIED;
    case EEXIST:
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENAMETOOLONG:
    case ELOOP:
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    case ENOMEM:
        return E_OUTOFMEMORY;
    case EINVAL:
        return E_INVALIDARG;
    default:
        return E_FAIL;
    }
}

} // namespace

void ThrowFileError(int errorNumber, std::string_view verb, const std::filesystem::path& path,
                    HRESULT code)
{
    Throw(FAILED(code) ? code : CodeOf(errorNumber),
          fmt::format("Cannot {} \"{}\": {}.", verb, path.native(),
                      std::generic_category().message(errorNumber)));
}

} // namespace hx
