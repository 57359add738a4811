#pragma once

// DM2.5 files: a flat sequence of big-endian records, each a code, a length and a content.

#include "imagesets/HxImageSetFileDm3Lib/reader/file_registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hx::dm {

class AbstractSink;

namespace dm25 {
struct Header;
struct ImageFields;
class Dm25Walk;
} // namespace dm25

/// Where an image record begins, and the display type that the records before it left.
struct Dm25ImageStart {
    std::uint64_t position = 0;
    int displayType = -1;
};

/// The name of a DM2.5 unit code.
std::u16string Dm25UnitName(std::int16_t code);

class FileInfoDm25 final : public FileInfo {
public:
    explicit FileInfoDm25(std::shared_ptr<AbstractSink> sink) : sink_(std::move(sink)) {}

    /// Counts the image records up to the end record, and notes where each begins.
    bool ReadFileStructure() override;
    std::unique_ptr<ImageInfo> CreateImage(std::uint32_t position,
                                           std::uint32_t fileHandle) override;

private:
    std::shared_ptr<AbstractSink> sink_;
    std::vector<Dm25ImageStart> starts_;
};

/// The image of the n-th image record, with the records after it up to the next one, which are
/// read from where the record begins: the file scan has walked the whole file already.
class ImageInfoDm25 final : public ImageInfo {
public:
    ImageInfoDm25(std::uint32_t imageListIndex, std::uint32_t fileHandle,
                  std::shared_ptr<AbstractSink> sink, const Dm25ImageStart& start);

    void ReadInfo() override;
    std::int32_t ReadData(void* destination, std::uint64_t capacity,
                          std::uint32_t& written) override;
    std::int32_t ReadDataRange(void* destination, std::uint64_t offset,
                               std::uint64_t count) override;
    bool DataFits() const override;

private:
    void TakeImageFields(const dm25::ImageFields& fields);
    void ApplyRecord(dm25::Dm25Walk& walk, const dm25::Header& header);
    void ApplyDisplayRecord(dm25::Dm25Walk& walk, const dm25::Header& header);

    std::shared_ptr<AbstractSink> sink_;
    Dm25ImageStart start_;
    std::uint64_t dataPosition_ = 0;
    std::uint64_t storedBytes_ = 0;
};

} // namespace hx::dm
