#pragma once

#include "platform/help/help_container.h"

#include <filesystem>
#include <optional>

namespace hx {

/// The top-level streams of an existing compiled help file. Their names, such as "#STRINGS", match
/// without regard to case.
class HelpFile {
public:
    /// Throws when the file cannot be read or is no help file.
    explicit HelpFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    /// Nothing when there is no such stream; STG_E_READFAULT when it cannot be decompressed.
    std::optional<Bytes> Read(std::string_view stream) const;

    /// Creates or replaces a stream. The file is left alone until Commit.
    void Write(std::string_view stream, ByteSpan bytes);

    /// Replaces the file by rename, if anything was written.
    void Commit();

private:
    std::filesystem::path path_;
    HelpContainer container_;
    bool changed_ = false;
};

} // namespace hx
