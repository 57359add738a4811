#pragma once

#include <array>

namespace hx::align {

/// A planar affine map in homogeneous coordinates, row by row; the bottom row stays (0, 0, 1).
struct Matrix3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    double operator()(int row, int column) const { return m[std::size_t(3 * row + column)]; }
    double& operator()(int row, int column) { return m[std::size_t(3 * row + column)]; }

    static Matrix3 Rotation(double angle);
    static Matrix3 Scale(double sx, double sy);
    static Matrix3 Translation(double tx, double ty);
};

/// The ordinary product a · b.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b);

struct Point2 {
    double x = 0;
    double y = 0;
};

/// Maps a point with the upper-left block taken transposed: the rotation matrix of an angle turns
/// a point by minus that angle. The resampling is written against this form.
Point2 TransformPoint(const Matrix3& matrix, Point2 point);

} // namespace hx::align
