#include "HxAlignLib/alignment/fft_correlation.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/alignment/kernels/shift_ranking.h"
#include "HxAlignLib/alignment/kernels/spectrum_product.h"
#include "HxAlignLib/module/messages.h"
#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/align_methods.types.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/filter_3d.h"
#include "interfaces/host/pixel_type.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace hx::align {
namespace {

constexpr LONG kWorkImageFlags = hxicfTemporary;

/// The weights of one axis of a padded correlation: the inverse of the overlap, 10 where that is
/// under a tenth.
std::vector<float> OverlapWeights(int size, bool padded)
{
    std::vector<float> weights(std::size_t(size), 1.0f);
    if (!padded)
        return weights;
    const int half = size / 2;
    for (int i = 0; i < size; ++i) {
        const int overlap = half - std::abs(i - half);
        weights[std::size_t(i)] =
            float(overlap) < float(half) / 10.0f ? 10.0f : float(half) / float(overlap);
    }
    return weights;
}

/// Each sample of a row times its column's weight and the row's, where that product is under 10.
void ScaleRow(float* row, const float* columns, float across, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128 rowWeight = _mm_set1_ps(across);
    const __m128 limit = _mm_set1_ps(10.0f);
    for (; x + 4 <= width; x += 4) {
        const __m128 factor = _mm_mul_ps(_mm_loadu_ps(columns + x), rowWeight);
        const __m128 value = _mm_loadu_ps(row + x);
        const __m128 scaled = _mm_mul_ps(value, factor);
        const __m128 below = _mm_cmplt_ps(factor, limit);
        _mm_storeu_ps(row + x, _mm_or_ps(_mm_and_ps(below, scaled), _mm_andnot_ps(below, value)));
    }
#endif
    for (; x < width; ++x) {
        const float factor = columns[x] * across;
        row[x] = factor < 10.0f ? row[x] * factor : row[x];
    }
}

#if defined(__SSE2__)
/// ScaleRow() eight samples at a time, of `from` into `row`, which may be the same, each scaled
/// sample taken at once into eight lanes of lowest and highest samples, sample x into lane x % 8,
/// as the range takes them. The rest of the row is left to the caller, from the sample returned on.
[[gnu::target("avx")]] int ScaleAndTakeEights(float* row, const float* from, const float* columns,
                                              float across, int width, float* lowest,
                                              float* highest)
{
    const __m256 rowWeight = _mm256_set1_ps(across);
    const __m256 limit = _mm256_set1_ps(10.0f);
    __m256 low = _mm256_loadu_ps(lowest);
    __m256 high = _mm256_loadu_ps(highest);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 factor = _mm256_mul_ps(_mm256_loadu_ps(columns + x), rowWeight);
        const __m256 value = _mm256_loadu_ps(from + x);
        // Choices by masks, since the compiler takes a blend of a comparison apart sample by
        // sample.
        const __m256 below = _mm256_cmp_ps(factor, limit, _CMP_LT_OQ);
        const __m256 scaled = _mm256_or_ps(_mm256_and_ps(below, _mm256_mul_ps(value, factor)),
                                           _mm256_andnot_ps(below, value));
        _mm256_storeu_ps(row + x, scaled);
        // As Range::Take(): the minimum keeps the lane where the sample is not lower, and the
        // maximum takes the sample where it is not lower.
        low = _mm256_min_ps(scaled, low);
        const __m256 higher = _mm256_cmp_ps(scaled, high, _CMP_GE_OQ);
        high = _mm256_or_ps(_mm256_and_ps(higher, scaled), _mm256_andnot_ps(higher, high));
    }
    _mm256_storeu_ps(lowest, low);
    _mm256_storeu_ps(highest, high);
    return x;
}

/// Eight samples scaled as ScaleAndTakeEights() scales them.
[[gnu::target("avx"), gnu::always_inline]] inline __m256
ScaledEight(__m256 value, const float* columns, __m256 across, __m256 limit)
{
    const __m256 factor = _mm256_mul_ps(_mm256_loadu_ps(columns), across);
    const __m256 below = _mm256_cmp_ps(factor, limit, _CMP_LT_OQ);
    return _mm256_or_ps(_mm256_and_ps(below, _mm256_mul_ps(value, factor)),
                        _mm256_andnot_ps(below, value));
}

/// Eight samples taken into eight lanes as ScaleAndTakeEights() takes them.
[[gnu::target("avx"), gnu::always_inline]] inline void TakeEight(__m256 value, __m256& low,
                                                                 __m256& high)
{
    low = _mm256_min_ps(value, low);
    const __m256 higher = _mm256_cmp_ps(value, high, _CMP_GE_OQ);
    high = _mm256_or_ps(_mm256_and_ps(higher, value), _mm256_andnot_ps(higher, high));
}

/// Exchanges `count` samples of `a` and `b`, eight at a time, each scaled as ScaleRow() scales it
/// for its new place: the columns and the row weight of a, then of b. The samples that land in a
/// are taken into the first lanes as ScaleAndTakeEights() takes them, those in b into the second.
/// The rest is left to the caller, from the sample returned on.
[[gnu::target("avx")]] int ExchangeScaleAndTakeEights(float* a, float* b, const float* columnsA,
                                                      const float* columnsB, float acrossA,
                                                      float acrossB, int count, float* lanesA[2],
                                                      float* lanesB[2])
{
    const __m256 limit = _mm256_set1_ps(10.0f);
    const __m256 rowA = _mm256_set1_ps(acrossA);
    const __m256 rowB = _mm256_set1_ps(acrossB);
    __m256 lowA = _mm256_loadu_ps(lanesA[0]);
    __m256 highA = _mm256_loadu_ps(lanesA[1]);
    __m256 lowB = _mm256_loadu_ps(lanesB[0]);
    __m256 highB = _mm256_loadu_ps(lanesB[1]);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256 fromB = ScaledEight(_mm256_loadu_ps(b + x), columnsA + x, rowA, limit);
        const __m256 fromA = ScaledEight(_mm256_loadu_ps(a + x), columnsB + x, rowB, limit);
        _mm256_storeu_ps(a + x, fromB);
        _mm256_storeu_ps(b + x, fromA);
        TakeEight(fromB, lowA, highA);
        TakeEight(fromA, lowB, highB);
    }
    _mm256_storeu_ps(lanesA[0], lowA);
    _mm256_storeu_ps(lanesA[1], highA);
    _mm256_storeu_ps(lanesB[0], lowB);
    _mm256_storeu_ps(lanesB[1], highB);
    return x;
}
#endif

/// Whether the view's pixels are more than one value each, or stand for colours of a palette.
bool IsColour(const api::ImageData& view)
{
    const api::PixelType type = view.PixelType();
    return type.Channels() != 1 || type.ColorClass() == hxpcPalette;
}

/// The luminance of pixels of 8-bit red, green and blue, weighed as the host weighs them.
void LuminanceOfRgb8(const Plane<const std::uint8_t>& rgb, const FloatPlane& target)
{
    for (int y = 0; y < rgb.Height(); ++y) {
        const std::uint8_t* in = rgb.Row(y);
        float* out = target.Row(y);
        for (int x = 0; x < rgb.Width(); ++x, in += 3)
            out[x] = (299.0f * in[0] + 587.0f * in[1] + 114.0f * in[2]) / 1000.0f;
    }
}

void CopyRows(const api::ImageData& from, const api::ImageData& to, LONG width, LONG height)
{
    const std::size_t bytes = std::size_t(width) * sizeof(float);
    for (LONG y = 0; y < height; ++y)
        std::memcpy(to.RowPointer(y, hxdaWrite), from.RowPointer(y, hxdaRead), bytes);
}

/// CopyRows() into a view of the image's own samples.
void CopyRowsToOwn(const api::ImageData& from, const api::ImageData& to, LONG width, LONG height)
{
    const std::size_t bytes = std::size_t(width) * sizeof(float);
    const ConstFloatPlane source = BlockRowsOf<const float>(from);
    const FloatPlane target = BlockRowsOf<float>(to);
    for (LONG y = 0; y < height; ++y)
        std::memcpy(target.Row(y), source.Row(y), bytes);
}

/// The lowest and highest samples of the plane, as std::minmax_element compares, NaN taking part
/// only as the first sample, but without a branch for each sample, in eight lanes that do not
/// wait for one another: sample x of a row goes to lane x % 8, and the rest of a row to lane 0.
class Range {
public:
    static constexpr int kLanes = 8;

    explicit Range(float first)
    {
        lowest_.fill(first);
        highest_ = lowest_;
    }

    /// A range that has taken no sample: the first that its lanes take replaces each end.
    static Range Empty()
    {
        Range range(std::numeric_limits<float>::infinity());
        range.highest_.fill(-std::numeric_limits<float>::infinity());
        return range;
    }

    /// Takes, lane by lane, what `later` took after what this range took: the lowest sample that
    /// was first, and the highest that was last, as the lanes would have had them one sample at a
    /// time.
    void Continue(const Range& later)
    {
        for (int lane = 0; lane < kLanes; ++lane) {
            const float low = later.lowest_[lane];
            const float high = later.highest_[lane];
            lowest_[lane] = low < lowest_[lane] ? low : lowest_[lane];
            highest_[lane] = high >= highest_[lane] ? high : highest_[lane];
        }
    }

    void Take(float value, int lane)
    {
        lowest_[lane] = value < lowest_[lane] ? value : lowest_[lane];
        highest_[lane] = value >= highest_[lane] ? value : highest_[lane];
    }

    /// The samples of a row: x to x + 7 lane by lane, the rest in lane 0.
    void TakeRow(const float* row, int width)
    {
        int x = 0;
#if defined(__SSE2__)
        // The lanes stay in registers for the row.
        __m128 low[2] = {_mm_load_ps(lowest_.data()), _mm_load_ps(lowest_.data() + 4)};
        __m128 high[2] = {_mm_load_ps(highest_.data()), _mm_load_ps(highest_.data() + 4)};
        for (; x + kLanes <= width; x += kLanes) {
            for (int half = 0; half < 2; ++half) {
                const __m128 value = _mm_loadu_ps(row + x + 4 * half);
                // The minimum takes its first operand where that is lower, as Take() does; the
                // maximum takes the value where it is not lower, which no instruction does alone.
                low[half] = _mm_min_ps(value, low[half]);
                const __m128 higher = _mm_cmpge_ps(value, high[half]);
                high[half] =
                    _mm_or_ps(_mm_and_ps(higher, value), _mm_andnot_ps(higher, high[half]));
            }
        }
        for (int half = 0; half < 2; ++half) {
            _mm_store_ps(lowest_.data() + 4 * half, low[half]);
            _mm_store_ps(highest_.data() + 4 * half, high[half]);
        }
#else
        for (; x + kLanes <= width; x += kLanes) {
            for (int lane = 0; lane < kLanes; ++lane)
                Take(row[x + lane], lane);
        }
#endif
        for (; x < width; ++x)
            Take(row[x], 0);
    }

    /// A row scaled by ScaleRow(), each sample taken as TakeRow() takes it. The row is scaled
    /// from `from`, which may be the row itself and otherwise lies apart from it.
    void ScaleAndTakeRow(float* row, const float* from, const float* columns, float across,
                         int width)
    {
#if defined(__SSE2__)
        static const bool hasAvx = __builtin_cpu_supports("avx");
        if (hasAvx) {
            const int x = ScaleAndTakeEights(row, from, columns, across, width, lowest_.data(),
                                             highest_.data());
            if (from != row)
                std::memcpy(row + x, from + x, std::size_t(width - x) * sizeof(float));
            ScaleRow(row + x, columns + x, across, width - x);
            for (int rest = x; rest < width; ++rest)
                Take(row[rest], 0);
            return;
        }
#endif
        if (from != row)
            std::memcpy(row, from, std::size_t(width) * sizeof(float));
        ScaleRow(row, columns, across, width);
        TakeRow(row, width);
    }

    /// Exchanges `count` samples of `a` and `b`, each scaled by ScaleRow() for its new place, the
    /// columns and row weight of a, then of b, and takes those that land in a into `intoA` and
    /// those in b into `intoB` as ScaleAndTakeRow() would, the rest of each in lane 0.
    static void Exchange(Range& intoA, Range& intoB, float* a, float* b, const float* columnsA,
                         const float* columnsB, float acrossA, float acrossB, int count)
    {
        int x = 0;
#if defined(__SSE2__)
        static const bool hasAvx = __builtin_cpu_supports("avx");
        if (hasAvx) {
            float* lanesA[2] = {intoA.lowest_.data(), intoA.highest_.data()};
            float* lanesB[2] = {intoB.lowest_.data(), intoB.highest_.data()};
            x = ExchangeScaleAndTakeEights(a, b, columnsA, columnsB, acrossA, acrossB, count,
                                           lanesA, lanesB);
        }
#endif
        if (x == 0) {
            std::swap_ranges(a, a + count, b);
            intoA.ScaleAndTakeRow(a, a, columnsA, acrossA, count);
            intoB.ScaleAndTakeRow(b, b, columnsB, acrossB, count);
            return;
        }
        std::swap_ranges(a + x, a + count, b + x);
        ScaleRow(a + x, columnsA + x, acrossA, count - x);
        ScaleRow(b + x, columnsB + x, acrossB, count - x);
        for (int rest = x; rest < count; ++rest) {
            intoA.Take(a[rest], 0);
            intoB.Take(b[rest], 0);
        }
    }

    std::pair<double, double> Result()
    {
        for (int lane = 1; lane < kLanes; ++lane) {
            Take(lowest_[lane], 0);
            Take(highest_[lane], 0);
        }
        return {lowest_[0], highest_[0]};
    }

private:
    alignas(16) std::array<float, kLanes> lowest_;
    alignas(16) std::array<float, kLanes> highest_;
};

std::pair<double, double> RangeOf(const ConstFloatPlane& plane)
{
    Range range(plane.Row(0)[0]);
    for (int y = 0; y < plane.Height(); ++y)
        range.TakeRow(plane.Row(y), plane.Width());
    return range.Result();
}

/// The lowest correlation taken for a peak: a share t of the range above the minimum, the
/// maximum alone for 1, and for 0 the least level above the minimum. The threshold compares in
/// the single precision of the samples, in which 0.0001 above a minimum of a large magnitude is
/// the minimum itself, and every pixel would make one area about the centre.
double PeakLevel(double t, double low, double high)
{
    if (t == 1.0)
        return high;
    if (t != 0.0)
        return low + t * (high - low);
    const float above = std::nextafter(float(low), std::numeric_limits<float>::infinity());
    const double level = std::max(low + 0.0001, double(above));
    // A correlation of small values may span less than that step, which would leave it no peak:
    // it takes the same share of its own range.
    return level <= high ? level : std::max(low + 0.0001 * (high - low), double(above));
}

} // namespace

std::pair<double, double> NormaliseOverlap(const FloatPlane& correlation, bool padX, bool padY)
{
    const int width = correlation.Width();
    const std::vector<float> columns = OverlapWeights(width, padX);
    const std::vector<float> rows = OverlapWeights(correlation.Height(), padY);
    // Each row is taken into the range as it is scaled, as RangeOf() would take it afterwards. The
    // range starts from the first sample scaled.
    float* const first = correlation.Row(0);
    const float factor = columns[0] * rows[0];
    Range range(factor < 10.0f ? first[0] * factor : first[0]);
    for (int y = 0; y < correlation.Height(); ++y) {
        float* row = correlation.Row(y);
        range.ScaleAndTakeRow(row, row, columns.data(), rows[std::size_t(y)], width);
    }
    return range.Result();
}

bool CentresInOnePass(int width, int height)
{
    return width % (2 * Range::kLanes) == 0 && height % 2 == 0;
}

std::pair<double, double> CentreAndNormaliseOverlap(const FloatPlane& correlation, bool padX,
                                                    bool padY)
{
    const int width = correlation.Width();
    const int height = correlation.Height();
    Require(CentresInOnePass(width, height), E_INVALIDARG);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const std::vector<float> columns = OverlapWeights(width, padX);
    const std::vector<float> rows = OverlapWeights(height, padY);
    // Row y of the result is row y + H / 2 with its halves exchanged, and the other way round:
    // the left quarter of an upper row and the right quarter of its lower row trade places, and
    // so do the other two. Both halves of a row hold whole groups of lanes, so that each sample
    // goes to the lane that it would have gone to had the quadrants been exchanged first. The
    // rows of the lower half are taken into a range of their own, which then continues the
    // upper half's, and the right half of each lower row, which is made first, into one that
    // continues its left half's.
    const float first = correlation.Row(halfHeight)[halfWidth];
    const float factor = columns[0] * rows[0];
    Range upper(factor < 10.0f ? first * factor : first);
    Range lower = Range::Empty();
    const float* const left = columns.data();
    const float* const right = left + halfWidth;
    for (int y = 0; y < halfHeight; ++y) {
        float* top = correlation.Row(y);
        float* bottom = correlation.Row(y + halfHeight);
        const float above = rows[std::size_t(y)];
        const float below = rows[std::size_t(y + halfHeight)];
        Range lowerRight = Range::Empty();
        Range::Exchange(upper, lowerRight, top, bottom + halfWidth, left, right, above, below,
                        halfWidth);
        Range::Exchange(upper, lower, top + halfWidth, bottom, right, left, above, below,
                        halfWidth);
        lower.Continue(lowerRight);
    }
    upper.Continue(lower);
    return upper.Result();
}

api::FFT& Correlator::Transform()
{
    if (!fft_ && transformsOf_)
        fft_ = transformsOf_->Transform();
    if (!fft_)
        fft_ = context_.HostEngine().CreateObject(u"HxFFT").As<api::FFT>();
    Require(bool(fft_), E_POINTER);
    return fft_;
}

api::Image Correlator::WorkImage(LONG width, LONG height) const
{
    return NewHostImage(context_.HostEngine(), width, height, hxptGrayFloat, kWorkImageFlags);
}

api::Image Correlator::FloatCopy(const api::ImageData& view, const PixelArea& area) const
{
    const api::Image copy = WorkImage(area.Width(), area.Height());
    const api::ImageData source =
        view.Image().CreateDataAccess(Variant(LONG(hxptGrayFloat)), hxiiAllChannels, view.Frame(),
                                      area.left, area.top, area.right, area.bottom);
    CopyRows(source, AccessImageData(copy, ViewMode::Write, 0), area.Width(), area.Height());
    return copy;
}

api::Image Correlator::Padded(const api::ImageData& view, bool padX, bool padY, bool second)
{
    const LONG width = view.Width();
    const LONG height = view.Height();
    std::optional<PaddedImage>& kept = padded_[second ? 1 : 0];
    if (!kept || kept->width != width || kept->height != height || kept->padX != padX ||
        kept->padY != padY) {
        if (kept && kept->image)
            kept->image.Close();
        kept = PaddedImage{width, height, padX, padY, nullptr};
        kept->image = WorkImage(padX ? 2 * width : width, padY ? 2 * height : height);
    }
    const PixelArea corner{0, 0, width - 1, height - 1};
    CopyRowsToOwn(view.Image().CreateDataAccess(Variant(LONG(hxptGrayFloat)), hxiiAllChannels,
                                                view.Frame(), view.Left(), view.Top(), view.Right(),
                                                view.Bottom()),
                  AccessImageData(kept->image, ViewMode::Write, 0, &corner), width, height);
    return kept->image;
}

const api::Image& Correlator::CorrelationTarget(LONG width, LONG height)
{
    if (correlation_ && (correlation_.Width() != width || correlation_.Height() != height)) {
        peakSearch_.reset();
        correlation_.Close();
        correlation_ = nullptr;
    }
    if (!correlation_)
        correlation_ = WorkImage(width, height);
    return correlation_;
}

Correlator::~Correlator()
{
    ReleaseWorkImages();
    if (luminance_)
        ToHResult([&] { luminance_.Close(); });
    peakSearch_.reset();
    if (correlation_)
        ToHResult([&] { correlation_.Close(); });
}

void Correlator::CloseForgotten() noexcept
{
    if (forgotten_)
        ToHResult([&] { forgotten_.Close(); });
    forgotten_ = nullptr;
}

void Correlator::ReleaseWorkImages(bool keepForgotten) noexcept
{
    if (!keepForgotten)
        CloseForgotten();
    for (std::optional<PaddedImage>& padded : padded_) {
        if (padded && padded->image)
            ToHResult([&] { padded->image.Close(); });
        padded.reset();
    }
}

void Correlator::ForgetTransform() noexcept
{
    if (spectrum_) {
        CloseForgotten();
        forgotten_ = spectrum_->transform;
    }
    spectrum_.reset();
}

void Correlator::ForgetSpectrum()
{
    ForgetTransform();
    if (luminance_)
        luminance_.Close();
    luminance_ = nullptr;
}

void Correlator::KeepSecondTransform(bool keep)
{
    if (second_)
        second_->transform.Close();
    second_.reset();
    keepSecond_ = keep;
}

bool Correlator::SourceKey::Matches(const SourceKey& other) const
{
    const auto same = [](const PixelArea& a, const PixelArea& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    return image.Raw() == other.image.Raw() && frame == other.frame && same(area, other.area) &&
           padX == other.padX && padY == other.padY;
}

Variant Correlator::Transformable(const Source& source)
{
    if (!source.colour)
        return source.image;
    const api::ImageData& view = *source.colour;
    const LONG width = view.Width();
    const LONG height = view.Height();
    if (luminance_ && (luminance_.Width() != width || luminance_.Height() != height)) {
        luminance_.Close();
        luminance_ = nullptr;
    }
    if (!luminance_)
        luminance_ = WorkImage(width, height);
    const api::ImageData target = AccessImageData(luminance_, ViewMode::Write, 0);
    const api::PixelType type = view.PixelType();
    if (type.ColorClass() == hxpcRGB && type.BitsPerChannel() == 8) {
        LuminanceOfRgb8(RowsOf<const std::uint8_t>(view), RowsOf<float>(target));
    } else {
        CopyRows(view.Image().CreateDataAccess(Variant(LONG(hxptGrayFloat)), hxiiAllChannels,
                                               view.Frame(), view.Left(), view.Top(), view.Right(),
                                               view.Bottom()),
                 target, width, height);
    }
    return Variant(luminance_);
}

void Correlator::CrossCorrelate(const Source& first, const Source& second,
                                const SourceKey& firstKey, const SourceKey& secondKey,
                                const api::Image& target, const CorrelationRequest& request)
{
    api::FFT& fft = Transform();
    // The kept transform is taken, since the product overwrites it.
    const bool kept = spectrum_ && spectrum_->source.Matches(firstKey);
    if (!kept)
        ForgetTransform();
    // Nothing outside sees the spectra, so they stay complex: no phase is computed on the way.
    const api::Image a = kept ? spectrum_->transform
                              : fft.Forward(hxfoComplex, kWorkImageFlags, Transformable(first));
    spectrum_.reset();
    // Closed only now, the forgotten transform leaves its memory to the second transform, where
    // the host keeps no more than one spare block of its size.
    CloseForgotten();
    const bool reused = second_ && second_->source.Matches(secondKey);
    const api::Image b = reused ? second_->transform
                                : fft.Forward(hxfoComplex, kWorkImageFlags, Transformable(second));
    const FloatPlane product = BlockRowsOf<float>(AccessImageData(a, ViewMode::Write, 0));
    const ConstFloatPlane other = BlockRowsOf<const float>(AccessImageData(b, ViewMode::Read, 0));
    const bool full = request.method == hxCorrelationFFTFull;
    MultiplyConjugate(product, other, full);
    // The coefficient of no frequency, in the corner, is the product of the sums.
    if (full && request.withoutMeans) {
        product.Row(0)[0] = 0.0f;
        product.Row(0)[1] = 0.0f;
    }
    fft.Inverse(Variant(a), Variant(target));
    a.Close();
    if (!keepSecond_) {
        spectrum_ = Spectrum{secondKey, b};
    } else if (!reused) {
        if (second_)
            second_->transform.Close();
        second_ = Spectrum{secondKey, b};
    }
}

bool Correlator::Keep(const api::Image& image, LONG kind, LONG suffixId,
                      const api::Image& namingSource)
{
    if (!(kept_.kinds & kind))
        return false;
    const LONG width = image.Width();
    const LONG height = image.Height();
    const api::Image copy =
        NewHostImage(context_.HostEngine(), width, height, hxptGrayFloat, kept_.creationFlags);
    CopyRows(AccessImageData(image, ViewMode::Read, 0), AccessImageData(copy, ViewMode::Write, 0),
             width, height);
    copy.SetName(ResultImageName(namingSource, suffixId));
    if (!(kept_.creationFlags & hxicfHidden)) {
        const auto [low, high] =
            RangeOf(RowsOf<const float>(AccessImageData(copy, ViewMode::Read, 0)));
        copy.SetRangeMinimum(low);
        copy.SetRangeMaximum(high);
    }
    kept_.images.push_back(copy);
    return kept_.stopAfterCreation;
}

CorrelationPeaks Correlator::Correlate(const api::ImageData& first, const api::ImageData& second,
                                       const CorrelationRequest& request,
                                       const api::Image& namingSource)
{
    // Padded inputs are float copies; others go to the transform as they are.
    const bool padded = request.padX || request.padY;
    const api::Image a = padded ? Padded(first, request.padX, request.padY, false) : nullptr;
    const api::Image b = padded ? Padded(second, request.padX, request.padY, true) : nullptr;
    const auto keepInput = [&](const api::Image& input, const api::ImageData& view, LONG kind,
                               LONG suffixId) {
        if (!(kept_.kinds & kind))
            return false;
        const api::Image image = input ? input : FloatCopy(view, AreaOf(view));
        return Keep(image, kind, suffixId, namingSource);
    };
    if (keepInput(a, first, hxfftimPad1, kSuffixPadded1) ||
        keepInput(b, second, hxfftimPad2, kSuffixPadded2)) {
        return {.stopped = true};
    }
    const api::Image correlation = padded ? CorrelationTarget(a.Width(), a.Height())
                                          : CorrelationTarget(first.Width(), first.Height());
    const auto keyOf = [&](const api::ImageData& view) {
        return SourceKey{view.Image(), view.Frame(), AreaOf(view), request.padX, request.padY};
    };
    // The transform takes one channel: a frame of colour is correlated by its luminance.
    const auto source = [&](const api::Image& padding, const api::ImageData& view) {
        if (padding)
            return Source{Variant(padding)};
        return IsColour(view) ? Source{Variant(), &view} : Source{Variant(view)};
    };
    CrossCorrelate(source(a, first), source(b, second), keyOf(first), keyOf(second), correlation,
                   request);
    // Unless the correlation is to be seen as it stands, it is centred as it is scaled.
    if (request.normaliseOverlap && !(kept_.kinds & hxfftimCrossCorrelation) &&
        CentresInOnePass(correlation.Width(), correlation.Height())) {
        return FindPeaks(correlation, request,
                         CentreAndNormaliseOverlap(
                             BlockRowsOf<float>(AccessImageData(correlation, ViewMode::Write, 0)),
                             request.padX, request.padY));
    }
    SwapQuadrants(AccessImageData(correlation, ViewMode::Write, 0));
    if (Keep(correlation, hxfftimCrossCorrelation, kSuffixCorrelated, namingSource))
        return {.stopped = true};
    if (!request.normaliseOverlap)
        return FindPeaks(
            correlation, request,
            RangeOf(RowsOf<const float>(AccessImageData(correlation, ViewMode::Read, 0))));
    return FindPeaks(
        correlation, request,
        NormaliseOverlap(RowsOf<float>(AccessImageData(correlation, ViewMode::Write, 0)),
                         request.padX, request.padY));
}

Correlator::PeakSearch& Correlator::PeakSearchOf(const api::Image& correlation)
{
    if (peakSearch_ && peakSearch_->correlation.Raw() == correlation.Raw())
        return *peakSearch_;
    const api::Engine& engine = context_.HostEngine();
    const auto points =
        engine.MemberObject(Variant(correlation), u"PointFeatures").As<api::Points>();
    const auto threshold = engine.MemberObject(Variant(points), u"Threshold").As<api::Threshold>();
    return peakSearch_.emplace(PeakSearch{correlation, points, threshold, nullptr});
}

CorrelationPeaks Correlator::FindPeaks(const api::Image& correlation,
                                       const CorrelationRequest& request,
                                       std::pair<double, double> range)
{
    const LONG width = correlation.Width();
    const LONG height = correlation.Height();
    const auto [low, high] = range;
    correlation.SetRangeMinimum(low);
    correlation.SetRangeMaximum(high);
    const api::Engine& engine = context_.HostEngine();
    if (request.filterPeaks) {
        // Without the host's filter the peaks are searched unfiltered.
        if (const auto filter = api::Filter3D::TryQuery(
                engine.CreateObject(u"HxFilter3D", Variant(correlation)).Raw())) {
            filter.SetFilterWidth(request.filterWidth);
            filter.SetFilterHeight(request.filterHeight);
            filter.SetFilterDepth(1);
            filter.Filter(hxf3LocalMaxima, 0.0);
        }
    }
    const double level = PeakLevel(request.threshold, low, high);

    PeakSearch& search = PeakSearchOf(correlation);
    const api::Points& points = search.points;
    const api::Threshold& threshold = search.threshold;
    threshold.SetAutoFindPhase(hxfpBrightest);
    threshold.SetIntensityRange(0, HXU::MakeArray(std::vector<double>{level, high}));
    threshold.Execute();
    const LONG count = points.Count();
    CorrelationPeaks peaks{.lowest = low, .highest = high};
    if (count > 0) {
        if (!search.density) {
            const auto measures =
                engine.MemberObject(Variant(points), u"Measures").As<api::Measures>();
            search.density = measures.Item(Variant(u"mPtDensity"));
        }
        const std::vector<double> densities =
            HXU::ToVector<double>(search.density.value(), std::size_t(count));
        for (LONG i = 0; i < count; ++i) {
            Variant place;
            points.GetFeaturePoints(i, &place);
            const std::vector<double> xy = HXU::ToVector<double>(place, 2);
            if (!(xy[0] > 0 && xy[0] < width - 1 && xy[1] > 0 && xy[1] < height - 1))
                continue;
            peaks.shifts.push_back({std::int32_t(std::floor(xy[0] + 0.5)) - width / 2,
                                    std::int32_t(std::floor(xy[1] + 0.5)) - height / 2});
            peaks.ranks.push_back(float(densities[std::size_t(i)]));
        }
    }
    SortShiftsByRank(peaks.shifts, peaks.ranks);
    return peaks;
}

} // namespace hx::align
