/*
 * Builds planar maps as row-major 3x3 matrices, composes them and applies them to points; as the
 * linear block is applied transposed, a product's linear part acts left factor first.
 */
#include "HxAlignLib/alignment/kernels/matrix3.h"

#include <cmath>

namespace hx::align {

Matrix3 Matrix3::Rotation(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

Matrix3 Matrix3::Scale(double sx, double sy)
{
    return {{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
}

Matrix3 Matrix3::Translation(double tx, double ty)
{
    return {{1, 0, tx, 0, 1, ty, 0, 0, 1}};
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 product{{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            product(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    }
    return product;
}

Point2 TransformPoint(const Matrix3& matrix, Point2 point)
{
    // Rotation by pi/2 takes (1, 0) to about (0, -1); the translation column is added
    // untransposed.
    return {matrix(0, 0) * point.x + matrix(1, 0) * point.y + matrix(0, 2),
            matrix(0, 1) * point.x + matrix(1, 1) * point.y + matrix(1, 2)};
}

} // namespace hx::align
