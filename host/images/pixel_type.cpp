/*
 * Lets automation clients read and edit a pixel format, and turns such an object back into the
 * PixelFormat that the host works with. The object holds a format and, if a client set one, a
 * range of values; sizes, type code and limits are asked of the format at each read. MakePixelType
 * wraps a format, and FormatOf and GivenRangeOf reach into the object again through
 * ImplementationOf.
 */
#include "host/images/pixel_type.h"

#include "common/values/arrays.h"
#include "host/images/arguments.h"
#include "host/images/image_classes.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"

#include <climits>
#include <optional>

namespace hx::host {
namespace {

class PixelType final : public Service<IHxPixelType, Implementation<PixelType>> {
public:
    static constexpr IID kImplementationIid = Guid("5D4A8F3F-F448-11D2-B5D5-000000000000");

    // The default argument lets the class entry make an object without arguments, while
    // MakePixelType passes a format.
    explicit PixelType(PixelFormat format = {}) : format_(std::move(format)) {}

    const PixelFormat& Format() const { return format_; }
    // Empty until a client sets an end, which tells a chosen range from the limits of the format.
    const std::optional<ValueRange>& GivenRange() const { return range_; }

    HRESULT Define(hxSampleClass sampleClass, hxColorClass colorClass, LONG bitsPerChannel,
                   LONG channels) override
    {
        return Guarded(kIdDefine, [&] {
            // The palette is carried over, as Define has no parameter for it. The range is
            // dropped: 0 to 4095, set for 12 bits, would otherwise outlive a change to 8. The
            // setters of single fields keep it.
            format_ = {sampleClass, colorClass, bitsPerChannel, channels, format_.palette};
            range_.reset();
        });
    }

    HRESULT get_SampleClass(hxSampleClass* value) override
    {
        return Guarded(kIdSampleClass, [&] { Out(value) = format_.sampleClass; });
    }

    HRESULT put_SampleClass(hxSampleClass value) override
    {
        return Guarded(kIdSampleClass, [&] { format_.sampleClass = value; });
    }

    HRESULT get_ColorClass(hxColorClass* value) override
    {
        return Guarded(kIdColorClass, [&] { Out(value) = format_.colorClass; });
    }

    HRESULT put_ColorClass(hxColorClass value) override
    {
        return Guarded(kIdColorClass, [&] { format_.colorClass = value; });
    }

    HRESULT get_Channels(LONG* value) override
    {
        return Guarded(kIdChannels, [&] { Out(value) = format_.channels; });
    }

    HRESULT put_Channels(LONG value) override
    {
        return Guarded(kIdChannels, [&] { format_.channels = value; });
    }

    HRESULT get_BitsPerChannel(LONG* value) override
    {
        return Guarded(kIdBitsPerChannel, [&] { Out(value) = format_.bitsPerChannel; });
    }

    HRESULT put_BitsPerChannel(LONG value) override
    {
        return Guarded(kIdBitsPerChannel, [&] { format_.bitsPerChannel = value; });
    }

    HRESULT get_BytesPerSample(LONG* value) override
    {
        return Guarded(kIdBytesPerSample, [&] { Out(value) = format_.BytesPerSample(); });
    }

    HRESULT get_BitsPerPixel(LONG* value) override
    {
        // Counts storage, not the bits in use: a pixel of 6 bytes gives 48, even where each
        // channel uses only 12 bits.
        return Guarded(kIdBitsPerPixel,
                       [&] { Out(value) = LONG(format_.BytesPerPixel() * CHAR_BIT); });
    }

    HRESULT get_TypeCode(hxPixelTypeCode* value) override
    {
        return Guarded(kIdTypeCode, [&] { Out(value) = format_.Code(); });
    }

    HRESULT get_Minimum(double* value) override
    {
        return Guarded(kIdMinimum, [&] { Out(value) = Range().low; });
    }

    HRESULT put_Minimum(double value) override
    {
        // Fixes the other end too, at its present value. With limits of 0 to 255, a minimum of 10
        // stores 10 to 255, and the maximum then no longer follows the format's limits.
        return Guarded(kIdMinimum, [&] { range_ = ValueRange{value, Range().high}; });
    }

    HRESULT get_Maximum(double* value) override
    {
        return Guarded(kIdMaximum, [&] { Out(value) = Range().high; });
    }

    HRESULT put_Maximum(double value) override
    {
        return Guarded(kIdMaximum, [&] { range_ = ValueRange{Range().low, value}; });
    }

    HRESULT get_Palette(VARIANT* colors) override
    {
        return Guarded(kIdPalette, [&] {
            const Palette& palette = format_.Colors();
            // The client gets a copy, so changing the array has no effect until it is given back
            // through put_Palette.
            Out(colors) = HXU::MakeArray(std::vector<LONG>(palette.begin(), palette.end()));
        });
    }

    HRESULT put_Palette(VARIANT colors) override
    {
        return Guarded(kIdPalette, [&] {
            const HXU::ArrayArgument<LONG> given(colors);
            // Copies of a format share the palette through its pointer, so a new one is made
            // rather than the present one changed under them.
            auto palette = std::make_shared<Palette>();
            // Colours beyond the palette's size are ignored; a shorter array leaves the rest as a
            // new palette has them.
            std::copy_n(given.begin(), std::min(given.size(), palette->size()), palette->begin());
            format_.palette = std::move(palette);
        });
    }

    HRESULT Equals(IHxPixelType* other, VARIANT_BOOL* equal) override
    {
        // An object of another class does not count as unequal: FormatOf throws for it.
        return Guarded(kIdEquals,
                       [&] { Out(equal) = ToVariantBool(format_.SameLayout(FormatOf(other))); });
    }

    HRESULT Resolve(VARIANT type, IHxPixelType** resolved) override
    {
        // The result is a new object; this one stays as it is, and its given range is not passed
        // on.
        return Guarded(kIdResolve,
                       [&] { MakePixelType(FormatFrom(type, format_)).CopyTo(resolved); });
    }

private:
    ValueRange Range() const { return range_.value_or(format_.Limits()); }

    PixelFormat format_;
    std::optional<ValueRange> range_;
};

} // namespace

const HXU::ClassEntry kPixelTypeClass{CLSID_HxImageType, u"HxImageLib.HxImageType",
                                      Allocate<PixelType>};

ComPtr<IHxPixelType> MakePixelType(PixelFormat format)
{
    return Make<PixelType>(std::move(format));
}

std::optional<ValueRange> GivenRangeOf(IUnknown* pixelType)
{
    // Another class's object gives an empty result rather than an error, just as a pixel type
    // without a given range does.
    const auto own = ImplementationOf<PixelType>(pixelType);
    return own ? own->GivenRange() : std::nullopt;
}

PixelFormat FormatOf(IUnknown* pixelType)
{
    const auto own = ImplementationOf<PixelType>(pixelType);
    // Unlike a range, a format is not optional for the caller, so an object of another class is
    // refused.
    Require(own, hxheWrongInterface);
    return own->Format();
}

} // namespace hx::host
