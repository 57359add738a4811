#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

struct IStorage;

namespace hx::stream {

/// The two files of a volume, such as "v.dlb.dlh" and "v.dlb".
struct DebluraFiles {
    std::filesystem::path header;
    std::filesystem::path data;

    /// The pair that either of its names implies. A name that is not a data file's is a header's.
    static DebluraFiles NamedBy(const std::filesystem::path& path);

    /// Makes the pair that `destination` names.
    void CopyTo(const std::filesystem::path& destination) const;
    /// The header becomes a stream, and the data goes into a storage beside it.
    void CopyTo(IStorage& destination) const;
};

struct DebluraHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    /// In micrometres.
    double pixelWidth = 0;
    double pixelHeight = 0;
};

/// Throws if a key is missing, also one whose value is not used.
DebluraHeader ParseDebluraHeader(std::string_view text);

} // namespace hx::stream
