#pragma once

#include <complex>
#include <vector>

namespace hx::host {

using Complex = std::complex<double>;

/// The coefficients c[k] = sum of z[j] exp(+2 pi i j k / K), in O(K log K) for any K.
std::vector<Complex> FourierTransform(std::vector<Complex> numbers);

} // namespace hx::host
