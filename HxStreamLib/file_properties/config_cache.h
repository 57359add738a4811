#pragma once

#include "HxStreamLib/file_properties/configuration.h"

#include <filesystem>
#include <memory>

namespace hx::stream {

/// What a configuration file holds; null if it is missing or damaged. Every TIFF and JPEG file that
/// is opened asks for it, so each version of a file is parsed only once. Safe for any thread.
std::shared_ptr<const FilePropertyConfig> SharedConfig(const std::filesystem::path& file);

} // namespace hx::stream
