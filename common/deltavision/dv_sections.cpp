/*
 * Reads the acquisition records that follow the fixed-size header of a file, one per section. The
 * header is first tested for the one record layout known here; then the number of records is
 * bounded and the whole block is read at once and cut into equal pieces in section order.
 */
#include "common/deltavision/dv_sections.h"

#include "platform/base/byte_reader.h"
#include "platform/files/file.h"

#include <algorithm>
#include <cmath>

namespace HXU {
namespace {

constexpr std::int16_t kIntegersPerRecord = 8;
constexpr std::int16_t kFloatsPerRecord = 32;
// 4 * (8 + 32) gives 160 bytes a record.
constexpr std::uint64_t kRecordBytes = 4 * (kIntegersPerRecord + kFloatsPerRecord);
/// Writers that keep no records leave a small extended header for other things.
constexpr std::uint32_t kSmallestRecordedExtendedHeader = 1024;

// Offsets count from the start of a record. Its integers fill the first 32 bytes, so 36 is the
// second float and 72 the eleventh.
constexpr std::size_t kElapsedTimeOffset = 36;
constexpr std::size_t kWavelengthsOffset = 72;

bool HasSectionRecords(const DvHeader& header)
{
    // The test of the section count also keeps a negative one from becoming huge when it is cast
    // to unsigned later.
    return header.extendedHeaderSize > kSmallestRecordedExtendedHeader &&
           header.integersPerSection == kIntegersPerRecord &&
           header.floatsPerSection == kFloatsPerRecord && header.sections > 0;
}

/// A value of no number, or an infinite one, is none, as writers leave a value they do not know.
double FiniteOrNone(float value)
{
    return std::isfinite(value) ? value : 0;
}

DvSectionRecord ReadRecord(hx::ByteReader in)
{
    DvSectionRecord record;
    in.Seek(kElapsedTimeOffset);
    record.elapsedSeconds = FiniteOrNone(in.F32());
    record.stageX = FiniteOrNone(in.F32());
    record.stageY = FiniteOrNone(in.F32());
    record.stageZ = FiniteOrNone(in.F32());
    in.Seek(kWavelengthsOffset);
    record.excitation = FiniteOrNone(in.F32());
    record.emission = FiniteOrNone(in.F32());
    return record;
}

} // namespace

std::vector<DvSectionRecord> ReadDvSectionRecords(const hx::File& file, const DvHeader& header)
{
    if (!HasSectionRecords(header))
        return {};
    const std::uint64_t fileSize = file.Size();
    const std::uint64_t afterHeader = fileSize > DvHeader::kSize ? fileSize - DvHeader::kSize : 0;
    // The smallest bound wins: 20 sections with an extended header of 2048 bytes give 2048 / 160 =
    // 12 records.
    const std::uint64_t count =
        std::min({std::uint64_t(header.sections), header.extendedHeaderSize / kRecordBytes,
                  afterHeader / kRecordBytes});
    const hx::Bytes bytes = file.ReadAt(DvHeader::kSize, count * kRecordBytes);
    hx::ByteReader in(bytes, header.byteOrder);
    std::vector<DvSectionRecord> records;
    records.reserve(count);
    while (!in.AtEnd())
        records.push_back(ReadRecord(in.Sub(kRecordBytes)));
    return records;
}

} // namespace HXU
