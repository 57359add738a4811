#include "common/tiff/decoder_damage.h"

namespace hx::tiff {
namespace {

/// How libjpeg begins its warnings of scan data that is cut short, damaged or out of order, and
/// how libtiff's fax decoder tells of a row whose codes end too soon, after which it pads the row
/// and leaves those that it could not decode as they were.
constexpr std::string_view kDamage[] = {"Corrupt JPEG data", "Premature end of JPEG file",
                                        "Invalid SOS parameters for sequential JPEG",
                                        "Premature EOL", "Premature EOF"};

} // namespace

bool IsDamageWarning(std::string_view warning)
{
    for (const std::string_view damage : kDamage) {
        if (warning.find(damage) != warning.npos)
            return true;
    }
    return false;
}

} // namespace hx::tiff
