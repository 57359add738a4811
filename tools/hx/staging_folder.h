#pragma once

#include "tools/hx/interrupts.h"

#include <filesystem>
#include <memory>

namespace hx::cli {

/// A hidden folder in which files are written before they move to the folder that holds it. What
/// fails or is cancelled thus leaves nothing behind and replaces nothing. Its name carries the
/// process, so that the folders of a process that was killed are known, and removed by the next.
class StagingFolder {
public:
    explicit StagingFolder(const std::filesystem::path& destinationFolder);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    const std::filesystem::path& Path() const { return path_; }

    /// A message about files in this folder, with the paths that the user knows them by.
    std::string WithFinalPaths(std::string_view message) const;

    /// Moves all the files, or none if one of them may not take its place, and gives their count.
    std::size_t Publish(bool overwrite) const;

private:
    std::filesystem::path destinationFolder_;
    std::filesystem::path path_;
    std::unique_ptr<InterruptibleFolder> interruptible_;
};

/// Throws unless nothing is there, or a file is that may be overwritten.
void RequireWritable(const std::filesystem::path& destination, bool overwrite);

} // namespace hx::cli
