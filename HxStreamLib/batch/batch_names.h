#pragma once

// Which files a batch reads, and what the files that it writes are called.

#include "platform/base/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace hx::stream {

struct BatchFile {
    std::u16string source;
    /// The path below the folder of the batch, without the extension.
    std::u16string stem;
    /// False for a pipe, a device or a link that leads nowhere, which is passed over but counts as
    /// not converted.
    bool isFile = true;
};

/// The file of this name, or the entries other than folders that its wildcards find. The files of a
/// folder come before those of its sub-folders.
std::vector<BatchFile> ListBatchFiles(std::u16string_view source, bool recursive);

/// The extension, with its dot, of the copy of `source`, whose image has `description`, in the
/// format `formatKey`: the format's own, but a file of a set whose files name each other keeps its
/// extension where that is one of the format's too, so that the names that the set gives lead to
/// the copies.
std::u16string CopyExtension(std::u16string_view source, std::u16string_view description,
                             const std::u16string& formatKey);

/// The number of a frame, in as many digits as all numbers of its sequence get.
std::u16string FrameSuffix(LONG frame, LONG frameCount);

/// The number after this one, with leading zeros to the same length. Other text counts as 0.
std::u16string NextOutputNumber(std::u16string_view number);

} // namespace hx::stream
