/*
 * Converts planes of pixels from one format to another, row by row. NaturalScaling() works out how
 * values are to be mapped, and ConvertPixels() picks a plain copy, a fast loop for a common pair
 * of formats, or GeneralConverter. The general way reads a row as doubles, takes each pixel
 * through grey or RGB by means of one ColorCodec for each side, and rounds only when the row is
 * written. InFormat() wraps this for callers who need a plane, and skips the work where nothing
 * would change.
 */
#include "host/images/pixels/conversion.h"

#include "host/images/pixels/color.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace hx::host {
namespace {

/// How the channels of a format are to be read. Files can give a colour class too few of them.
hxColorClass ModelOf(const PixelFormat& format)
{
    const hxColorClass named = format.colorClass;
    // A single channel can only be an index or grey, whatever class the format names.
    if (format.channels == 1)
        return named == hxpcPalette ? hxpcPalette : hxpcGray;
    if (named == hxpcComplex || named == hxpcComplexPolar)
        return format.channels == 2 ? named : hxpcMultiChannel;
    // Relies on the order of the enumeration: a class from hxpcRGB on is taken at its word once
    // there are three channels to read.
    return named >= hxpcRGB && format.channels >= 3 ? named : hxpcMultiChannel;
}

bool HasHue(hxColorClass model)
{
    return model == hxpcHSL || model == hxpcHSI;
}

/// Reads and writes single pixels of one format, given as numbers, in terms of grey or RGB.
class ColorCodec {
public:
    // An integer format has its own white, its highest value; only floats take the one passed in.
    // The codec keeps a reference to the format, which must outlive it.
    ColorCodec(const PixelFormat& format, double floatFullScale)
        : format_(format),
          model_(ModelOf(format)),
          fullScale_(format.IsFloat() ? floatFullScale : format.Limits().high)
    {
    }

    hxColorClass Model() const { return model_; }

    // Gray() and Rgb() fall back on each other in their default cases. A model must therefore have
    // a case of its own in at least one of them, or the two would call each other without end.
    double Gray(const double* pixel) const
    {
        switch (model_) {
        case hxpcGray:
        case hxpcComplexPolar:
            return pixel[0];
        case hxpcComplex:
            return std::hypot(pixel[0], pixel[1]);
        case hxpcMultiChannel:
            return std::accumulate(pixel, pixel + format_.channels, 0.0) / format_.channels;
        default:
            return Luminance(Rgb(pixel));
        }
    }

    Color Rgb(const double* pixel) const
    {
        switch (model_) {
        case hxpcRGB:
            return {pixel[0], pixel[1], pixel[2]};
        case hxpcBGR:
            return {pixel[2], pixel[1], pixel[0]};
        case hxpcHSL:
            return HslToRgb({pixel[0], pixel[1], pixel[2]}, fullScale_);
        case hxpcHSI:
            return HsiToRgb({pixel[0], pixel[1], pixel[2]}, fullScale_);
        case hxpcPalette:
            // The sample is an index, and the result is on the 0 to 255 scale of the palette's
            // entries, whatever the bit depth of the index.
            return Unpack(format_.Colors()[Saturate<BYTE>(pixel[0])]);
        case hxpcMultiChannel:
            // ModelOf() turns a single channel into grey or palette, so a second sample can be
            // read here, but a third may be absent.
            return {pixel[0], pixel[1], format_.channels > 2 ? pixel[2] : 0};
        default:
            const double gray = Gray(pixel);
            return {gray, gray, gray};
        }
    }

    void Store(const Color& rgb, double* pixel) const
    {
        // At most three samples are written, so a fourth keeps what the buffer held. A target with
        // fewer channels takes the first ones.
        std::copy_n(Encode(rgb).begin(), std::min(format_.channels, 3), pixel);
    }

private:
    Color Encode(const Color& rgb) const
    {
        switch (model_) {
        case hxpcRGB:
        case hxpcMultiChannel:
            return rgb;
        case hxpcBGR:
            return {rgb[2], rgb[1], rgb[0]};
        case hxpcHSL:
            return RgbToHsl(rgb, fullScale_);
        case hxpcHSI:
            return RgbToHsi(rgb, fullScale_);
        case hxpcPalette:
            // Without a palette there is no entry to look for, and the luminance itself becomes
            // the sample.
            return {format_.palette ? NearestEntry(rgb) : Luminance(rgb)};
        default:
            // The other two elements are 0, so a grey value stored as a complex number gets the
            // imaginary part 0.
            return {Luminance(rgb)};
        }
    }

    double NearestEntry(const Color& rgb) const
    {
        // The squared distance in RGB: from (250, 5, 0) to pure red it is 25 + 25 + 0 = 50. The
        // colour must be on the entries' scale of 0 to 255.
        const auto distance = [&](COLORREF entry) {
            const Color color = Unpack(entry);
            return std::inner_product(color.begin(), color.end(), rgb.begin(), 0.0, std::plus(),
                                      [](double a, double b) { return (a - b) * (a - b); });
        };
        const Palette& palette = *format_.palette;
        // Of equally near entries the first wins.
        return double(std::ranges::min_element(palette, {}, distance) - palette.begin());
    }

    const PixelFormat& format_;
    hxColorClass model_;
    double fullScale_;
};

void WriteSamples(std::span<const double> samples, const Plane& plane, int y)
{
    WithSampleType(plane.format, [&]<class Sample>(Sample) {
        // The limit is applied before the cast, because casting a double that the integer type
        // cannot hold is undefined. For 8 bits, 99.5 becomes 100, 254.7 and 300 become 255, and -3
        // becomes 0.
        const double highest = plane.format.Limits().high;
        std::ranges::transform(samples, plane.Row<Sample>(y), [highest](double value) {
            if constexpr (std::is_floating_point_v<Sample>)
                return static_cast<Sample>(value);
            else // A NaN fails the comparison and becomes 0.
                return static_cast<Sample>(value > 0 ? std::min(value + 0.5, highest) : 0);
        });
    });
}

/// Converts a pixel at a time by way of numbers, which serves every pair of formats.
class GeneralConverter {
public:
    GeneralConverter(const PixelFormat& source, const PixelFormat& target,
                     const ValueScaling& scaling)
        : map_(scaling.map),
          from_(source, scaling.fullScale),
          to_(target, map_(scaling.fullScale)),
          sourceStep_(source.channels),
          targetStep_(target.channels)
    {
    }

    void Convert(const Plane& source, const Plane& target) const
    {
        std::vector<double> in(source.SamplesPerRow());
        std::vector<double> out(target.SamplesPerRow());
        for (int y = 0; y < source.height; ++y) {
            ReadSamples(source, y, in);
            // WriteSamples() writes whole rows. Reading the target first lets channels beyond the
            // third, which Store() does not touch, come back unchanged.
            if (targetStep_ > 3)
                ReadSamples(target, y, out);
            ConvertRow(in, out);
            WriteSamples(out, target, y);
        }
    }

private:
    void ConvertRow(std::span<const double> in, std::span<double> out) const
    {
        const hxColorClass model = from_.Model();
        // Where both sides lay out their samples alike, each can be mapped by itself, without a
        // detour through RGB. Hues are excluded because the map would turn them, and palette
        // indices because they are not quantities.
        const bool samplesCorrespond = model == to_.Model() && sourceStep_ == targetStep_;
        if (samplesCorrespond && !HasHue(model) && model != hxpcPalette) {
            std::ranges::transform(in, out.begin(), map_);
            return;
        }
        for (std::size_t x = 0; x < in.size() / sourceStep_; ++x)
            ConvertPixel(&in[x * sourceStep_], &out[x * targetStep_]);
    }

    void ConvertPixel(const double* in, double* out) const
    {
        // Grey comes first, so that a complex source gives its magnitude and other channels their
        // mean; going through RGB would lose that.
        if (to_.Model() == hxpcGray) {
            out[0] = map_(from_.Gray(in));
        } else if (from_.Model() == hxpcComplex && to_.Model() == hxpcComplexPolar) {
            // Only the magnitude is mapped; the angle, in radians, is not a brightness. The pair
            // (3, 4) gives magnitude 5 and an angle of about 0.927.
            out[0] = map_(std::hypot(in[0], in[1]));
            out[1] = std::atan2(in[1], in[0]);
        } else if (from_.Model() == hxpcComplexPolar && to_.Model() == hxpcComplex) {
            out[0] = map_(in[0]) * std::cos(in[1]);
            out[1] = map_(in[0]) * std::sin(in[1]);
        } else {
            // The map acts on red, green and blue, after a hue in the source has been resolved and
            // before one for the target is worked out.
            const auto [red, green, blue] = from_.Rgb(in);
            to_.Store({map_(red), map_(green), map_(blue)}, out);
        }
    }

    // Must stay declared before to_, whose initializer calls it: members are initialized in the
    // order of their declaration.
    LinearMap map_;
    ColorCodec from_;
    ColorCodec to_;
    std::size_t sourceStep_;
    std::size_t targetStep_;
};

/// Every monochrome threshold of a colour image comes this way, so it has a loop of its own.
template <class Sample>
void ConvertRgbToGray(const Plane& source, const Plane& target)
{
    // Pixels may have more than three channels; the step passes over the rest.
    const std::size_t step = source.format.channels;
    for (int y = 0; y < source.height; ++y) {
        const Sample* rgb = source.Row<Sample>(y);
        for (Sample& gray : std::span(target.Row<Sample>(y), target.width)) {
            // Cannot overflow: 16-bit white gives 65535 * 1000, far below the limit of 32 bits.
            const unsigned sum = kRedWeight * rgb[0] + kGreenWeight * rgb[1] + kBlueWeight * rgb[2];
            // Half the divisor is added to round to the nearest: (200, 100, 50) gives 124200, then
            // 124700 / 1000 = 124. Equal channels give back exactly their value.
            gray = static_cast<Sample>((sum + kWeightSum / 2) / kWeightSum);
            rgb += step;
        }
    }
}

/// A row of grey samples as floats. Every sample type, integers of up to 32 bits and floats, is
/// held exactly by a double, so rounding a sample straight to the float gives what rounding its
/// double would; the vector units do that at once, as wide as the processor has them.
template <class Sample, class Float>
[[gnu::target_clones("avx2", "default")]] void RowToFloats(const Sample* in, Float* out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<Float>(in[x]);
}

/// Grey samples keep their values as grey floats: each is converted on its own, as the general
/// way through numbers would give it, without that way's rows of numbers.
void ConvertGrayToFloat(const Plane& source, const Plane& target)
{
    WithSampleType(source.format, [&]<class Sample>(Sample) {
        // The target's type is chosen at run time too; ConvertPixels() comes here only for a float
        // format.
        WithSampleType(target.format, [&]<class Float>(Float) {
            for (int y = 0; y < source.height; ++y)
                RowToFloats(source.Row<Sample>(y), target.Row<Float>(y), source.width);
        });
    });
}

} // namespace

ValueScaling NaturalScaling(const PixelFormat& source, const PixelFormat& target,
                            const std::function<ValueRange()>& valueRange)
{
    ValueScaling scaling;
    // Equal layouts need no scaling, and returning here also spares the call for the value range.
    if (source.SameLayout(target))
        return scaling;
    const bool isPalette = ModelOf(source) == hxpcPalette;
    // What a palette image shows are the colours of its entries, so their range counts and not
    // that of the indices.
    const ValueRange limits = isPalette ? ValueRange{0, kWhiteLevel} : source.Limits();
    if (HasHue(ModelOf(source)) || HasHue(ModelOf(target))) {
        const double white = source.IsFloat() ? valueRange().high : limits.high;
        // The codecs divide by the full scale, so an image without positive values gets 1.
        scaling.fullScale = white > 0 ? white : 1;
    }
    // From 8 to 16 bits nothing is scaled: 200 stays 200. From 16 to 8 bits an image whose values
    // run from 1000 to 5000 has that range spread over 0 to 255.
    if (!target.IsFloat() && !target.Limits().Contains(limits))
        scaling.map = LinearMap::Between(isPalette ? limits : valueRange(), target.Limits());
    return scaling;
}

bool SamePixels(const PixelFormat& a, const PixelFormat& b)
{
    // Equal indices mean equal pixels only if the palettes hold the same colours.
    return a.SameLayout(b) && (a.colorClass != hxpcPalette || a.Colors() == b.Colors());
}

void ConvertPixels(const Plane& source, const Plane& target, const ValueScaling& scaling)
{
    const PixelFormat& from = source.format;
    // The fast ways below do not look at the scaling, so they are open only to an identity map.
    const bool keepsValues = scaling.map.IsIdentity();
    const bool isRgbToGray =
        keepsValues && ModelOf(from) == hxpcRGB && target.format.SameLayout(from.SingleChannel());
    const bool isGrayToFloat = keepsValues && ModelOf(from) == hxpcGray &&
                               ModelOf(target.format) == hxpcGray && target.format.IsFloat();

    if (keepsValues && SamePixels(from, target.format))
        CopyPixels(source, target);
    else if (isRgbToGray && from.BytesPerSample() == sizeof(std::uint8_t))
        ConvertRgbToGray<std::uint8_t>(source, target);
    else if (isRgbToGray && from.BytesPerSample() == sizeof(std::uint16_t))
        ConvertRgbToGray<std::uint16_t>(source, target);
    else if (isGrayToFloat)
        ConvertGrayToFloat(source, target);
    else
        GeneralConverter(from, target.format, scaling).Convert(source, target);
}

Plane InFormat(const Plane& source, const PixelFormat& format, const ValueScaling& scaling)
{
    // The result then shares the source's memory, and writing to it changes the source. A caller
    // that must know can compare the memory of the two.
    if (scaling.map.IsIdentity() && SamePixels(source.format, format))
        return source;
    // Converting writes every sample, so the memory need not be cleared first.
    Plane converted = Plane::AllocateToOverwrite(source.width, source.height, format);
    ConvertPixels(source, converted, scaling);
    return converted;
}

void ReadSamples(const Plane& plane, int y, std::span<double> samples)
{
    WithSampleType(plane.format, [&]<class Sample>(Sample) {
        // The span's size decides how many samples are read, so it must not exceed the row.
        std::copy_n(plane.Row<Sample>(y), samples.size(), samples.begin());
    });
}

} // namespace hx::host
