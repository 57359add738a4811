#pragma once

#include "common/deltavision/dv_header.h"

#include <vector>

namespace hx {
class File;
}

namespace HXU {

/// What the extended header records of one section's acquisition.
struct DvSectionRecord {
    /// Since the acquisition began.
    double elapsedSeconds = 0;
    double stageX = 0;
    double stageY = 0;
    double stageZ = 0;
    /// In nanometres.
    double excitation = 0;
    double emission = 0;
};

/// The records of the extended header, in section order: one for each section at most, and only
/// those that lie inside both the extended header and the file. None when the header does not
/// describe records of the one known shape.
std::vector<DvSectionRecord> ReadDvSectionRecords(const hx::File& file, const DvHeader& header);

} // namespace HXU
