/*
 * Opens a DeltaVision file, checks its header and answers questions about its wavelengths, times
 * and samples. Open reads the header and refuses a bad one before the constructor runs, then fills
 * in the records, name, description and date. It does this through a handle of its own; Data opens
 * a second one when the first plane is wanted and keeps it for later reads. The lookups turn a
 * wave or time into its first section and prefer that section's record, with a fallback where the
 * record is missing or of no use.
 */
#include "imagesets/HxImageSetFileDvLib/file/dv_set_file.h"

#include "imagesets/common/messages.h"
#include "platform/automation/date.h"
#include "platform/base/byte_swap.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"
#include "platform/files/paths.h"

namespace hx::imagesets {
namespace {

using HXU::DvHeader;
using HXU::DvPixelMode;

/// Wavelengths outside this range, in nanometres, are other things that writers put there.
constexpr double kShortestWavelength = 200;
constexpr double kLongestWavelength = 1000;
constexpr double kSecondsPerDay = 86400;

// Both bounds count as light. A NaN fails both comparisons, so it is refused as well.
bool IsLight(double nanometres)
{
    return nanometres >= kShortestWavelength && nanometres <= kLongestWavelength;
}

DvHeader ReadHeader(const File& file)
{
    Bytes bytes(DvHeader::kSize);
    Require(file.ReadSomeAt(0, bytes) == bytes.size(), kCorruptSetHeader,
            "The file is shorter than a DeltaVision header.");
    try {
        return HXU::ParseDvHeader(bytes);
    } catch (const Error& error) {
        Throw(kCorruptSetHeader, error.Detail());
    }
}

/// Refuses what the plug-in cannot show, and claims that the file cannot hold: every section must
/// begin inside it, though the last may end short.
void CheckHeader(const DvHeader& header, std::uint64_t fileSize)
{
    Require(header.mode != DvPixelMode::ComplexShort && header.mode != DvPixelMode::ComplexFloat,
            kSetOptionsNotSupported, "The samples are complex numbers.");
    Require(HXU::ToDvSectionOrder(header.imageSequence), kSetOptionsNotSupported,
            "The sections are in an order that the plug-in does not know.");
    Require(header.width >= 1 && header.height >= 1 && header.sections >= 1, kCorruptSetHeader,
            "The planes have no pixels.");
    try {
        // PlaneOffset can throw an error of its own, which the catch turns into kCorruptSetHeader
        // with the detail kept. The check above has made sure that sections - 1 is not negative.
        Require(header.PlaneOffset(header.sections - 1) < fileSize, kCorruptSetHeader,
                "The header claims more planes than the file holds.");
    } catch (const Error& error) {
        Throw(kCorruptSetHeader, error.Detail());
    }
}

} // namespace

// The dot counts only after the first character of the name: "D:/run.1/cell" gives "cell", because
// its last dot belongs to the folder, "D:/x/a.b.dv" gives "a.b", and "D:/x/.dv" stays ".dv".
std::u16string DvSetName(const std::filesystem::path& path)
{
    const std::u16string text = PathText(path);
    const std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string::npos)
        return text;
    const std::size_t start = slash + 1;
    const std::size_t dot = text.rfind(u'.');
    return dot != std::u16string::npos && dot > start ? text.substr(start, dot - start)
                                                      : text.substr(start);
}

// The order is dereferenced without a test, so CheckHeader must have accepted the header first.
DvSetFile::DvSetFile(std::filesystem::path path, const DvHeader& header)
    : path_(std::move(path)),
      header_(header),
      order_(*HXU::ToDvSectionOrder(header.imageSequence), header.waveCount, header.ZCount(),
             header.timeCount)
{
}

std::shared_ptr<DvSetFile> DvSetFile::Open(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    Require(file, kInvalidSourcePath);
    const DvHeader header = ReadHeader(file);
    CheckHeader(header, file.Size());
    std::shared_ptr<DvSetFile> dv(new DvSetFile(path, header));
    dv->records_ = HXU::ReadDvSectionRecords(file, header);
    dv->setName_ = DvSetName(path);
    dv->description_ = HXU::JoinDvTitles(header);
    if (const std::optional<FILETIME> written = LastWriteTime(path))
        dv->date_ = DateFromFileTime(*written);
    return dv;
}

const HXU::DvSectionRecord* DvSetFile::RecordOf(std::int32_t section) const
{
    // The sign is tested before the cast, which would turn a negative section into a huge index.
    return section >= 0 && std::size_t(section) < records_.size() ? &records_[section] : nullptr;
}

// The emission of the wave's first section wins if it is light. Otherwise the header's own entry
// for the wave is tried under the same test, so a recorded 0 never comes back as a wavelength.
std::optional<double> DvSetFile::Wavelength(std::int32_t wave) const
{
    const HXU::DvSectionRecord* record = RecordOf(order_.FirstSectionOfWave(wave));
    if (record && IsLight(record->emission))
        return record->emission;
    if (std::size_t(wave) < header_.waves.size() && IsLight(header_.waves[wave].nanometers))
        return header_.waves[wave].nanometers;
    return std::nullopt;
}

std::optional<double> DvSetFile::ExcitationWavelength(std::int32_t wave) const
{
    const HXU::DvSectionRecord* record = RecordOf(order_.FirstSectionOfWave(wave));
    return record ? std::optional(record->excitation) : std::nullopt;
}

double DvSetFile::TimePointDays(std::int32_t time) const
{
    const HXU::DvSectionRecord* record = RecordOf(order_.FirstSectionOfTime(time));
    // Without a record the time's index serves as its seconds, which keeps the points distinct and
    // in order: time 3 becomes 3 / 86400 days.
    return (record ? record->elapsedSeconds : time) / kSecondsPerDay;
}

const File& DvSetFile::Data()
{
    // A failed open leaves data_ empty, so the next call tries again.
    if (!data_) {
        data_ = File::TryOpen(path_);
        Require(data_, kInvalidSourcePath);
    }
    return data_;
}

void DvSetFile::ReadPlane(std::int32_t section, MutableByteSpan target)
{
    Require(target.size() == header_.PlaneBytes(), E_INVALIDARG);
    Require(Data().ReadSomeAt(header_.PlaneOffset(section), target) == target.size(),
            kCorruptSetData, "The file ends inside a plane.");
    // Swapping comes before raising, because the sign bit can be found only once the bytes of a
    // sample are in this machine's order. A 16-bit sample of -100 ends as 32668.
    if (header_.byteOrder != ByteOrder::Little)
        SwapEachValue(target, std::size_t(header_.SampleBytes()));
    if (header_.IsSigned())
        RaiseSignedSamples(target, std::size_t(header_.SampleBytes()));
}

} // namespace hx::imagesets
