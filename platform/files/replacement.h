#pragma once

#include "platform/files/file.h"

// Writing a file so that it is either complete or as it was before.

namespace hx {

/// A draft beside the target, which takes the target's place at Commit and is removed otherwise.
/// A link is followed and the permissions of an existing target are kept; a target that is
/// read-only or no regular file is refused at once.
class ReplacementFile {
public:
    /// Every failure throws `failure` if one is given, else the system's code.
    explicit ReplacementFile(const std::filesystem::path& target, HRESULT failure = S_OK);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    File& Draft() { return draft_; }

    /// For a library that opens the file itself. Let it close the file before Commit.
    const std::filesystem::path& DraftPath() const { return draftPath_; }

    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path draftPath_;
    File draft_;
    HRESULT failure_;
};

/// Creates or replaces the file.
void WriteWholeFile(const std::filesystem::path& path, ByteSpan bytes);

/// Creates or replaces `target`, with the source's time of last change. Copying a file onto itself
/// is a sharing violation.
void CopyFile(const std::filesystem::path& source, const std::filesystem::path& target);

/// Gives `source` the name `target` unless something of that name exists, and then answers false.
bool RenameUnlessTaken(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace hx
