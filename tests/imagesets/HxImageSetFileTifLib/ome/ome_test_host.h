/*
 * Answers the reader's questions about other TIFF files from maps that a test fills, so no real
 * TIFF files are needed, and parses UTF-8 text into XML documents.
 */
#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"
#include "platform/text/encoding.h"

#include <map>

namespace hx::tifset::test {

/// Files by name with their directory counts, and the documents whose calibration was shared.
class FileTable final : public OmeReadHost {
public:
    std::map<std::filesystem::path, std::int32_t> directories;
    // Paths in the order they were asked for, repeats and unknown files included.
    std::vector<std::filesystem::path> counted;
    std::map<std::filesystem::path, std::string> descriptions;

    std::optional<std::int32_t> DirectoryCount(const std::filesystem::path& path) override
    {
        counted.push_back(path);
        const auto file = directories.find(path);
        // An unlisted file gives no value, which differs from a count of 0.
        return file == directories.end() ? std::nullopt : std::optional(file->second);
    }

    std::optional<std::string> FirstDescription(const std::filesystem::path& path) override
    {
        const auto file = descriptions.find(path);
        return file == descriptions.end() ? std::nullopt : std::optional(file->second);
    }
};

inline XmlDocument Xml(std::string_view text)
{
    return XmlDocument::FromText(FromUtf8(text));
}

} // namespace hx::tifset::test
