/*
 * Wraps the reader's file and image handles in an object that can outlast them. Opening an image
 * reads its description once, and SideUnits keeps the units it has read; Close gives up the
 * handles but leaves those facts, so that they can still be asked for with no file open. Resume
 * opens an unchanged file again, and the reader takes it over only when Counts or ImageAt first
 * needs it. Reader statuses are turned into HRESULTs, which CheckReaderStatus throws.
 */
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_source_file.h"

#include "common/units/length_units.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/file_paths.h"
#include "imagesets/common/messages.h"
#include "platform/base/error.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace hx::dm3 {
namespace {

// The first two axes keep their scale alone, the third its whole calibration; unit texts are left
// out, and ReadUnits fetches them when asked.
DmImageFacts FactsOf(const dm::DmImageDescription& description)
{
    const DmImageFacts facts{.numDimensions = description.numDimensions,
                             .dimensions = description.dimensions,
                             .dataTypeCode = description.dataTypeCode,
                             .bytesPerElement = description.bytesPerElement,
                             .hasCalibration = description.hasCalibration,
                             .hasDisplayRange = description.hasDisplayRange,
                             .scaleX = description.axisCalibration[0].scale,
                             .scaleY = description.axisCalibration[1].scale,
                             .z = description.axisCalibration[2],
                             .displayLow = description.displayLow,
                             .displayHigh = description.displayHigh};
    return facts;
}

} // namespace

// Several statuses share one code, so a caller cannot tell them apart by it; a status not listed
// becomes E_FAIL.
HRESULT MapReaderStatus(std::int32_t status)
{
    using namespace imagesets;
    switch (status) {
    case dm::kDmOk:
        return S_OK;
    case dm::kDmBadHandle:
    case dm::kDmHandlesExhausted:
    case dm::kDmFileUnreadable:
        return kCannotOpenSetFile;
    case dm::kDmBadPosition:
    case dm::kDmBadTextKind:
    case dm::kDmBadDimension:
    case dm::kDmInfoUnreadable:
        return kCorruptSetHeader;
    case 7:
        return kInvalidTiffTag;
    case 9:
    case dm::kDmLayoutUnreadable:
        return kSetNotSupported;
    case dm::kDmBufferTooSmall:
        return kSetOutOfMemory;
    case dm::kDmNoData:
        return kCorruptSetData;
    default:
        return E_FAIL;
    }
}

void CheckReaderStatus(std::int32_t status, std::string_view reason)
{
    if (status != dm::kDmOk)
        Throw(MapReaderStatus(status), reason);
}

std::shared_ptr<DmSourceFile> DmSourceFile::Open(std::u16string_view path)
{
    HRESULT refusal = S_OK;
    std::shared_ptr<DmSourceFile> file = TryOpen(path, refusal);
    // A refusal with a reason has already thrown inside TryOpen; this throws for those that came
    // back as a code only.
    Check(refusal);
    return file;
}

std::shared_ptr<DmSourceFile> DmSourceFile::TryOpen(std::u16string_view path, HRESULT& refusal)
{
    std::uint32_t handle = 0;
    std::string reason;
    refusal = MapReaderStatus(dm::DmOpenFile(path, handle, &reason));
    // Files of other kinds are refused by their code alone; a damaged file is rare, and the
    // user is told what the reader found wrong in it.
    if (FAILED(refusal) && !reason.empty())
        Throw(refusal, reason);
    if (FAILED(refusal))
        return nullptr;
    return std::shared_ptr<DmSourceFile>(new DmSourceFile(std::u16string(path), handle));
}

DmSourceFile::DmSourceFile(std::u16string path, std::uint32_t handle)
    : path_(std::move(path)), handle_(handle)
{
}

DmSourceFile::~DmSourceFile()
{
    Close();
}

void DmSourceFile::Close()
{
    // Also drops a resumed file that the reader has not taken over, which the early return below
    // would leave open.
    resumed_ = File();
    if (handle_ == kNotOpened)
        return;
    dm::DmCloseFile(handle_);
    handle_ = kNotOpened;
    // Only the handles are forgotten: `described` and `unitsKnown` stay set, so that ImageAt can
    // reopen an image without reading its description again.
    for (OpenedImage& image : images_)
        image.handle = kNotOpened;
}

bool DmSourceFile::Resume(const FileVersion& version)
{
    if (handle_ != kNotOpened)
        return true;
    try {
        File file = dm::OpenFileHandle(dm::NormalizeFilePath(path_), false);
        // Asked of the open descriptor and not of the path, so that the version compared belongs
        // to the very file that will be read, even if the path comes to name another.
        struct stat status {};
        if (::fstat(file.Descriptor(), &status) != 0)
            return false;
        const FileVersion opened{status.st_ino, status.st_size, status.st_ctim.tv_sec,
                                 status.st_ctim.tv_nsec};
        if (opened != version)
            return false;
        resumed_ = std::move(file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DmSourceFile::ReadResumed()
{
    if (handle_ != kNotOpened || !resumed_)
        return;
    std::uint32_t handle = kNotOpened;
    std::string reason;
    // The file is moved out first, so one that the reader refuses is not tried again; `handle_`
    // changes only after success.
    const std::int32_t status = dm::DmOpenFile(std::exchange(resumed_, File()), handle, &reason);
    CheckReaderStatus(status, reason);
    handle_ = handle;
}

dm::DmImageCounts DmSourceFile::Counts()
{
    ReadResumed();
    dm::DmImageCounts counts;
    CheckReaderStatus(dm::DmGetImageCounts(handle_, counts));
    return counts;
}

DmSourceFile::OpenedImage& DmSourceFile::ImageAt(std::uint32_t image)
{
    if (image < images_.size() && images_[image].handle != kNotOpened)
        return images_[image];
    ReadResumed();
    // The reader refuses a position beyond its images. Room is made once for them all, so that a
    // description that a caller holds stays where it is.
    std::uint32_t handle = kNotOpened;
    std::string reason;
    const std::int32_t status = dm::DmOpenImage(handle_, image, handle, &reason);
    // The reader opens no image whose dimensions claim more than its data or its file holds.
    Require(status != dm::kDmNoData, imagesets::kCorruptSetData,
            "An image of the file claims more pixels than the file stores for it.");
    CheckReaderStatus(status, reason);
    // Asking for image 2 of a file of 5 makes room for 5; the second term keeps the index below in
    // range whatever the count.
    if (image >= images_.size())
        images_.resize(std::max<std::size_t>(Counts().imageCount, std::size_t{image} + 1));
    OpenedImage& opened = images_[image];
    if (!opened.described) {
        dm::DmImageDescription description;
        CheckReaderStatus(dm::DmGetImageDescription(handle, description));
        opened.description = FactsOf(description);
        opened.described = true;
    }
    opened.handle = handle;
    return opened;
}

const DmImageFacts& DmSourceFile::Description(std::uint32_t image)
{
    if (image < images_.size() && images_[image].described)
        return images_[image].description;
    return ImageAt(image).description;
}

std::u16string DmSourceFile::DimensionUnits(std::uint32_t image, std::uint32_t dimension)
{
    if (dimension < kKeptUnits)
        return SideUnits(image, dimension);
    // Units of these dimensions are not kept, so each call needs the image open. The text is
    // copied because the view points into `room`.
    UnitsRoom room;
    return std::u16string(ReadUnits(ImageAt(image), dimension, room));
}

const std::u16string& DmSourceFile::SideUnits(std::uint32_t image, std::uint32_t side)
{
    Require(side < kKeptUnits, E_INVALIDARG);
    if (image < images_.size() && images_[image].unitsKnown[side])
        return unitTexts_[images_[image].units[side]];
    OpenedImage& opened = ImageAt(image);
    UnitsRoom room;
    opened.units[side] = KeepUnits(ReadUnits(opened, side, room));
    opened.unitsKnown[side] = true;
    return unitTexts_[opened.units[side]];
}

std::optional<hxLengthUnit> DmSourceFile::SideLengthUnit(std::uint32_t image, std::uint32_t side)
{
    // Called for its effect: afterwards `images_` holds the place of the units, which serves
    // `unitCodes_` as well as `unitTexts_`.
    SideUnits(image, side);
    return unitCodes_[images_[image].units[side]];
}

std::u16string_view DmSourceFile::ReadUnits(const OpenedImage& opened, std::uint32_t dimension,
                                            UnitsRoom& room)
{
    std::uint32_t length = 0;
    const std::int32_t status = dm::DmGetImageText(opened.handle, dm::kTextDimensionUnits,
                                                   room.data(), kUnitsCapacity, length, dimension);
    // A text too long for the room, or a dimension that the reader refuses, counts as no units and
    // not as an error.
    if (status == dm::kDmBufferTooSmall || status == dm::kDmBadDimension)
        return {};
    CheckReaderStatus(status);
    return {room.data(), std::min(length, kUnitsCapacity)};
}

// Returns the place of the text in `unitTexts_`, with 0 for no units. The list must hold at least
// one text, as its last place is computed below.
std::uint32_t DmSourceFile::KeepUnits(std::u16string_view units)
{
    if (units.empty())
        return 0;
    // Images whose width and height have units of their own take turns between two texts.
    const std::size_t last = unitTexts_.size() - 1;
    if (units == unitTexts_[last])
        return std::uint32_t(last);
    // No older text is compared, so one may be stored twice. With nm last at place 1, 1/nm is
    // added at place 2, and the next nm is found here at place 1.
    if (last > 0 && units == unitTexts_[last - 1])
        return std::uint32_t(last - 1);
    unitTexts_.emplace_back(units);
    unitCodes_.push_back(HXU::FindLengthUnit(units));
    return std::uint32_t(last + 1);
}

void DmSourceFile::ReleaseImage(std::uint32_t image)
{
    if (image >= images_.size() || images_[image].handle == kNotOpened)
        return;
    // The description and units stay, and the next Read opens the image again.
    dm::DmCloseImage(std::exchange(images_[image].handle, kNotOpened));
}

void DmSourceFile::Read(std::uint32_t image, void* destination, std::uint64_t offset,
                        std::uint64_t count)
{
    // An image opened for this stays open until ReleaseImage or Close.
    CheckReaderStatus(dm::DmReadImageData(ImageAt(image).handle, destination, offset, count));
}

} // namespace hx::dm3
