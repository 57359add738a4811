#pragma once

// What the formats share that describe a file and label its planes, but never deliver its pixels.

#include "HxStreamLib/core/stream_format.h"
#include "platform/files/file.h"

namespace hx::stream {

inline constexpr FormatTraits kPropertiesOnlyTraits{
    .hasStreamInfo = false,
};

/// The depth of the image that takes integer samples of up to 16 significant bits.
constexpr std::int32_t ImageBitsFor(std::int32_t bits)
{
    return bits <= 8 ? 8 : bits <= 12 ? 12 : 16;
}

/// Such a header is valid without its pixels, and yet each plane costs memory to label. So a large
/// count is believed only if the file `evidence` has a byte for each; otherwise this throws.
std::int32_t PlausiblePlaneCount(std::int32_t claimed, const std::filesystem::path& evidence);

/// The registry script of such a format. Its `name` is its extension in capitals.
std::string PropertiesOnlyScript(std::string_view name, std::string_view description);

/// The lines of a text header, one at a time. The header ends at the first zero byte, so that
/// pixels behind it are not read, and a last line without a line end does not count. Only the line
/// at hand is held, so that a file of many lines takes no more memory than its longest line.
class HeaderLines {
public:
    /// The header also ends before a line longer than `longestLine`.
    explicit HeaderLines(const std::filesystem::path& path,
                         std::size_t longestLine = std::string::npos)
        : file_(path), longestLine_(longestLine)
    {
    }

    /// Valid until the next call; nothing once the header has ended.
    std::optional<std::string_view> Next();
    /// Up to `count` lines, fewer if the header ends before them.
    std::vector<std::string> Take(std::size_t count);

private:
    void ReadMore();

    File file_;
    const std::size_t longestLine_;
    std::string text_;
    /// Where the line at hand begins, and how much of it has been searched for its end.
    std::size_t start_ = 0;
    std::size_t scanned_ = 0;
    bool ended_ = false;
};

/// What lies between tabs, blanks, commas and semicolons.
std::vector<std::string_view> SplitFields(std::string_view line);

} // namespace hx::stream
