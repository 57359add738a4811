#include "common/pixels/signed_samples.h"

#include "common/values/arrays.h"

#include <cmath>

namespace HXU {
namespace {

std::vector<double> RaisedSignedPoints(int bits)
{
    const double half = std::ldexp(1, bits - 1);
    return {0, -half, 2 * half - 1, half - 1};
}

} // namespace

void SetRaisedSignedPoints(const hx::api::IntensityCalib& calibration, int bits)
{
    calibration.SetPoints(MakeArray(RaisedSignedPoints(bits)));
}

bool HasRaisedSignedPoints(const hx::api::IntensityCalib& calibration, int bits)
{
    if (!calibration)
        return false;
    return ToVector<double>(calibration.Points()) == RaisedSignedPoints(bits);
}

int RaisedSignedBits(const hx::api::IntensityCalib& calibration, int widest)
{
    if (!calibration)
        return 0;
    const std::vector<double> points = ToVector<double>(calibration.Points());
    for (int bits = 2; bits <= widest; ++bits) {
        if (points == RaisedSignedPoints(bits))
            return bits;
    }
    return 0;
}

} // namespace HXU
