#include "host/operators/fourier_transform.h"

#include <bit>
#include <numbers>

namespace hx::host {
namespace {

/// exp(2 pi i part / whole).
Complex UnitRoot(std::size_t part, std::size_t whole)
{
    return std::polar(1.0, 2 * std::numbers::pi * double(part) / double(whole));
}

void PermuteByReversedBits(std::vector<Complex>& z)
{
    for (std::size_t i = 1, reversed = 0; i < z.size(); ++i) {
        std::size_t bit = z.size() / 2;
        for (; reversed & bit; bit /= 2)
            reversed ^= bit;
        reversed |= bit;
        if (i < reversed)
            std::swap(z[i], z[reversed]);
    }
}

void TransformPowerOfTwo(std::vector<Complex>& z)
{
    std::vector<Complex> roots(z.size() / 2);
    for (std::size_t k = 0; k < roots.size(); ++k)
        roots[k] = UnitRoot(k, z.size());

    PermuteByReversedBits(z);
    for (std::size_t half = 1; half < z.size(); half *= 2) {
        const std::size_t rootStep = roots.size() / half;
        for (std::size_t start = 0; start < z.size(); start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                const Complex odd = z[start + half + k] * roots[k * rootStep];
                z[start + half + k] = z[start + k] - odd;
                z[start + k] += odd;
            }
        }
    }
}

/// Bluestein's way: since 2jk = j^2 + k^2 - (k - j)^2, the transform is a convolution with a chirp,
/// and that can be done at any greater length.
void TransformAnyLength(std::vector<Complex>& z)
{
    const std::size_t count = z.size();
    const std::size_t padded = std::bit_ceil(2 * count - 1);
    std::vector<Complex> chirp(count);
    std::vector<Complex> signal(padded);
    std::vector<Complex> filter(padded);
    for (std::size_t j = 0; j < count; ++j) {
        chirp[j] = UnitRoot(j * j % (2 * count), 2 * count);
        signal[j] = z[j] * chirp[j];
        filter[j] = filter[(padded - j) % padded] = std::conj(chirp[j]);
    }

    TransformPowerOfTwo(signal);
    TransformPowerOfTwo(filter);
    for (std::size_t k = 0; k < padded; ++k)
        signal[k] *= filter[k];
    // Transforming once more gives the inverse, read backwards and `padded` times too large.
    TransformPowerOfTwo(signal);
    for (std::size_t k = 0; k < count; ++k)
        z[k] = signal[(padded - k) % padded] * chirp[k] / double(padded);
}

} // namespace

std::vector<Complex> FourierTransform(std::vector<Complex> numbers)
{
    if (std::has_single_bit(numbers.size()))
        TransformPowerOfTwo(numbers);
    else if (!numbers.empty())
        TransformAnyLength(numbers);
    return numbers;
}

} // namespace hx::host
