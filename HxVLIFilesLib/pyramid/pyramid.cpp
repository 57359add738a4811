/*
 * Opens a pyramidal TIFF, works out its levels and the facts of its first directory once, and then
 * serves pixel areas from whichever level is selected. The constructor runs in a fixed order: the
 * file opens, the first directory gives layout and texts, the description decides how ScanLevels
 * treats the chain, and the reader comes last because it is given the layout. SelectLevel must
 * succeed before ReadArea.
 */
#include "HxVLIFilesLib/pyramid/pyramid.h"

#include "HxVLIFilesLib/core/messages.h"
#include "common/tiff/date_time.h"

#include <tiffio.h>

namespace hx::vli {
namespace {

std::unique_ptr<PyramidFile> OpenFile(const std::filesystem::path& path)
{
    try {
        return std::make_unique<PyramidFile>(path);
    } catch (const Error& failure) {
        Throw(OwnCode(kSourceInvalid), failure.Detail());
    }
}

double PositiveField(TIFF* handle, std::uint32_t tag)
{
    // libtiff hands out the resolution tags through a float pointer, so this must not become a
    // double. A missing, zero, negative or NaN value yields 0.
    float value = 0;
    return TIFFGetField(handle, tag, &value) && value > 0 ? value : 0;
}

} // namespace

Pyramid::Pyramid(const std::filesystem::path& path) : file_(OpenFile(path))
{
    Require(!file_->Chain().empty(), OwnCode(kHeaderCorrupt), "The file has no directory.");
    ReadFirstDirectory();
    const bool aperio = texts_.description.starts_with("Aperio");
    levels_ = ScanLevels(file_->Chain(), file_->IsBigTiff(), aperio);
    if (!texts_.description.empty())
        ParseSlideDescription(texts_.description, description_);
    reader_ = std::make_unique<LevelReader>(*file_, layout_);
}

void Pyramid::ReadFirstDirectory()
{
    // SelectedInfo indexes the chain with the current selection, which starts at SIZE_MAX, so a
    // directory must be chosen first.
    file_->Select(0);
    const std::optional<SampleLayout> layout = LayoutOf(file_->SelectedInfo());
    Require(layout, OwnCode(kOptionsUnsupported), "The samples of the file are not read.");
    layout_ = *layout;

    TIFF* handle = file_->Handle();
    std::uint16_t predictor = PREDICTOR_NONE;
    TIFFGetFieldDefaulted(handle, TIFFTAG_PREDICTOR, &predictor);
    // The qualifier is needed: inside the class the plain name finds the member getter.
    compressionClass_ = vli::CompressionClass(file_->SelectedInfo().compression, predictor);

    texts_.documentName = file_->Text(TIFFTAG_DOCUMENTNAME);
    texts_.description = file_->Text(TIFFTAG_IMAGEDESCRIPTION);
    texts_.artist = file_->Text(TIFFTAG_ARTIST);
    texts_.copyright = file_->Text(TIFFTAG_COPYRIGHT);
    texts_.software = file_->Text(TIFFTAG_SOFTWARE);
    texts_.date = tiff::TiffDateTimeToDate(file_->Text(TIFFTAG_DATETIME));
    texts_.xResolution = PositiveField(handle, TIFFTAG_XRESOLUTION);
    texts_.yResolution = PositiveField(handle, TIFFTAG_YRESOLUTION);
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(handle, TIFFTAG_RESOLUTIONUNIT, &unit);
    texts_.unitIsCentimetre = unit == RESUNIT_CENTIMETER;
}

void Pyramid::SelectLevel(std::size_t level)
{
    Require(level < levels_.levels.size(), E_INVALIDARG);
    const std::size_t directory = levels_.levels[level].directory;
    // The file's own selection is compared too, since the level number alone does not prove that
    // its directory is still the current one.
    if (level == selectedLevel_ && file_->Selected() == directory)
        return;
    // Cleared first: if Select or Prepare throws, ReadArea then refuses with E_UNEXPECTED instead
    // of using a reader that was not prepared for this level.
    selectedLevel_ = SIZE_MAX;
    file_->Select(directory);
    reader_->Prepare();
    selectedLevel_ = level;
}

void Pyramid::ReadArea(const HXU::tCHxRect<LONG>& area, std::uint8_t* target)
{
    Require(selectedLevel_ != SIZE_MAX, E_UNEXPECTED);
    reader_->ReadArea(area, target);
}

} // namespace hx::vli
