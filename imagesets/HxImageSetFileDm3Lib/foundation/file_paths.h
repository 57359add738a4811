#pragma once

// The paths and file handles of DM files, before they are read.

#include "platform/files/file.h"

#include <string>
#include <string_view>

namespace hx::dm {

/// The full path of a text path: absolute, without "." or "..". Paths are of any length.
std::u16string NormalizeFilePath(std::u16string_view path);

/// Opens an existing file to read, or with `writable` one to read and write, made if missing.
/// A failure raises the system's error (28810).
File OpenFileHandle(std::u16string_view path, bool writable);

/// Closes the file, ignoring a failure, and leaves it closed.
void CloseFileHandle(File& file);

} // namespace hx::dm
