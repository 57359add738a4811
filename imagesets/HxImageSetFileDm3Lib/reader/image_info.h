#pragma once

// What is read of each image of a DM file when it is opened, and its pixel bytes on request.

#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hx::dm {

class DataTypeDescriptor;
class DisplayIndex;
class ImagingManager;
class RawStream;

struct CalibrationValues {
    double origin = 0.0;
    double scale = 1.0;
    std::u16string units;
};

struct ImageCalibration {
    double intensityOrigin = 0.0;
    double intensityScale = 1.0;
    std::u16string intensityUnits;
    std::vector<CalibrationValues> axes;
};

/// The microscope and operator values recorded with an image.
struct MicroscopeInfo {
    enum Field : std::uint8_t {
        kName,
        kOperationMode,
        kSpecimen,
        kOperator,
        kVoltage,
        kIndicatedMagnification,
        kActualMagnification,
        kFieldOfView,
    };

    std::uint8_t present = 0; ///< Bit i: field i was found.
    std::u16string microscopeName;
    std::u16string operationMode;
    std::u16string specimen;
    std::u16string operatorName;
    double voltage = 0;
    double indicatedMagnification = 0;
    double actualMagnification = 0;
    double fieldOfView = 0;

    bool Has(Field field) const { return (present >> field & 1) != 0; }
    void Read(const TagGroupRef& tags);
};

class ImageInfo {
public:
    ImageInfo(std::uint32_t imageListIndex, std::uint32_t fileHandle);
    virtual ~ImageInfo();

    /// Reads everything but the pixels, once.
    virtual void ReadInfo() = 0;
    /// All the stored data, as the image's type; no caller reads it so.
    virtual std::int32_t ReadData(void* destination, std::uint64_t capacity,
                                  std::uint32_t& written) = 0;
    virtual bool IsDataLoaded() const { return true; }
    virtual std::int32_t ReadDataRange(void* destination, std::uint64_t offset,
                                       std::uint64_t count);
    /// Whether the stored data holds what the dimensions and the type need.
    virtual bool DataFits() const { return true; }
    /// Whether a file of `fileSize` bytes could hold the pixels that the dimensions claim, at a
    /// byte each at least: an image without stored data, or of a packed layout, has no data to
    /// measure them by.
    bool ClaimFits(std::uint64_t fileSize) const;

    void BuildDescription(DmImageDescription& description) const;
    std::int32_t GetText(std::uint32_t kind, char16_t* buffer, std::uint32_t capacity,
                         std::uint32_t& length, std::uint32_t index) const;

    std::uint32_t FileHandle() const { return fileHandle_; }
    void SetStream(std::shared_ptr<RawStream> stream) { stream_ = std::move(stream); }

protected:
    /// Dimensions times element size; none without a type or when it overflows.
    std::optional<std::uint64_t> PixelBytes() const;

    std::shared_ptr<ImagingManager> manager_;
    std::optional<ImageCalibration> calibration_;
    /// Kept apart: the images of a DM2.5 file have none, and such a file may hold many images.
    std::unique_ptr<MicroscopeInfo> microscope_;
    const DataTypeDescriptor* dataType_ = nullptr;
    std::uint16_t layoutKind_ = kLayoutPlain;
    std::vector<std::uint32_t> dimensions_;
    std::u16string format_;
    std::u16string description_;
    double displayHigh_ = 0;
    double displayLow_ = 0;
    bool hasDisplayRange_ = false;
    bool hasCalibration_ = false;
    std::uint32_t imageListIndex_;
    bool isViewDisplay_ = false;
    float brightness_ = 0;
    float contrast_ = 0;
    float gamma_ = 0;
    bool hasBrightness_ = false;
    bool hasContrast_ = false;
    bool hasGamma_ = false;
    std::uint32_t fileHandle_;
    std::shared_ptr<RawStream> stream_;
};

/// An image of a DM tag-stream file, read from its tag groups.
class ImageInfoDm3 final : public ImageInfo {
public:
    /// `image` is the image's entry of "ImageList" (none for an entry that holds no group);
    /// `displays` those of the file's images. Stored values of a file that is not little-endian
    /// are swapped.
    ImageInfoDm3(std::uint32_t imageListIndex, std::uint32_t fileHandle, TagGroupRef image,
                 std::shared_ptr<const DisplayIndex> displays, bool littleEndian);

    void ReadInfo() override;
    std::int32_t ReadData(void* destination, std::uint64_t capacity,
                          std::uint32_t& written) override;
    bool IsDataLoaded() const override;
    std::int32_t ReadDataRange(void* destination, std::uint64_t offset,
                               std::uint64_t count) override;
    bool DataFits() const override;

private:
    void ReadDisplayInfo();
    void ReadDimensions();
    void ReadTags();
    void ReadCalibrations();
    static bool ReadCalibration(const TagGroupRef& group, double& origin, double& scale,
                                std::u16string& units);
    /// The type of each stored value; `declared` is the element that the "Data" entry names.
    TagDataType StoredElement(const TagDataType& declared) const;
    /// The "Data" entry: its group and index, or none.
    bool FindData(PathTarget& data) const;

    TagGroupRef imageDataGroup_;
    TagGroupRef tagsGroup_;
    TagGroupRef imageGroup_;
    std::shared_ptr<const DisplayIndex> displays_;
    bool littleEndian_;
};

} // namespace hx::dm
