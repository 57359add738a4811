#include "common/tiff/decoder_damage.h"

namespace hx::tiff {
namespace {

/// How libjpeg begins its warnings of scan data that is cut short, damaged or out of order.
constexpr std::string_view kDamage[] = {"Corrupt JPEG data", "Premature end of JPEG file",
                                        "Invalid SOS parameters for sequential JPEG"};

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
