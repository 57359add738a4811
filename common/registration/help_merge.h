#pragma once

#include <filesystem>

namespace HXU {

/// Makes a library's help part of the product's: copies the file beside it, carries over the
/// library's map from help contexts to topics, and includes its table of contents. Doing it again
/// changes nothing, and when either file cannot be opened nothing is done. A failure throws and
/// leaves the product's help as it was.
void MergeHelpContents(const std::filesystem::path& productHelp,
                       const std::filesystem::path& libraryHelp);

} // namespace HXU
