#include "interfaces/host/operations.h"
#include "common/values/arrays.h"
#include "host/images/pixel_type.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "host/operators/sample_grid.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_data.h"
#include "platform/base/scope.h"

#include <cstring>

namespace hx::host {
namespace {

bool IsNumberType(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

/// The fill value of each channel: one number for all, or one for each.
std::vector<double> FillValues(const VARIANT& value, int channels)
{
    const VARTYPE type = Dereferenced(value).vt;
    if (!(type & VT_ARRAY)) {
        Require(IsNumberType(type), DISP_E_TYPEMISMATCH, "The value is no number.");
        return std::vector<double>(channels, As<double>(value));
    }
    const VARTYPE element = type & VT_TYPEMASK;
    Require(IsNumberType(element) || element == VT_VARIANT, DISP_E_TYPEMISMATCH,
            "The values are no numbers.");
    std::vector<double> values = HXU::ToVector<double>(value);
    Require(std::ssize(values) == channels, E_INVALIDARG,
            "There must be one value for each channel.");
    return values;
}

/// change(x, operand) in place of each float x, worked out in the operand's type. Wider vectors,
/// where the processor has them, take twice the samples at once with the same results.
template <class Number, class Change>
[[gnu::target_clones("avx2", "default")]] void ChangeFloats(float* row, std::size_t count,
                                                            Number operand, Change change)
{
    for (std::size_t i = 0; i < count; ++i)
        row[i] = float(change(Number(row[i]), operand));
}

/// change(x, operand) in place of four floats x, worked out in doubles. The built-ins are those
/// that the intrinsics wrap: their header, included, stops the compiler from vectorising the other
/// loops of this file.
template <class Change>
[[gnu::target("avx"), gnu::always_inline]] inline void
ChangeFourFloats(float* samples, double operand, Change change)
{
    using Floats = float [[gnu::vector_size(16)]];
    using Doubles = double [[gnu::vector_size(32)]];
    Floats narrow;
    std::memcpy(&narrow, samples, sizeof narrow);
    Doubles wide = __builtin_ia32_cvtps2pd256(narrow);
    for (int k = 0; k < 4; ++k)
        wide[k] = change(wide[k], operand);
    narrow = __builtin_ia32_cvtpd2ps256(wide);
    std::memcpy(samples, &narrow, sizeof narrow);
}

/// ChangeFloats() with a double operand, four samples at a time and two fours a turn, which the
/// processor overlaps. Left to itself the compiler widens and narrows the samples in halves and
/// shuffles them together, and that, not the arithmetic, then bounds the loop.
template <class Change>
[[gnu::target("avx")]] void ChangeFloatsByFours(float* row, std::size_t count, double operand,
                                                Change change)
{
    constexpr std::size_t kFour = 4;
    std::size_t i = 0;
    for (; i + 2 * kFour <= count; i += 2 * kFour) {
        ChangeFourFloats(row + i, operand, change);
        ChangeFourFloats(row + i + kFour, operand, change);
    }
    for (; i + kFour <= count; i += kFour)
        ChangeFourFloats(row + i, operand, change);
    for (; i < count; ++i)
        row[i] = float(change(double(row[i]), operand));
}

/// change(x, operand) in place of each float x, worked out in doubles.
template <class Change>
void ChangeFloatsInDoubles(float* row, std::size_t count, double operand, Change change)
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        ChangeFloatsByFours(row, count, operand, change);
    else
        ChangeFloats<double>(row, count, operand, change);
}

/// Replaces every sample x by change(x, operand), worked out in doubles.
template <class Change>
void TransformSamples(const Plane& pixels, double operand, Change change)
{
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        // Locals, since bytes that are stored could be any variable reached by reference.
        const double greatest = pixels.format.Limits().high;
        const std::size_t count = pixels.SamplesPerRow();
        const int height = pixels.height;
        if constexpr (std::is_same_v<Sample, float>) {
            // With two floats, the sum, difference, product and quotient in doubles, rounded to a
            // float, is the float's own (doubles have more than twice the digits and two more), so
            // twice as many samples can be taken at once.
            const bool isFloat = double(float(operand)) == operand;
            for (int y = 0; y < height; ++y) {
                if (isFloat)
                    ChangeFloats(pixels.Row<float>(y), count, float(operand), change);
                else
                    ChangeFloatsInDoubles(pixels.Row<float>(y), count, operand, change);
            }
            return;
        }
        if constexpr (std::is_same_v<Sample, std::uint8_t>) {
            // Bytes have few values, and looking them up is faster than widening them.
            std::array<Sample, 256> results;
            for (int value = 0; value < 256; ++value)
                results[value] = StoredSample<Sample>(change(double(value), operand), greatest);
            for (int y = 0; y < height; ++y) {
                Sample* row = pixels.Row<Sample>(y);
                for (std::size_t i = 0; i < count; ++i)
                    row[i] = results[row[i]];
            }
            return;
        }
        for (int y = 0; y < height; ++y) {
            Sample* row = pixels.Row<Sample>(y);
            for (std::size_t i = 0; i < count; ++i)
                row[i] = StoredSample<Sample>(change(double(row[i]), operand), greatest);
        }
    });
}

/// TransformSamples() for a whole number subtracted from integers of up to 16 bits, which in
/// integers takes a fraction of the time.
bool SubtractedInIntegers(const Plane& pixels, double value)
{
    // Beyond this every result is the same.
    constexpr double kFar = 1 << 17;
    if (pixels.format.IsFloat() || pixels.format.BytesPerSample() > 2 || value != std::trunc(value))
        return false;
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        if constexpr (std::is_integral_v<Sample> && sizeof(Sample) <= 2) {
            // Locals, since bytes that are stored could be any variable reached by reference.
            const int greatest = int(pixels.format.Limits().high);
            const int subtrahend =
                std::clamp(int(std::clamp(value, -kFar, kFar)), -greatest, greatest);
            const std::size_t count = pixels.SamplesPerRow();
            const int height = pixels.height;
            // In the samples' own width: x - n is max(x, n) - n, and x + m is min(x, top - m) + m.
            const auto down = Sample(std::max(subtrahend, 0));
            const auto up = Sample(std::max(-subtrahend, 0));
            const auto ceiling = Sample(greatest - up);
            for (int y = 0; y < height; ++y) {
                Sample* row = pixels.Row<Sample>(y);
                for (std::size_t i = 0; i < count; ++i)
                    row[i] = Sample(Sample(std::min(std::max(row[i], down), ceiling) - down) + up);
            }
        }
    });
    return true;
}

void FillSamples(const Plane& pixels, std::span<const double> values)
{
    const double greatest = pixels.format.Limits().high;
    WithSampleType(pixels.format, [&]<class Sample>(Sample) {
        std::vector<Sample> pixel;
        for (const double value : values)
            pixel.push_back(StoredSample<Sample>(value, greatest));
        for (int y = 0; y < pixels.height; ++y) {
            Sample* row = pixels.Row<Sample>(y);
            for (int x = 0; x < pixels.width; ++x, row += pixel.size())
                std::ranges::copy(pixel, row);
        }
    });
}

/// Each sample of the row becomes `take(from, sample)`. Wider vectors, where the processor has
/// them, take twice the samples at once.
template <class Sample, class Take>
[[gnu::target_clones("avx2", "default")]] void MergeRow(const Sample* from, Sample* row,
                                                        std::size_t count, Take take)
{
    for (std::size_t i = 0; i < count; ++i)
        row[i] = take(from[i], row[i]);
}

/// Each sample of the target becomes `take(operand, target)`.
template <class Take>
void MergeSamples(const Plane& operand, const Plane& target, Take take)
{
    WithSampleType(target.format, [&]<class Sample>(Sample) {
        for (int y = 0; y < target.height; ++y)
            MergeRow(operand.Row<Sample>(y), target.Row<Sample>(y), target.SamplesPerRow(), take);
    });
}

/// Whether two planes share any bytes other than each other's same samples: the one's samples
/// would then be read after the other's have been written.
bool Overlap(const Plane& one, const Plane& other)
{
    if (one.Row(0) == other.Row(0) && one.stride == other.stride)
        return false;
    const std::byte* oneEnd = one.Row(one.height - 1) + one.BytesPerRow();
    const std::byte* otherEnd = other.Row(other.height - 1) + other.BytesPerRow();
    return one.Row(0) < otherEnd && other.Row(0) < oneEnd;
}

/// A copy of the samples of a plane.
Plane Copied(const Plane& pixels)
{
    const Plane copy = Plane::AllocateToOverwrite(pixels.width, pixels.height, pixels.format);
    CopyPixels(pixels, copy);
    return copy;
}

/// Whether two views hold their samples in the same layout.
bool SameLayout(const api::ImageData& one, const api::ImageData& other)
{
    return FormatOf(one.PixelType().Raw()).SameLayout(FormatOf(other.PixelType().Raw()));
}

/// Each sample of the target becomes `take(operand, target)`, with the operand, a view or the
/// current frame of an image, read in the target's type.
template <class Take>
void MergeOperand(const VARIANT& operand, const api::ImageData& target, Take take)
{
    const api::ImageData given = ViewOf(operand);
    Require(given.Width() == target.Width() && given.Height() == target.Height() &&
                given.PixelType().Channels() == target.PixelType().Channels(),
            hxheSizesDiffer, "The operand differs from the target in size or channels.");
    if (SameLayout(given, target)) {
        // Another area of the target's own frame is taken as it was before the first is written.
        const Plane from = PlaneOf(given, hxdaRead);
        const Plane to = PlaneOf(target, hxdaWrite);
        return MergeSamples(Overlap(from, to) ? Copied(from) : from, to, take);
    }

    // A copy converts as the view does, which keeps to the one channel that a view may show.
    const api::Image converted =
        given.CopyToImage(Variant(target.PixelType().Raw()), hxicfTemporary);
    const ScopeExit close([&] { converted.Raw()->Close(); });
    MergeSamples(PlaneOf(converted.CreateDataAccess(), hxdaRead), PlaneOf(target, hxdaWrite), take);
}

class Operations final : public HXU::CHxOperator<IHxOperations2> {
public:
    Operations() : CHxDispatchImpl(CLSID_HxOperations) {}

    HRESULT Fill(VARIANT value, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdFill, [&] {
            ForEachTarget(target, result, [&](const api::ImageData& view) {
                // Before the rows are asked for writing, which a refused value must not announce.
                const std::vector<double> values = FillValues(value, view.PixelType().Channels());
                FillSamples(PlaneOf(view, hxdaWrite), values);
            });
        });
    }

    HRESULT Subtract(double value, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdSubtract, [&] {
            ForEachTarget(target, result, [&](const api::ImageData& view) {
                const Plane pixels = PlaneOf(view, hxdaWrite);
                if (!SubtractedInIntegers(pixels, value))
                    TransformSamples(pixels, value, [](auto x, auto v) { return x - v; });
            });
        });
    }

    HRESULT Multiply(double factor, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdMultiply, [&] {
            Change(target, result, factor, [](auto x, auto v) { return x * v; });
        });
    }

    HRESULT Divide(double divisor, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdDivide, [&] {
            Require(divisor != 0, E_INVALIDARG, "The divisor is 0.");
            Change(target, result, divisor, [](auto x, auto v) { return x / v; });
        });
    }

    // NaN stands above every number, as in the median: so that the result of a stack of frames
    // is the same in whatever order they come, which a comparison alone would not give.
    HRESULT Maximum(VARIANT operand, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdMaximum, [&] {
            Merge(operand, target, result,
                  [](auto from, auto to) { return to < from || from != from ? from : to; });
        });
    }

    HRESULT Minimum(VARIANT operand, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdMinimum, [&] {
            Merge(operand, target, result,
                  [](auto from, auto to) { return from < to || to != to ? from : to; });
        });
    }

private:
    /// Works on a view, or on each selected frame of an image, and commits what was written.
    template <class Work>
    void ForEachTarget(const VARIANT& target, IDispatch** result, Work work) const
    {
        if (const auto view = api::ImageData::TryQuery(target)) {
            work(view);
            view.Commit();
            return view.CopyTo(result);
        }
        const ComPtr<HostImage> host = ImageFor(*this, target);
        const api::Image image = host;
        for (const int frame : host->Model().SelectedFrames()) {
            const api::ImageData view =
                image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame);
            work(view);
            view.Commit();
        }
        image.CopyTo(result);
    }

    template <class Function>
    void Change(const VARIANT& target, IDispatch** result, double operand, Function function) const
    {
        ForEachTarget(target, result, [&](const api::ImageData& view) {
            TransformSamples(PlaneOf(view, hxdaWrite), operand, function);
        });
    }

    template <class Take>
    void Merge(const VARIANT& operand, const VARIANT& target, IDispatch** result, Take take) const
    {
        ForEachTarget(target, result,
                      [&](const api::ImageData& view) { MergeOperand(operand, view, take); });
    }
};

} // namespace

const HXU::ClassEntry kOperationsClass{CLSID_HxOperations, u"HxImageLib.HxOperations",
                                       Allocate<Operations>};

} // namespace hx::host
