#include "imagesets/HxImageSetFileTifLib/plugin/tiff_set_layout.h"

#include "common/tiff/date_time.h"
#include "imagesets/HxImageSetFileTifLib/tiff/tag_access.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/unit_names.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cmath>

namespace hx::tifset {
namespace {

using namespace imagesets;

/// A step that is no number, or too large for the set's unit, is none: the set then steps by one.
double StepOrNone(double step)
{
    return std::isfinite(step) ? step : 0;
}

bool HasSetSamples(const tiff::DirectoryInfo& directory)
{
    const int bits = directory.bitsPerSample;
    switch (directory.sampleFormat) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_INT:
        return bits == 8 || bits == 10 || bits == 12 || bits == 14 || bits == 16 || bits == 32;
    case SAMPLEFORMAT_IEEEFP:
        return bits == 32 || bits == 64;
    default:
        return false;
    }
}

/// The text after the last '/', up to its last full stop.
std::u16string FileTitle(const std::filesystem::path& path)
{
    const std::u16string text = PathText(path);
    const std::u16string name = text.substr(text.rfind(u'/') + 1);
    return name.substr(0, name.rfind(u'.'));
}

DATE AcquisitionDate(const tiff::DirectoryTags& tags, const std::filesystem::path& path)
{
    DATE date = 0;
    if (const std::string_view text = tags.Text(TIFFTAG_DATETIME); !text.empty())
        date = tiff::TiffDateTimeToDate(text);
    if (date == 0) {
        const std::optional<FILETIME> written = LastWriteTime(path);
        date = written ? DateFromFileTime(*written).value_or(0) : 0;
    }
    return date;
}

/// Counts the pages that are frames: those of directory 0's size, up to the first page whose
/// samples differ. Reduced images and pages of other sizes are passed over.
void CountFrames(const CHxBigTiffReader& reader, TiffSetLayout& layout)
{
    const tiff::DirectoryInfo& first = reader.DirectoryAt(0);
    layout.frameDirectories = {0};
    for (std::size_t i = 1; i < reader.DirectoryCount(); ++i) {
        const tiff::DirectoryInfo& page = reader.DirectoryAt(i);
        if (page.width == 0)
            break;
        if (page.subfileType != 0 && page.subfileType != FILETYPE_PAGE)
            continue;
        if (page.photometric != first.photometric ||
            page.samplesPerPixel != first.samplesPerPixel ||
            page.bitsPerSample != first.bitsPerSample || page.sampleFormat != first.sampleFormat)
            break;
        if (page.width == first.width && page.length == first.length)
            layout.frameDirectories.push_back(i);
    }
    layout.setFrameCount = std::int32_t(layout.frameDirectories.size());
}

void ReadDescription(const tiff::DirectoryTags& tags, TiffSetLayout& layout)
{
    const std::string_view text = tags.Text(TIFFTAG_IMAGEDESCRIPTION);
    layout.hasAcquisitionDescription = HasAcquisitionDescription(text);
    if (!layout.hasAcquisitionDescription)
        return;
    layout.description = ReadAcquisitionDescription(text);
    layout.channelCount = layout.description.channelCount;

    std::vector<std::uint8_t> header(1456);
    const std::optional<TagShape> shape = GetTiffTagEntry(tags, kDimensionHeaderTag);
    if (shape && ReadTiffTagBytes(tags, kDimensionHeaderTag, header))
        layout.dimensions = DecodeDimensionHeader(std::span(header).first(shape->count));
    if (layout.dimensions && layout.dimensions->zCount) {
        layout.zPositionCount = *layout.dimensions->zCount;
        // In micrometres, as every set keeps its Z; a unit that is no length leaves the step as
        // written.
        layout.zStep = StepOrNone(
            layout.dimensions->zStep *
            imagesets::LengthUnitRatio(FromWindows1252(layout.dimensions->zUnit), u"\u00B5m"));
    }
    if (layout.dimensions && layout.dimensions->timeCount) {
        layout.timePointCount = *layout.dimensions->timeCount;
        layout.timeStep =
            StepOrNone(layout.dimensions->timeStep *
                       imagesets::SecondsPerTimeUnit(FromWindows1252(layout.dimensions->timeUnit)));
    }
}

/// Whether the dimension header gives the set a Z or time axis.
bool HeaderGivesPlanes(const TiffSetLayout& layout)
{
    const std::optional<DimensionHeader>& header = layout.dimensions;
    return header && (header->zCount.value_or(0) > 0 || header->timeCount.value_or(0) > 0);
}

/// Each channel's frames. The header's Z x T fixes them, so that channel c starts at page
/// c x Z x T however few pages were written; without Z and T the pages are shared among the
/// channels and each channel's pages are its Z positions, as a folder's images are, so that every
/// frame is a plane of the set. No dimension is longer than the pages can fill, and no host list
/// grows past the file: a header may claim more planes than the file has pages, or none at all.
void FitDimensionsToPages(TiffSetLayout& layout)
{
    const std::int32_t pages = std::max(1, layout.setFrameCount);
    if (!HeaderGivesPlanes(layout)) {
        layout.channelCount = std::clamp(layout.channelCount, 1, pages);
        layout.framesPerChannel = pages / layout.channelCount;
        layout.zPositionCount = layout.framesPerChannel;
        layout.timePointCount = 1;
        return;
    }
    layout.zPositionCount = std::clamp(layout.zPositionCount, 1, pages);
    const std::int32_t reachedTimes = DivideRoundingUp(pages, layout.zPositionCount);
    layout.timePointCount = std::clamp(layout.timePointCount, 1, reachedTimes);
    layout.framesPerChannel = layout.zPositionCount * layout.timePointCount;
    layout.channelCount =
        std::clamp(layout.channelCount, 1, DivideRoundingUp(pages, layout.framesPerChannel));
}

} // namespace

std::optional<std::size_t> TiffSetLayout::FindDirectory(std::int32_t channel,
                                                        std::int32_t frame) const
{
    Require(channel >= 0 && channel < channelCount && frame >= 0 && frame < framesPerChannel,
            E_INVALIDARG, "The set has no such frame.");
    const std::size_t entry = std::size_t(framesPerChannel) * std::size_t(channel) + frame;
    if (entry >= frameDirectories.size())
        return std::nullopt;
    return frameDirectories[entry];
}

std::size_t TiffSetLayout::DirectoryOf(std::int32_t channel, std::int32_t frame) const
{
    const std::optional<std::size_t> directory = FindDirectory(channel, frame);
    Require(directory.has_value(), kCorruptSetHeader, "The file has no such directory.");
    return *directory;
}

bool IsDescribedTiffSet(CHxBigTiffReader& reader)
{
    if (reader.DirectoryCount() < 2)
        return false;
    reader.SelectDirectory(0);
    return HasAcquisitionDescription(reader.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION));
}

TiffSetLayout BuildTiffImageSets(CHxBigTiffReader& reader)
{
    TiffSetLayout layout;
    layout.directoryCount = reader.DirectoryCount();
    Require(layout.directoryCount > 0, kCorruptSetHeader, "The file has no directory.");
    reader.SelectDirectory(0);
    const tiff::DirectoryTags& tags = reader.File().Tags();
    ReadDescription(tags, layout);

    const tiff::DirectoryInfo& first = reader.DirectoryAt(0);
    layout.imageWidth = Narrow<std::int32_t>(first.width, kSetFormatNotSupported);
    layout.imageHeight = Narrow<std::int32_t>(first.length, kSetFormatNotSupported);
    const std::string_view name = tags.Text(TIFFTAG_DOCUMENTNAME);
    layout.setName = name.empty() ? FileTitle(reader.Path()) : FromWindows1252(name);
    layout.setDescription = FromWindows1252(tags.Text(TIFFTAG_IMAGEDESCRIPTION));
    Require(HasSetSamples(first), kSetFormatNotSupported, "No set has samples of this kind.");
    layout.acquisitionDate = AcquisitionDate(tags, reader.Path());

    CountFrames(reader, layout);
    FitDimensionsToPages(layout);
    return layout;
}

} // namespace hx::tifset
