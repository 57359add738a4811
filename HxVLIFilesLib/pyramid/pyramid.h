#pragma once

#include "HxVLIFilesLib/pyramid/level_reader.h"
#include "HxVLIFilesLib/pyramid/level_table.h"
#include "HxVLIFilesLib/pyramid/sample_layout.h"
#include "HxVLIFilesLib/pyramid/slide_description.h"

#include <filesystem>
#include <memory>

namespace hx::vli {

/// The texts and numbers of the first directory that a host image takes.
struct PyramidTexts {
    std::string documentName;
    std::string description;
    std::string artist;
    std::string copyright;
    std::string software;
    /// From DateTime; 0 for none.
    DATE date = 0;
    /// 0 where the file gives none.
    double xResolution = 0;
    double yResolution = 0;
    bool unitIsCentimetre = false;
};

/// A pyramidal TIFF file: its levels, what its first directory says, and its pixels by level and
/// area. Only the directories are read when it opens.
class Pyramid {
public:
    /// Throws the "source invalid" code for a file that libtiff refuses, "header corrupt" for a
    /// first directory that it cannot read, and "options unsupported" for samples that are not
    /// read.
    explicit Pyramid(const std::filesystem::path& path);

    const LevelTable& Levels() const { return levels_; }
    const SampleLayout& Layout() const { return layout_; }
    /// hxscCompression of the first directory.
    LONG CompressionClass() const { return compressionClass_; }
    const PyramidTexts& Texts() const { return texts_; }
    const SlideDescription& Description() const { return description_; }

    /// Later areas are read from this entry of the level table.
    void SelectLevel(std::size_t level);
    /// Inclusive corners in pixels of the selected level; packed rows of `Layout().PixelBytes()`.
    void ReadArea(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);

private:
    void ReadFirstDirectory();

    std::unique_ptr<PyramidFile> file_;
    SampleLayout layout_;
    LONG compressionClass_ = 0;
    PyramidTexts texts_;
    SlideDescription description_;
    LevelTable levels_;
    std::unique_ptr<LevelReader> reader_;
    std::size_t selectedLevel_ = SIZE_MAX;
};

} // namespace hx::vli
