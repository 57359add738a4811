#pragma once

#include "common/deltavision/dv_header.h"
#include "common/deltavision/dv_plane_order.h"
#include "common/deltavision/dv_sections.h"
#include "platform/automation/vartype.h"
#include "platform/files/file.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace hx::imagesets {

/// One opening of a DeltaVision file as an image set: its header, the records of its sections
/// and, once a plane is wanted, the open file. Everything that reads planes holds the opening
/// that it came from; the file is closed with the last holder.
class DvSetFile {
public:
    /// Reads the header and the records. Throws kInvalidSourcePath for a file that cannot be
    /// opened, kCorruptSetHeader for a damaged header and kSetOptionsNotSupported for complex
    /// samples or an unknown order of sections.
    static std::shared_ptr<DvSetFile> Open(const std::filesystem::path& path);

    DvSetFile(const DvSetFile&) = delete;
    DvSetFile& operator=(const DvSetFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    const HXU::DvHeader& Header() const { return header_; }
    const HXU::DvPlaneOrder& Order() const { return order_; }
    const std::vector<HXU::DvSectionRecord>& Records() const { return records_; }
    /// The record of a section, if the extended header has one.
    const HXU::DvSectionRecord* RecordOf(std::int32_t section) const;

    /// The file's name, without its folder.
    const std::u16string& SetName() const { return setName_; }
    /// The titles, one to a line.
    const std::u16string& Description() const { return description_; }
    /// When the file was last written, in UTC.
    std::optional<DATE> Date() const { return date_; }

    /// The wavelength in nanometres of a channel, if one of light is recorded.
    std::optional<double> Wavelength(std::int32_t wave) const;
    std::optional<double> ExcitationWavelength(std::int32_t wave) const;
    /// Since the acquisition began, in days.
    double TimePointDays(std::int32_t time) const;

    /// Reads a section's samples into `target`, of PlaneBytes, in this machine's byte order.
    /// A plane that the file does not hold whole is kCorruptSetData.
    void ReadPlane(std::int32_t section, MutableByteSpan target);
    /// Opens the file for the planes, if it is not open yet; kInvalidSourcePath if it has gone.
    const File& Data();

private:
    DvSetFile(std::filesystem::path path, const HXU::DvHeader& header);

    std::filesystem::path path_;
    HXU::DvHeader header_;
    HXU::DvPlaneOrder order_;
    std::vector<HXU::DvSectionRecord> records_;
    std::u16string setName_;
    std::u16string description_;
    std::optional<DATE> date_;
    File data_;
};

/// The name of a set of a file: the name without its folder and its last extension, or the whole
/// text of a path without a folder.
std::u16string DvSetName(const std::filesystem::path& path);

} // namespace hx::imagesets
