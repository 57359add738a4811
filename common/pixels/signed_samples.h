#pragma once

// The intensity calibration of signed samples. Images have none, so readers raise them by half
// their range; the calibration gives their values back, and writers that see it store them
// signed again.

#include "interfaces/host/calibration.h"

namespace HXU {

/// Gives the calibration the points that take raised signed samples of `bits` bits (8 to 32)
/// back to their values: 0 to -2^(bits-1), and 2^bits - 1 to 2^(bits-1) - 1.
void SetRaisedSignedPoints(const hx::api::IntensityCalib& calibration, int bits);

/// Whether the calibration holds exactly those points for `bits` bits. Null is none.
bool HasRaisedSignedPoints(const hx::api::IntensityCalib& calibration, int bits);

/// The bits, up to `widest`, of signed samples whose raised points the calibration holds, as those
/// of DICOM's 12 stored bits in words; 0 where it holds none.
int RaisedSignedBits(const hx::api::IntensityCalib& calibration, int widest);

} // namespace HXU
