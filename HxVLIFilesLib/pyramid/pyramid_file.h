#pragma once

#include "common/tiff/tiff_file.h"

#include <filesystem>
#include <span>

namespace hx::vli {

/// A TIFF file whose directories are chosen by their place in the chain, without libtiff walking
/// the chain for each choice. libtiff's messages never reach standard error.
class PyramidFile : public tiff::TiffFile {
public:
    /// Throws if libtiff refuses the file.
    explicit PyramidFile(const std::filesystem::path& path);

    /// Every directory, in file order.
    std::span<const tiff::DirectoryInfo> Chain() const { return chain_; }
    bool IsBigTiff() const;
    /// In bytes.
    std::uint64_t Size() const { return client_.Size(); }

    /// Throws the "header corrupt" code for a directory that libtiff cannot read.
    void Select(std::size_t directory);
    std::size_t Selected() const { return selected_; }
    const tiff::DirectoryInfo& SelectedInfo() const { return chain_[selected_]; }

    /// An ASCII tag of the selected directory; empty where it has none.
    std::string Text(std::uint32_t tag) const;

    /// The stored bytes of a tile or a strip of the selected directory, in `bytes`.
    void ReadRawTile(std::uint32_t tile, Bytes& bytes);
    void ReadRawStrip(std::uint32_t strip, Bytes& bytes);

    /// Throws the "reading failed" code with what libtiff has said.
    [[noreturn]] void FailReading(std::string_view what) const;
    void ForgetMessage() { client_.ForgetMessage(); }
    /// Whether a decoder has met damaged data since ForgetMessage, and decoded it as best it could.
    bool HeardOfDamage() const { return client_.HeardOfDamage(); }

private:
    std::vector<tiff::DirectoryInfo> chain_;
    std::size_t selected_ = SIZE_MAX;
};

} // namespace hx::vli
