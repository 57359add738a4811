#include "HxAlignLib/alignment/kernels/bilinear.h"

#include "HxAlignLib/alignment/kernels/matrix3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hx::align {
namespace {

template <class Sample>
Sample FromSum(double sum)
{
    if constexpr (std::is_floating_point_v<Sample>)
        return Sample(sum);
    else
        return Sample(std::int64_t(sum));
}

/// The bilinear sum of four neighbours, as a blend along each row and then down: four equal
/// neighbours give their own value exactly, as weights that are summed would not, so truncation
/// keeps an even area of integers as it is. Each number of `T` (a double, or a vector of them) is
/// one pixel.
template <class T>
T Blend(T topLeft, T topRight, T bottomLeft, T bottomRight, T fx, T fy)
{
    const T top = topLeft + fx * (topRight - topLeft);
    const T bottom = bottomLeft + fx * (bottomRight - bottomLeft);
    return top + fy * (bottom - top);
}

/// The map from a destination offset about the centre to a source offset.
Matrix3 SourceMap(const Placement& placement)
{
    const double k = 1.0 / double(placement.scale);
    return Multiply(Matrix3::Rotation(-double(placement.angle)), Matrix3::Scale(k, k));
}

template <class Sample>
class BilinearRow {
public:
    BilinearRow(const Plane<const Sample>& source, double outside)
        : source_(source), outside_(outside)
    {
    }

    /// What a destination pixel whose neighbours are all outside the source takes.
    template <class Out>
    Out Outside() const
    {
        return Out(FromSum<Sample>(outside_));
    }

    /// Interpolates all samples of one destination pixel whose source position is (sx, sy).
    /// Inlined into its callers: one that works in vectors of 256 bits would otherwise switch the
    /// processor to the older 128-bit instructions and back for each pixel, which costs far more
    /// than the pixel.
    template <class Out>
    [[gnu::always_inline]] void Pixel(double sx, double sy, Out* out) const
    {
        const int width = source_.Width();
        const int height = source_.Height();
        const int samples = source_.SamplesPerPixel();
        if (!(sx >= -1.0 && sx < width && sy >= -1.0 && sy < height)) {
            for (int c = 0; c < samples; ++c)
                out[c] = Outside<Out>();
            return;
        }
        // Within [-1, size) truncation floors once the negative fractions are stepped down.
        int ix = int(sx);
        int iy = int(sy);
        ix -= sx < ix;
        iy -= sy < iy;
        const double fx = sx - ix;
        const double fy = sy - iy;
        if (ix >= 0 && iy >= 0 && ix < width - 1 && iy < height - 1) {
            const Sample* p0 = source_.Row(iy) + std::ptrdiff_t(ix) * samples;
            const Sample* p1 = source_.Row(iy + 1) + std::ptrdiff_t(ix) * samples;
            for (int c = 0; c < samples; ++c) {
                out[c] = Out(FromSum<Sample>(
                    Blend<double>(p0[c], p0[c + samples], p1[c], p1[c + samples], fx, fy)));
            }
            return;
        }
        for (int c = 0; c < samples; ++c) {
            out[c] = Out(FromSum<Sample>(Blend(At(ix, iy, c), At(ix + 1, iy, c), At(ix, iy + 1, c),
                                               At(ix + 1, iy + 1, c), fx, fy)));
        }
    }

    const Plane<const Sample>& Source() const { return source_; }

private:
    [[gnu::always_inline]] double At(int x, int y, int c) const
    {
        if (x < 0 || y < 0 || x >= source_.Width() || y >= source_.Height())
            return outside_;
        return double(source_.Row(y)[std::ptrdiff_t(x) * source_.SamplesPerPixel() + c]);
    }

    const Plane<const Sample>& source_;
    double outside_;
};

/// Bytes as doubles, which a table gives sooner than a conversion.
constexpr auto kByteValues = [] {
    std::array<double, 256> values{};
    for (int i = 0; i < 256; ++i)
        values[std::size_t(i)] = i;
    return values;
}();

template <class Sample>
double AsDouble(Sample sample)
{
    if constexpr (std::is_same_v<Sample, std::uint8_t>)
        return kByteValues[sample];
    else
        return double(sample);
}

/// Two doubles, one for each of two neighbouring destination pixels.
using Pair = double __attribute__((vector_size(16)));
using IndexPair = std::int32_t __attribute__((vector_size(8)));

/// Whether a source position has all four neighbours inside.
bool Interior(double px, double py, double right, double bottom)
{
    return px >= 0.0 && py >= 0.0 && px < right && py < bottom;
}

#if defined(__x86_64__)
/// The distance in bytes from each row of the source to the next where all are the same and
/// every sample lies within 2^31 bytes of the first, or 0.
std::ptrdiff_t EvenStride(const std::uint8_t* const* rows, int height)
{
    if (height < 2)
        return 0;
    const std::ptrdiff_t stride = rows[1] - rows[0];
    if (stride <= 0 || stride >= (std::ptrdiff_t{1} << 31) / height)
        return 0;
    for (int y = 2; y < height; ++y) {
        if (rows[y] - rows[y - 1] != stride)
            return 0;
    }
    return stride;
}

/// Four of the sixteen bytes held twice in `both`, the first two from the lower copy and the last
/// two from the upper, each into the low byte of a lane of 64 bits whose upper bits are those of
/// 2^52: the lane is then the double 2^52 + n, in fewer steps than a conversion, and the difference
/// of two such is exactly that of their bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d OffsetBytes(__m256i both, char a, char b,
                                                                       char c, char d)
{
    const __m256i order =
        _mm256_setr_epi8(a, -1, -1, -1, -1, -1, -1, -1, b, -1, -1, -1, -1, -1, -1, -1, c, -1, -1,
                         -1, -1, -1, -1, -1, d, -1, -1, -1, -1, -1, -1, -1);
    return _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_shuffle_epi8(both, order), _mm256_set1_epi64x(0x4330000000000000)));
}

/// The bilinear sums of four pixels, truncated, from the pairs of bytes side by side above them
/// (the first eight bytes) and below them (the last eight) and the pixels' fractions. A blend of
/// bytes lies between them, so each truncated is a byte.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i WeighBytePairs(__m128i bytes, __m256d fx,
                                                                          __m256d fy)
{
    // The left neighbours above lie at the even places of the first eight, and so on.
    const __m256i both = _mm256_broadcastsi128_si256(bytes);
    const __m256d topLeft = OffsetBytes(both, 0, 2, 4, 6);
    const __m256d topRight = OffsetBytes(both, 1, 3, 5, 7);
    const __m256d bottomLeft = OffsetBytes(both, 8, 10, 12, 14);
    const __m256d bottomRight = OffsetBytes(both, 9, 11, 13, 15);
    const __m256d offset = _mm256_set1_pd(0x1p52);
    // The operations of Blend(), in its order, on the same numbers.
    const __m256d top = _mm256_add_pd(_mm256_sub_pd(topLeft, offset),
                                      _mm256_mul_pd(fx, _mm256_sub_pd(topRight, topLeft)));
    const __m256d bottom = _mm256_add_pd(_mm256_sub_pd(bottomLeft, offset),
                                         _mm256_mul_pd(fx, _mm256_sub_pd(bottomRight, bottomLeft)));
    const __m256d sum = _mm256_add_pd(top, _mm256_mul_pd(fy, _mm256_sub_pd(bottom, top)));
    return _mm256_cvttpd_epi32(sum);
}

/// The fractions of positions that are not negative: truncated in place, as their conversion to
/// integers truncates them, in one step fewer than a conversion back.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Fraction(__m256d positions)
{
    return _mm256_sub_pd(positions,
                         _mm256_round_pd(positions, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

/// As InteriorRun() of bytes, four pixels at a time where the source's rows lie `stride` apart:
/// the positions stepped one pixel at a time, each pixel through the same operations in a lane
/// of its own. Stops before the first four of which one has a neighbour outside.
[[gnu::target("avx2")]] int InteriorBytesByFours(const std::uint8_t* first, std::ptrdiff_t stride,
                                                 double right, double bottom, int x, int width,
                                                 double& sx, double& sy, Point2 step,
                                                 std::uint8_t* out)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d rightEdge = _mm256_set1_pd(right);
    const __m256d bottomEdge = _mm256_set1_pd(bottom);
    const __m128i rowStep = _mm_set1_epi32(std::int32_t(stride));
    double px = sx;
    double py = sy;
    for (; x + 3 < width; x += 4) {
        const double x1 = px + step.x;
        const double y1 = py + step.y;
        const double x2 = x1 + step.x;
        const double y2 = y1 + step.y;
        const double x3 = x2 + step.x;
        const double y3 = y2 + step.y;
        const __m256d fx0 = _mm256_setr_pd(px, x1, x2, x3);
        const __m256d fy0 = _mm256_setr_pd(py, y1, y2, y3);
        const __m256d inside =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(fx0, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(fy0, zero, _CMP_GE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(fx0, rightEdge, _CMP_LT_OQ),
                                        _mm256_cmp_pd(fy0, bottomEdge, _CMP_LT_OQ)));
        if (_mm256_movemask_pd(inside) != 0xF)
            break;
        const __m128i ix = _mm256_cvttpd_epi32(fx0);
        const __m128i iy = _mm256_cvttpd_epi32(fy0);
        const __m256d fx = Fraction(fx0);
        const __m256d fy = Fraction(fy0);
        const __m128i offsets = _mm_add_epi32(_mm_mullo_epi32(iy, rowStep), ix);
        std::uint16_t pairs[8];
        const std::uint8_t* p0 = first + _mm_cvtsi128_si32(offsets);
        const std::uint8_t* p1 = first + _mm_extract_epi32(offsets, 1);
        const std::uint8_t* p2 = first + _mm_extract_epi32(offsets, 2);
        const std::uint8_t* p3 = first + _mm_extract_epi32(offsets, 3);
        std::memcpy(pairs + 0, p0, 2);
        std::memcpy(pairs + 1, p1, 2);
        std::memcpy(pairs + 2, p2, 2);
        std::memcpy(pairs + 3, p3, 2);
        std::memcpy(pairs + 4, p0 + stride, 2);
        std::memcpy(pairs + 5, p1 + stride, 2);
        std::memcpy(pairs + 6, p2 + stride, 2);
        std::memcpy(pairs + 7, p3 + stride, 2);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        const __m128i whole = WeighBytePairs(bytes, fx, fy);
        const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(whole, whole), whole);
        const std::int32_t four = _mm_cvtsi128_si32(packed);
        std::memcpy(out + x, &four, sizeof four);
        px = x3 + step.x;
        py = y3 + step.y;
    }
    sx = px;
    sy = py;
    return x;
}

/// Four pairs of bytes as one number, the first lowest.
inline std::uint64_t Quad(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    return (a | b << 16) | (c | d << 16) << 32;
}

/// The two bytes from `at` on, the first lowest.
inline std::uint64_t BytePair(const std::uint8_t* at)
{
    std::uint16_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

/// The four neighbours of each of four pixels, whose top-left ones lie at `offsets` from
/// `first` and whose lower ones a `stride` further: the upper pairs in the low half, as
/// WeighBytePairs() takes them. Joined in registers: a vector loaded from eight small stores would
/// wait for them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i
NeighbourBytes(const std::uint8_t* first, const std::int32_t (&offsets)[4], std::ptrdiff_t stride)
{
    const std::uint8_t* p0 = first + offsets[0];
    const std::uint8_t* p1 = first + offsets[1];
    const std::uint8_t* p2 = first + offsets[2];
    const std::uint8_t* p3 = first + offsets[3];
    return _mm_set_epi64x(
        std::int64_t(Quad(BytePair(p0 + stride), BytePair(p1 + stride), BytePair(p2 + stride),
                          BytePair(p3 + stride))),
        std::int64_t(Quad(BytePair(p0), BytePair(p1), BytePair(p2), BytePair(p3))));
}

/// Where four lanes of source positions lie: all with their four neighbours inside the source,
/// or some within the ring of pixels that blend toward what lies outside it.
class FourLanes {
public:
    [[gnu::target("avx2")]] explicit FourLanes(const Plane<const std::uint8_t>& source)
        : zero_(_mm256_setzero_pd()),
          minusOne_(_mm256_set1_pd(-1.0)),
          lastX_(_mm256_set1_pd(source.Width() - 1)),
          lastY_(_mm256_set1_pd(source.Height() - 1)),
          width_(_mm256_set1_pd(source.Width())),
          height_(_mm256_set1_pd(source.Height()))
    {
    }

    [[gnu::target("avx2"), gnu::always_inline]] bool AllInside(__m256d px, __m256d py) const
    {
        return _mm256_movemask_pd(Within(px, py, zero_, lastX_, lastY_)) == 0xF;
    }

    [[gnu::target("avx2"), gnu::always_inline]] bool AnyNear(__m256d px, __m256d py) const
    {
        return _mm256_movemask_pd(Within(px, py, minusOne_, width_, height_)) != 0;
    }

private:
    [[gnu::target("avx2"), gnu::always_inline]] static __m256d
    Within(__m256d px, __m256d py, __m256d low, __m256d highX, __m256d highY)
    {
        return _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(px, low, _CMP_GE_OQ), _mm256_cmp_pd(py, low, _CMP_GE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(px, highX, _CMP_LT_OQ),
                          _mm256_cmp_pd(py, highY, _CMP_LT_OQ)));
    }

    __m256d zero_;
    __m256d minusOne_;
    __m256d lastX_;
    __m256d lastY_;
    __m256d width_;
    __m256d height_;
};

/// The offsets from the first source sample of the top-left neighbours of four lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline void
StoreOffsets(__m256d px, __m256d py, __m128i rowStep, std::int32_t (&offsets)[4])
{
    const __m128i ix = _mm256_cvttpd_epi32(px);
    const __m128i iy = _mm256_cvttpd_epi32(py);
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                    _mm_add_epi32(_mm_mullo_epi32(iy, rowStep), ix));
}

/// Four destination rows of bytes at once, where the source's rows lie `stride` apart: lane j
/// holds the source position of row j, stepped along that row one pixel at a time as a row alone
/// steps it, so each pixel meets the same operations in its lane as on its own. Beside the
/// additions in a row, each of which waits for the last, the rows' own work is small: four of them
/// side by side keep the processor busy. Where a lane has a neighbour outside, that pixel goes
/// alone.
[[gnu::target("avx2")]] void FourRowsOfBytes(const BilinearRow<std::uint8_t>& row,
                                             std::ptrdiff_t stride, int width, const double* sx,
                                             const double* sy, Point2 step,
                                             std::uint8_t* const* out)
{
    const std::uint8_t* first = row.Source().Row(0);
    const FourLanes lanes(row.Source());
    const __m256d stepX = _mm256_set1_pd(step.x);
    const __m256d stepY = _mm256_set1_pd(step.y);
    const __m128i rowStep = _mm_set1_epi32(std::int32_t(stride));
    // Held apart from the rows, which a store of a sample might otherwise have changed.
    std::uint8_t* const out0 = out[0];
    std::uint8_t* const out1 = out[1];
    std::uint8_t* const out2 = out[2];
    std::uint8_t* const out3 = out[3];
    __m256d px = _mm256_loadu_pd(sx);
    __m256d py = _mm256_loadu_pd(sy);
    for (int x = 0; x < width; ++x) {
        if (!lanes.AllInside(px, py)) {
            // Beyond the ring of pixels that blend toward what lies outside, as in the corners of a
            // turned frame, every lane is that.
            if (!lanes.AnyNear(px, py)) {
                out0[x] = out1[x] = out2[x] = out3[x] = row.template Outside<std::uint8_t>();
            } else {
                alignas(32) double xs[4];
                alignas(32) double ys[4];
                _mm256_store_pd(xs, px);
                _mm256_store_pd(ys, py);
                for (int j = 0; j < 4; ++j)
                    row.Pixel(xs[j], ys[j], out[j] + x);
            }
        } else {
            alignas(16) std::int32_t offsets[4];
            StoreOffsets(px, py, rowStep, offsets);
            const __m128i whole =
                WeighBytePairs(NeighbourBytes(first, offsets, stride), Fraction(px), Fraction(py));
            const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(whole, whole), whole);
            const std::uint32_t four = std::uint32_t(_mm_cvtsi128_si32(packed));
            out0[x] = std::uint8_t(four);
            out1[x] = std::uint8_t(four >> 8);
            out2[x] = std::uint8_t(four >> 16);
            out3[x] = std::uint8_t(four >> 24);
        }
        px = _mm256_add_pd(px, stepX);
        py = _mm256_add_pd(py, stepY);
    }
}

/// FourRowsOfBytes() into floats, a run of pixels at a time: where each pixel of the run reads
/// the source is found first, and then the pixels are weighed. Apart, the two keep more pixels in
/// flight in the processor than together, where the stores of floats make each pixel the longer;
/// into bytes the pixels go faster at once.
[[gnu::target("avx2")]] void FourRowsOfBytesToFloats(const BilinearRow<std::uint8_t>& row,
                                                     std::ptrdiff_t stride, int width,
                                                     const double* sx, const double* sy,
                                                     Point2 step, float* const* out)
{
    constexpr int kRun = 16;
    const std::uint8_t* first = row.Source().Row(0);
    const FourLanes lanes(row.Source());
    const __m256d stepX = _mm256_set1_pd(step.x);
    const __m256d stepY = _mm256_set1_pd(step.y);
    const __m128i rowStep = _mm_set1_epi32(std::int32_t(stride));
    // Held apart from the rows, which a store of a sample might otherwise have changed.
    float* const out0 = out[0];
    float* const out1 = out[1];
    float* const out2 = out[2];
    float* const out3 = out[3];
    __m256d px = _mm256_loadu_pd(sx);
    __m256d py = _mm256_loadu_pd(sy);
    // Each pixel's lanes: whether all are inside, the offsets of their top-left neighbours, their
    // fractions and their positions.
    alignas(16) std::int32_t offsets[kRun][4];
    alignas(32) double fxs[kRun][4];
    alignas(32) double fys[kRun][4];
    alignas(32) double xs[kRun][4];
    alignas(32) double ys[kRun][4];
    bool inside[kRun];
    for (int start = 0; start < width; start += kRun) {
        const int count = std::min(kRun, width - start);
        for (int k = 0; k < count; ++k) {
            inside[k] = lanes.AllInside(px, py);
            StoreOffsets(px, py, rowStep, offsets[k]);
            _mm256_store_pd(fxs[k], Fraction(px));
            _mm256_store_pd(fys[k], Fraction(py));
            _mm256_store_pd(xs[k], px);
            _mm256_store_pd(ys[k], py);
            px = _mm256_add_pd(px, stepX);
            py = _mm256_add_pd(py, stepY);
        }
        for (int k = 0; k < count; ++k) {
            const int x = start + k;
            if (!inside[k]) {
                // Beyond the ring of pixels that blend toward what lies outside, as in the
                // corners of a turned frame, every lane is that.
                if (!lanes.AnyNear(_mm256_load_pd(xs[k]), _mm256_load_pd(ys[k]))) {
                    out0[x] = out1[x] = out2[x] = out3[x] = row.template Outside<float>();
                } else {
                    for (int j = 0; j < 4; ++j)
                        row.Pixel(xs[k][j], ys[k][j], out[j] + x);
                }
                continue;
            }
            const __m128i whole = WeighBytePairs(NeighbourBytes(first, offsets[k], stride),
                                                 _mm256_load_pd(fxs[k]), _mm256_load_pd(fys[k]));
            alignas(16) float four[4];
            _mm_store_ps(four, _mm_cvtepi32_ps(whole));
            out0[x] = four[0];
            out1[x] = four[1];
            out2[x] = four[2];
            out3[x] = four[3];
        }
    }
}
#endif

/// The pixels of one destination row from `x` on whose four neighbours all lie inside the source,
/// one sample each: the common case, with the source's rows and sizes held where no store of a
/// sample may change them. Pixels go two at a time, each in a lane of its own through the same
/// operations as one alone, and so to the same bits; the positions are stepped one pixel at a
/// time all the same, since two steps at once would round otherwise. Returns where it stopped.
template <class Sample, class Out>
int InteriorRun(const Plane<const Sample>& source, int x, int width, double& sx, double& sy,
                Point2 step, Out* out, std::ptrdiff_t byteStride)
{
    const double right = source.Width() - 1;
    const double bottom = source.Height() - 1;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Sample, std::uint8_t> && std::is_same_v<Out, std::uint8_t>) {
        if (byteStride != 0)
            x = InteriorBytesByFours(source.Row(0), byteStride, right, bottom, x, width, sx, sy,
                                     step, out);
    }
#endif
    const Sample* const* rows = source.Rows().data();
    double px = sx;
    double py = sy;
    for (; x + 1 < width; x += 2) {
        const double nextX = px + step.x;
        const double nextY = py + step.y;
        if (!Interior(px, py, right, bottom) || !Interior(nextX, nextY, right, bottom))
            break;
        const Pair fx0 = {px, nextX};
        const Pair fy0 = {py, nextY};
        const IndexPair ix = __builtin_convertvector(fx0, IndexPair);
        const IndexPair iy = __builtin_convertvector(fy0, IndexPair);
        const Pair fx = fx0 - __builtin_convertvector(ix, Pair);
        const Pair fy = fy0 - __builtin_convertvector(iy, Pair);
        const Sample* a0 = rows[iy[0]] + ix[0];
        const Sample* a1 = rows[iy[0] + 1] + ix[0];
        const Sample* b0 = rows[iy[1]] + ix[1];
        const Sample* b1 = rows[iy[1] + 1] + ix[1];
        const Pair topLeft = {AsDouble(a0[0]), AsDouble(b0[0])};
        const Pair topRight = {AsDouble(a0[1]), AsDouble(b0[1])};
        const Pair bottomLeft = {AsDouble(a1[0]), AsDouble(b1[0])};
        const Pair bottomRight = {AsDouble(a1[1]), AsDouble(b1[1])};
        const Pair sum = Blend(topLeft, topRight, bottomLeft, bottomRight, fx, fy);
        out[x] = Out(FromSum<Sample>(sum[0]));
        out[x + 1] = Out(FromSum<Sample>(sum[1]));
        px = nextX + step.x;
        py = nextY + step.y;
    }
    for (; x < width && Interior(px, py, right, bottom); ++x) {
        const int ix = int(px);
        const int iy = int(py);
        const double fx = px - ix;
        const double fy = py - iy;
        const Sample* p0 = rows[iy] + ix;
        const Sample* p1 = rows[iy + 1] + ix;
        out[x] = Out(FromSum<Sample>(
            Blend(AsDouble(p0[0]), AsDouble(p0[1]), AsDouble(p1[0]), AsDouble(p1[1]), fx, fy)));
        px += step.x;
        py += step.y;
    }
    sx = px;
    sy = py;
    return x;
}

} // namespace

template <class Sample, class Out>
void ResampleBilinear(const Plane<const Sample>& source, const Plane<Out>& target,
                      const Placement& placement)
{
    const int width = target.Width();
    const int samples = target.SamplesPerPixel();
    const double cx = (source.Width() - 1) * 0.5;
    const double cy = (source.Height() - 1) * 0.5;
    const Matrix3 map = SourceMap(placement);
    const Point2 step = TransformPoint(map, {1.0, 0.0});
    const BilinearRow<Sample> row(source, placement.outside);
    // Rows of bytes one stride apart are read four pixels at a time where the processor allows.
    std::ptrdiff_t byteStride = 0;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
        static const bool kByFours = __builtin_cpu_supports("avx2");
        if (kByFours)
            byteStride = EvenStride(source.Rows().data(), source.Height());
    }
#endif
    const auto rowStart = [&](int y) {
        const Point2 first =
            TransformPoint(map, {-placement.shift.x - cx, y - placement.shift.y - cy});
        return Point2{cx + first.x, cy + first.y};
    };
    int y = 0;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
        for (; byteStride != 0 && samples == 1 && y + 3 < target.Height(); y += 4) {
            double sx[4];
            double sy[4];
            Out* out[4];
            for (int j = 0; j < 4; ++j) {
                const Point2 start = rowStart(y + j);
                sx[j] = start.x;
                sy[j] = start.y;
                out[j] = target.Row(y + j);
            }
            if constexpr (std::is_same_v<Out, float>)
                FourRowsOfBytesToFloats(row, byteStride, width, sx, sy, step, out);
            else
                FourRowsOfBytes(row, byteStride, width, sx, sy, step, out);
        }
    }
#endif
    for (; y < target.Height(); ++y) {
        const Point2 start = rowStart(y);
        double sx = start.x;
        double sy = start.y;
        Out* out = target.Row(y);
        for (int x = 0; x < width;) {
            if (samples == 1) {
                x = InteriorRun(source, x, width, sx, sy, step, out, byteStride);
                if (x == width)
                    break;
            }
            row.Pixel(sx, sy, out + std::ptrdiff_t(x) * samples);
            sx += step.x;
            sy += step.y;
            ++x;
        }
    }
}

template void ResampleBilinear(const Plane<const std::uint8_t>&, const Plane<std::uint8_t>&,
                               const Placement&);
template void ResampleBilinear(const Plane<const std::uint16_t>&, const Plane<std::uint16_t>&,
                               const Placement&);
template void ResampleBilinear(const Plane<const std::uint32_t>&, const Plane<std::uint32_t>&,
                               const Placement&);
template void ResampleBilinear(const Plane<const float>&, const Plane<float>&, const Placement&);
template void ResampleBilinear(const Plane<const double>&, const Plane<double>&, const Placement&);
template void ResampleBilinear(const Plane<const std::uint8_t>&, const Plane<float>&,
                               const Placement&);
template void ResampleBilinear(const Plane<const std::uint16_t>&, const Plane<float>&,
                               const Placement&);

} // namespace hx::align
