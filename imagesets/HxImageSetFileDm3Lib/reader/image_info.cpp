/*
 * Gathers what a DM image says of itself from its tags and serves its description, texts and
 * stored bytes. ReadInfo fills the members first; DataFits and ClaimFits then hold the claimed
 * size to the stored data and the file, and BuildDescription and GetText copy the members out.
 * ReadDataRange takes bytes from the tag tree if they were loaded with it, otherwise from the
 * stream that must have been set before, and reorders the values of big-endian files. ImageInfo
 * holds what does not depend on the tag tree, which ImageInfoDm3 reads.
 */
#include "imagesets/HxImageSetFileDm3Lib/reader/image_info.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/display_index.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/tag_lookups.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"

#include <algorithm>
#include <cstring>

namespace hx::dm {
namespace {

constexpr std::size_t kMostDimensions = 4;
/// Width and height.
constexpr std::size_t kFrameDimensions = 2;

/// Tries the paths in turn until one gives a text that is not empty.
bool FindText(const TagGroupRef& tags, std::initializer_list<const char*> paths,
              std::u16string& text)
{
    // A path that exists but holds an empty text does not end the search, so a blank entry in the
    // first group does not hide a filled one in the second.
    for (const char* path : paths)
        if (FindTagText(tags, path, text) && !text.empty())
            return true;
    return false;
}

// Widens byte by byte. The step through unsigned char keeps bytes above 0x7F from being
// sign-extended: 0xB5 becomes 0x00B5, not 0xFFB5. `name` must not be null.
std::u16string WidenName(const char* name)
{
    std::u16string wide;
    for (const char* c = name; *c != '\0'; ++c)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return wide;
}

/// Reverses each value of `element` in the range, which must start and end at a value.
bool SwapRange(const TagDataType& element, std::uint8_t* data, std::uint64_t offset,
               std::uint64_t count)
{
    // `data` points at the start of the range, and `offset` serves just to check alignment. With
    // 4-byte values, offset 8 and count 16 swap four values, while offset 6 is refused because it
    // would cut a value in two. The test for size 0 must come first, as the remainders divide by
    // it.
    const std::uint64_t size = element.ByteSize();
    if (size == 0 || offset % size != 0 || count % size != 0)
        return false;
    TagDataType::MakeArray(element, count / size).SwapValues(data, count);
    return true;
}

} // namespace

// Looks up the microscope's fields and sets one bit of `present` for each that is found, so that a
// stored 0 can be told from a missing value. The cast to eight bits means that a Field value must
// stay below 8. Where several paths are given, the earlier one wins: Session Info goes before
// Microscope Info.
void MicroscopeInfo::Read(const TagGroupRef& tags)
{
    const auto mark = [&](Field field, bool found) {
        if (found)
            present |= static_cast<std::uint8_t>(1 << field);
    };
    mark(kName,
         FindText(tags,
                  {"Session Info:Microscope", "Microscope Info:Microscope", "Microscope Info:Name"},
                  microscopeName));
    mark(kOperationMode, FindText(tags, {"Microscope Info:Operation Mode"}, operationMode));
    mark(kSpecimen,
         FindText(tags, {"Session Info:Specimen", "Microscope Info:Specimen"}, specimen));
    mark(kOperator,
         FindText(tags, {"Session Info:Operator", "Microscope Info:Operator"}, operatorName));
    mark(kVoltage, FindTagDouble(tags, "Microscope Info:Voltage", voltage));
    // The label occurs with and without the space; the second spelling is tried when the first
    // gives no number.
    mark(kIndicatedMagnification,
         FindTagDouble(tags, "Microscope Info:Indicated Magnification", indicatedMagnification) ||
             FindTagDouble(tags, "Microscope Info:IndicatedMagnification", indicatedMagnification));
    mark(kActualMagnification,
         FindTagDouble(tags, "Microscope Info:Actual Magnification", actualMagnification));
    // The label holds the micro sign of code page 1252.
    mark(kFieldOfView, FindTagDouble(tags, "Microscope Info:Field of View (\xB5m)", fieldOfView));
}

ImageInfo::ImageInfo(std::uint32_t imageListIndex, std::uint32_t fileHandle)
    : manager_(ImageUtilGlobals::Instance()->GetImagingManager()),
      imageListIndex_(imageListIndex),
      fileHandle_(fileHandle)
{
}

ImageInfo::~ImageInfo() = default;

// The answer for image kinds that do not override ranged reading.
std::int32_t ImageInfo::ReadDataRange(void*, std::uint64_t, std::uint64_t)
{
    return kDmNoRangedRead;
}

// The size of the unpacked pixels, or nothing when the type is unknown or the product passes 64
// bits. A 1024 x 1024 image of 2-byte elements gives 2097152. The overflow test matters because a
// wrapped product could look small enough to pass DataFits.
std::optional<std::uint64_t> ImageInfo::PixelBytes() const
{
    if (dataType_ == nullptr)
        return std::nullopt;
    std::uint64_t bytes = dataType_->GetBytesPerElement();
    for (const std::uint32_t dimension : dimensions_)
        if (__builtin_mul_overflow(bytes, std::uint64_t{dimension}, &bytes))
            return std::nullopt;
    return bytes;
}

// Compares pixels, not bytes, so it works without a data type and also holds for the packed
// layouts, which DataFits lets through. An image of 4096 x 4096 needs a file of at least 16777216
// bytes to pass.
bool ImageInfo::ClaimFits(std::uint64_t fileSize) const
{
    std::uint64_t pixels = 1;
    for (const std::uint32_t dimension : dimensions_)
        if (__builtin_mul_overflow(pixels, std::uint64_t{dimension}, &pixels))
            return false;
    return pixels <= fileSize;
}

void ImageInfo::BuildDescription(DmImageDescription& out) const
{
    // Clears what the caller's structure held before, so that the parts skipped below read as 0
    // and false.
    out = {};
    if (hasCalibration_ && calibration_) {
        out.hasCalibration = true;
        out.intensityOrigin = calibration_->intensityOrigin;
        out.intensityScale = calibration_->intensityScale;
        for (std::size_t i = 0; i < calibration_->axes.size() && i < kDescribedDimensions; ++i)
            out.axisCalibration[i] = {calibration_->axes[i].origin, calibration_->axes[i].scale};
    }
    if (microscope_) {
        const MicroscopeInfo& m = *microscope_;
        using enum MicroscopeInfo::Field;
        // The initializers go by position and must follow the member order of
        // DmMicroscopeDescription: four texts, four numbers, then the eight flags in the same
        // order. Two swapped entries of one type would still compile.
        out.microscope = {m.microscopeName,
                          m.operationMode,
                          m.specimen,
                          m.operatorName,
                          m.voltage,
                          m.indicatedMagnification,
                          m.actualMagnification,
                          m.fieldOfView,
                          m.Has(kName),
                          m.Has(kOperationMode),
                          m.Has(kSpecimen),
                          m.Has(kOperator),
                          m.Has(kVoltage),
                          m.Has(kIndicatedMagnification),
                          m.Has(kActualMagnification),
                          m.Has(kFieldOfView)};
    }
    // The count is given in full even if the array is too short for the dimensions, of which at
    // most five are copied.
    out.numDimensions = static_cast<std::uint32_t>(dimensions_.size());
    std::copy_n(dimensions_.begin(), std::min(dimensions_.size(), kDescribedDimensions),
                out.dimensions.begin());
    out.layoutKind = layoutKind_;
    if (dataType_ != nullptr) {
        out.dataTypeCode = dataType_->GetDataTypeCode();
        out.componentCount = dataType_->GetComponentCount();
        out.bytesPerElement = dataType_->GetBytesPerElement();
        const DataTypeCategory category = dataType_->GetCategory();
        out.isScalar = category == DataTypeCategory::Scalar;
        out.isComplex = category == DataTypeCategory::Complex;
        out.isRgb = category == DataTypeCategory::Rgb;
        out.isRgba = category == DataTypeCategory::Rgba;
        // The flags compare against the numeric values of the kind, so renumbering that
        // enumeration would change them without an error. An image without a type sets none of
        // them, hasNoNumericKind included.
        const auto kind = static_cast<std::uint32_t>(dataType_->GetNumericKind());
        out.hasNoNumericKind = kind == 0;
        out.isSignedInteger = kind == 1;
        out.isUnsignedInteger = kind == 2;
        out.isFloatingPoint = kind == 3;
        out.isBinary = kind == 4;
    }
    if (hasDisplayRange_) {
        out.hasDisplayRange = true;
        out.displayHigh = displayHigh_;
        out.displayLow = displayLow_;
    }
    // The flags decide here because a lookup that failed does not vouch for what the member holds,
    // and the description promises 0 for a missing value.
    out.brightness = hasBrightness_ ? brightness_ : 0;
    out.contrast = hasContrast_ ? contrast_ : 0;
    out.gamma = hasGamma_ ? gamma_ : 0;
    out.hasBrightness = hasBrightness_;
    out.hasContrast = hasContrast_;
    out.hasGamma = hasGamma_;
    out.isViewDisplay = isViewDisplay_;
}

std::int32_t ImageInfo::GetText(std::uint32_t kind, char16_t* buffer, std::uint32_t capacity,
                                std::uint32_t& length, std::uint32_t index) const
{
    // Copied once, into the caller's buffer: a file of many calibrated images asks for the units
    // of each.
    std::u16string_view text;
    // Declared outside the switch because `text` only views it; inside the case it would be gone
    // before the copy below.
    std::u16string name;
    switch (kind) {
    case kTextDescription:
        text = description_;
        break;
    case kTextFormat:
        text = format_;
        break;
    case kTextDataTypeName:
        // An image without a type has no name: an empty text.
        if (dataType_ != nullptr)
            name = WidenName(dataType_->GetName());
        text = name;
        break;
    case kTextIntensityUnits:
        if (calibration_)
            text = calibration_->intensityUnits;
        break;
    case kTextDimensionUnits:
        // Checked before the calibration, so a bad index is refused for uncalibrated images too,
        // while a good index on such an image gives an empty text. The access to `axes` relies on
        // ReadDimensions giving it the same length as `dimensions_`.
        if (index >= dimensions_.size())
            return kDmBadDimension;
        if (calibration_)
            text = calibration_->axes[index].units;
        break;
    default:
        return kDmBadTextKind;
    }
    // Capacity counts char16_t units and needs no room for a terminator: "Image" fits a capacity
    // of 5 and fails at 4. On failure `length` is not written.
    if (capacity < text.size())
        return kDmBufferTooSmall;
    std::copy(text.begin(), text.end(), buffer);
    length = static_cast<std::uint32_t>(text.size());
    return kDmOk;
}

ImageInfoDm3::ImageInfoDm3(std::uint32_t imageListIndex, std::uint32_t fileHandle,
                           TagGroupRef image, std::shared_ptr<const DisplayIndex> displays,
                           bool littleEndian)
    : ImageInfo(imageListIndex, fileHandle),
      imageGroup_(std::move(image)),
      displays_(std::move(displays)),
      littleEndian_(littleEndian)
{
}

// The order counts: ReadTags derives a format from the dimensions, and ReadCalibrations fills the
// axes that ReadDimensions creates. An image without an ImageData group keeps its display values
// and description text but gets no type, dimensions or microscope.
void ImageInfoDm3::ReadInfo()
{
    TagLockGuard lock(TagLock());
    ReadDisplayInfo();
    FindTagText(imageGroup_, "Description", description_);
    imageDataGroup_ = FindGroup(imageGroup_, "ImageData");
    if (imageDataGroup_ == nullptr)
        return;
    std::uint32_t code = 0;
    if (FindTagUInt32(imageDataGroup_, "DataType", code)) {
        dataType_ = manager_->GetDataTypeDescriptor(code);
        if (code == 5)
            layoutKind_ = kLayoutPacked5;
        if (code == 27)
            layoutKind_ = kLayoutPacked27;
    }
    ReadDimensions();
    ReadTags();
    ReadCalibrations();
}

void ImageInfoDm3::ReadDimensions()
{
    const TagGroupRef list = GetTagListAtPath(imageDataGroup_, "Dimensions");
    if (list == nullptr)
        return;
    const std::uint64_t count = list->NumberOfElements();
    // Tested before the resizing below, so a file's count cannot drive the allocation. The
    // exception makes OpenImageEntry answer kDmInfoUnreadable.
    if (count > kMostDimensions)
        RaiseMessageText("Too many dimensions.");
    calibration_.emplace();
    calibration_->axes.resize(count);
    // The sizes start at 1, the neutral value of the products in PixelBytes and ClaimFits, where a
    // 0 would make the whole image count as empty.
    dimensions_.assign(count, 1);
    for (std::uint64_t i = 0; i < count; ++i)
        FindTagUInt32(*list, i, dimensions_[i]);
}

void ImageInfoDm3::ReadTags()
{
    tagsGroup_ = FindGroup(imageGroup_, "ImageTags");
    if (tagsGroup_ == nullptr)
        tagsGroup_ = GetTagGroupAtPath(imageGroup_, "Tags");
    if (tagsGroup_ == nullptr)
        return;
    // A format named in the tags wins; otherwise the shape decides. Sizes {2048} and {2048, 1}
    // give "Spectrum", {512, 512} gives "Image" and three dimensions give "Spectrum image"; other
    // counts set nothing.
    if (!FindTagText(tagsGroup_, "Meta Data:Format", format_)) {
        const std::size_t count = dimensions_.size();
        if (count == 1 || (count == 2 && dimensions_[1] == 1))
            format_ = u"Spectrum";
        else if (count == 2)
            format_ = u"Image";
        else if (count == 3)
            format_ = u"Spectrum image";
    }
    microscope_ = std::make_unique<MicroscopeInfo>();
    microscope_->Read(tagsGroup_);
}

// Needs origin, scale and units together; a missing one makes the whole calibration false, though
// outputs found before it may already be written.
bool ImageInfoDm3::ReadCalibration(const TagGroupRef& group, double& origin, double& scale,
                                   std::u16string& units)
{
    if (group == nullptr || !FindTagDouble(group, "Origin", origin) ||
        !FindTagDouble(group, "Scale", scale) || !FindTagText(group, "Units", units))
        return false;
    // Some writers store the NUL that ends the text with it.
    units.resize(std::min(units.find(u'\0'), units.size()));
    // With no NUL in the text, find gives npos and min keeps the full length; "nm" stored with its
    // NUL has length 3 and is cut to 2.
    return true;
}

// The intensity calibration comes first, and without it the axes are not read at all. An axis
// entry that exists but is incomplete clears hasCalibration_ and ends the loop, also beyond the
// frame; an entry that is absent is judged by its position.
void ImageInfoDm3::ReadCalibrations()
{
    const TagGroupRef calibrations = FindGroup(imageDataGroup_, "Calibrations");
    if (!calibration_ || calibrations == nullptr)
        return;
    ImageCalibration& c = *calibration_;
    hasCalibration_ = ReadCalibration(FindGroup(calibrations, "Brightness"), c.intensityOrigin,
                                      c.intensityScale, c.intensityUnits);
    if (!hasCalibration_)
        return;
    const TagGroupRef axes = GetTagListAtPath(calibrations, "Dimension");
    for (std::size_t i = 0; i < c.axes.size() && hasCalibration_; ++i) {
        TagGroupRef axis;
        if (axes == nullptr || !axes->GetGroupAt(i, axis)) {
            // The planes of a stack that the file leaves uncalibrated keep the calibration of the
            // frame, and no place of their own.
            hasCalibration_ = i >= kFrameDimensions;
            // With three dimensions and two entries, the loop stops at i = 2: the calibration
            // stands and axis 2 gets scale 0. With one entry it stops at i = 1, inside the frame,
            // and the image counts as uncalibrated.
            for (; i < c.axes.size(); ++i)
                c.axes[i].scale = 0;
            break;
        }
        hasCalibration_ = ReadCalibration(axis, c.axes[i].origin, c.axes[i].scale, c.axes[i].units);
    }
}

void ImageInfoDm3::ReadDisplayInfo()
{
    const ImageDisplay* display = displays_->Find(imageListIndex_);
    if (display == nullptr)
        return;
    // Set before the test of `info`, so a display without further tags still tells its kind.
    isViewDisplay_ = display->isViewDisplay;
    const TagGroupRef& info = display->info;
    if (info == nullptr)
        return;
    // The high limit alone decides whether there is a display range; a missing low limit does not
    // undo it.
    if (FindTagDouble(info, "HighLimit", displayHigh_)) {
        FindTagDouble(info, "LowLimit", displayLow_);
        hasDisplayRange_ = true;
    }
    hasBrightness_ = FindTagFloat(info, "Brightness", brightness_);
    hasContrast_ = FindTagFloat(info, "Contrast", contrast_);
    hasGamma_ = FindTagFloat(info, "Gamma", gamma_);
}

// True when the image has a "Data" entry that is a value and not a group. The index is tested
// first, as a negative one means that nothing was found and must not reach the cast.
bool ImageInfoDm3::FindData(PathTarget& data) const
{
    if (imageDataGroup_ == nullptr)
        return false;
    data = FindPath(imageDataGroup_, "Data", false);
    return data.index >= 0 && !data.group->IsGroupEntry(static_cast<std::uint64_t>(data.index));
}

bool ImageInfoDm3::IsDataLoaded() const
{
    TagLockGuard lock(TagLock());
    PathTarget data;
    // Without a data entry nothing is left in the file to load.
    if (!FindData(data))
        return true;
    return data.group->IsDataLoaded(static_cast<std::uint64_t>(data.index));
}

// Passes images whose size cannot be worked out here: those without data, without a type or with a
// packed layout. For the rest, 512 x 512 pixels of 2 bytes need at least 524288 stored bytes; more
// is accepted, and a size that overflows is refused.
bool ImageInfoDm3::DataFits() const
{
    TagLockGuard lock(TagLock());
    PathTarget data;
    if (!FindData(data) || dataType_ == nullptr || layoutKind_ != kLayoutPlain)
        return true;
    const std::optional<std::uint64_t> bytes = PixelBytes();
    return bytes && *bytes <= data.group->GetDataLength(static_cast<std::uint64_t>(data.index));
}

TagDataType ImageInfoDm3::StoredElement(const TagDataType& declared) const
{
    // A big-endian file may declare its pixels as bytes, as version 2 must for the unsigned types,
    // which have no code there: the image's type says how wide each value is.
    if (dataType_ != nullptr) {
        const TagDataType imageElement = TypeFromImagingType(*dataType_);
        // A size of 0 would make SwapRange refuse the range, so the declared type is used instead.
        if (imageElement.ByteSize() != 0)
            return imageElement;
    }
    return declared;
}

std::int32_t ImageInfoDm3::ReadDataRange(void* destination, std::uint64_t offset,
                                         std::uint64_t count)
{
    TagLockGuard lock(TagLock());
    PathTarget data;
    // An image without stored data holds no byte to read: only an empty range lies within it.
    if (!FindData(data))
        return count == 0 ? kDmOk : kDmNoData;
    const auto index = static_cast<std::uint64_t>(data.index);
    const std::uint64_t length = data.group->GetDataLength(index);
    // Subtracting avoids the overflow that offset + count could have. With 100 bytes stored,
    // offset 90 and count 20 fail because 20 > 10; offset 100 and count 0 pass.
    if (offset > length || count > length - offset)
        return kDmNoData;
    TagEntry& entry = data.group->Entry(index);
    auto* bytes = static_cast<std::uint8_t*>(destination);
    const TagDataType declared = entry.type.IsArray() ? entry.type.ElementType() : entry.type;
    const TagDataType element = StoredElement(declared);
    if (entry.loaded) {
        EntryData stored(entry);
        // An empty range may come with a null destination, which memcpy does not allow even for
        // zero bytes.
        if (count > 0)
            std::memcpy(destination, stored.Data() + offset, count);
        // Data read with the tree, as in version 2, was made native by its declared type then.
        if (littleEndian_ || declared.Equals(element))
            return kDmOk;
        // The first swap undoes the one made by the declared type and restores file order; the
        // second applies the image's type. Bytes 12 34 declared as single bytes stay as they are
        // in the first and become 34 12 in the second for a 2-byte pixel. The range must start and
        // end on a value of both types.
        return SwapRange(declared, bytes, offset, count) && SwapRange(element, bytes, offset, count)
                   ? kDmOk
                   : kDmNoData;
    }
    // Data left in the file arrives in file order, so a big-endian file needs one swap here, by
    // the image's type, and not the two above.
    if (!ReadDeferredData(*data.group, index, destination, *stream_, offset, count))
        return kDmNoData;
    if (littleEndian_)
        return kDmOk;
    return SwapRange(element, bytes, offset, count) ? kDmOk : kDmNoData;
}

std::int32_t ImageInfoDm3::ReadData(void* destination, std::uint64_t capacity,
                                    std::uint32_t& written)
{
    // Cleared first, so that every refusal below reports nothing written.
    written = 0;
    // The packed layouts have no descriptor, and so no size to hold the capacity to.
    if (layoutKind_ != kLayoutPlain)
        return kDmLayoutUnreadable;
    const std::optional<std::uint64_t> bytes = PixelBytes();
    if (!bytes)
        return kDmInfoUnreadable;
    if (capacity < *bytes)
        return kDmBufferTooSmall;
    PathTarget data;
    // Not covered by the range read: an image with a dimension of 0 has no bytes to read, and
    // ReadDataRange would accept that empty range even without stored data.
    if (!FindData(data))
        return kDmNoData;
    const std::int32_t status = ReadDataRange(destination, 0, *bytes);
    if (status == kDmOk)
        written = static_cast<std::uint32_t>(*bytes);
    return status;
}

} // namespace hx::dm
