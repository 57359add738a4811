#pragma once

// The DM file reader: DM files opened by path and known by handles, their images and thumbnails,
// the description of each image, and byte ranges of its stored pixels. Failures are statuses.

#include "platform/files/file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hx::dm {

enum DmStatus : std::int32_t {
    kDmOk = 0,
    kDmNoRangedRead = 1,
    kDmBadHandle = 2,
    kDmHandlesExhausted = 3,
    kDmBadPosition = 4,
    kDmBadTextKind = 5,
    kDmBadDimension = 6,
    kDmInfoUnreadable = 8,
    kDmBufferTooSmall = 10,
    kDmFileUnreadable = 11,
    kDmNoData = 12,
    kDmLayoutUnreadable = 13,
};

struct DmImageCounts {
    std::uint32_t imageCount = 0;
    std::uint32_t thumbnailCount = 0;
};

struct DmAxisCalibration {
    double origin = 0;
    double scale = 0;
};

struct DmMicroscopeDescription {
    std::u16string microscopeName;
    std::u16string operationMode;
    std::u16string specimen;
    std::u16string operatorName;
    double voltage = 0;
    double indicatedMagnification = 0;
    double actualMagnification = 0;
    double fieldOfView = 0;
    bool hasMicroscopeName = false;
    bool hasOperationMode = false;
    bool hasSpecimen = false;
    bool hasOperator = false;
    bool hasVoltage = false;
    bool hasIndicatedMagnification = false;
    bool hasActualMagnification = false;
    bool hasFieldOfView = false;
};

inline constexpr std::size_t kDescribedDimensions = 5;

/// How an image's data is laid out.
enum DmLayoutKind : std::uint16_t {
    kLayoutPlain = 1,
    kLayoutPacked5 = 2,  ///< DM data type 5.
    kLayoutPacked27 = 3, ///< DM data type 27 (and 28 in DM2.5 files).
};

/// What is known of one image; fields whose flag is false, and dimensions beyond the count,
/// are 0.
struct DmImageDescription {
    double intensityOrigin = 0;
    double intensityScale = 0;
    std::array<DmAxisCalibration, kDescribedDimensions> axisCalibration{};
    bool hasCalibration = false;
    DmMicroscopeDescription microscope;
    std::uint32_t numDimensions = 0;
    std::array<std::uint32_t, kDescribedDimensions> dimensions{};
    std::uint16_t layoutKind = 0;
    std::uint32_t dataTypeCode = 0;
    std::uint32_t componentCount = 0;
    std::uint32_t bytesPerElement = 0;
    double displayHigh = 0;
    double displayLow = 0;
    bool hasDisplayRange = false;
    float brightness = 0;
    float contrast = 0;
    float gamma = 0;
    bool hasBrightness = false;
    bool hasContrast = false;
    bool hasGamma = false;
    bool isScalar = false;
    bool isComplex = false;
    bool isRgb = false;
    bool isRgba = false;
    bool hasNoNumericKind = false;
    bool isSignedInteger = false;
    bool isUnsignedInteger = false;
    bool isFloatingPoint = false;
    bool isBinary = false;
    bool isViewDisplay = false;
};

enum DmImageTextKind : std::uint32_t {
    kTextDescription = 1,
    kTextFormat = 2,
    kTextDataTypeName = 3,
    kTextIntensityUnits = 4,
    kTextDimensionUnits = 5,
};

/// Handles count from 1 and are never used again, also when the open fails. Where the status
/// alone would not say why a file is refused, `reason`, when given, receives a sentence that
/// does; it is empty otherwise.
std::int32_t DmOpenFile(std::u16string_view path, std::uint32_t& file,
                        std::string* reason = nullptr);
/// The same, of a file that the caller has opened to read already.
std::int32_t DmOpenFile(File opened, std::uint32_t& file, std::string* reason = nullptr);
std::int32_t DmCloseFile(std::uint32_t file);
std::int32_t DmGetImageCounts(std::uint32_t file, DmImageCounts& counts);
/// `reason` as DmOpenFile gives it, for an image whose description cannot be read.
std::int32_t DmOpenImage(std::uint32_t file, std::uint32_t position, std::uint32_t& image,
                         std::string* reason = nullptr);
std::int32_t DmOpenThumbnail(std::uint32_t file, std::uint32_t position, std::uint32_t& image,
                             std::string* reason = nullptr);
/// Lets an image go before its file closes; its handle is not used again.
std::int32_t DmCloseImage(std::uint32_t image);
std::int32_t DmGetImageDescription(std::uint32_t image, DmImageDescription& description);
/// Copies the text without a terminating zero; 10 when it does not fit the capacity.
std::int32_t DmGetImageText(std::uint32_t image, std::uint32_t kind, char16_t* buffer,
                            std::uint32_t capacity, std::uint32_t& length, std::uint32_t index);
/// `count` bytes from `offset` into the image's stored data, in native byte order.
std::int32_t DmReadImageData(std::uint32_t image, void* destination, std::uint64_t offset,
                             std::uint64_t count);

} // namespace hx::dm
