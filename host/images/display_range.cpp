/*
 * Exposes how an image's channels are turned into display levels, for one channel or for all
 * together. The objects hold a reference to the image and no settings of their own, so several of
 * them for one channel see the same state in the image's model. Setters write to the entries that
 * Displays yields, while getters read through Shown, or through Curve where the ends in effect are
 * wanted.
 */
#include "host/images/display_range.h"

#include "common/values/arrays.h"
#include "host/images/pixels/color.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"

namespace hx::host {
namespace {

constexpr ValueRange kLevels = {0, kWhiteLevel};

/// The level shown for each of 256 equal steps of `values`.
template <class Level>
Variant Tabulate(const ToneCurve& curve, const ValueRange& values)
{
    // Runs from steps to values: for values from 0 to 4080, step 10 stands for 160.
    const LinearMap valueOfStep = LinearMap::Between(kLevels, values);
    std::vector<Level> levels;
    // Both ends are included, which makes 256 elements. Whole numbers of this size are exact in a
    // double, so the last step is not missed.
    for (double step = kLevels.low; step <= kLevels.high; ++step)
        levels.push_back(curve.Level(valueOfStep(step)));
    return HXU::MakeArray(levels);
}

class DisplayRange final : public Service<IHxDisplayRange> {
public:
    DisplayRange(HostImage& image, int channel) : image_(&image), channel_(channel) {}

    HRESULT get_Black(double* value) override
    {
        // Read from the curve, since the end in the settings is optional and may not have been
        // set.
        return Guarded(kIdBlack, [&] { Out(value) = Curve().ends.low; });
    }

    HRESULT put_Black(double value) override
    {
        return Guarded(kIdBlack, [&] { SetEnd(&RangeSetting::low, value); });
    }

    HRESULT get_White(double* value) override
    {
        return Guarded(kIdWhite, [&] { Out(value) = Curve().ends.high; });
    }

    HRESULT put_White(double value) override
    {
        return Guarded(kIdWhite, [&] { SetEnd(&RangeSetting::high, value); });
    }

    HRESULT get_Brightness(double* value) override
    {
        return Guarded(kIdBrightness, [&] { Out(value) = Shown().response.brightness; });
    }

    HRESULT put_Brightness(double value) override
    {
        return Guarded(kIdBrightness, [&] {
            for (ChannelDisplay& display : Displays())
                display.response.brightness = value;
        });
    }

    HRESULT get_Contrast(double* value) override
    {
        return Guarded(kIdContrast, [&] { Out(value) = Shown().response.contrast; });
    }

    HRESULT put_Contrast(double value) override
    {
        return Guarded(kIdContrast, [&] {
            for (ChannelDisplay& display : Displays())
                display.response.contrast = value;
        });
    }

    HRESULT get_Gamma(double* value) override
    {
        return Guarded(kIdGamma, [&] { Out(value) = Shown().response.gamma; });
    }

    HRESULT put_Gamma(double value) override
    {
        return Guarded(kIdGamma, [&] {
            // Zero, negative numbers and NaN all fail this test, and they do so before any channel
            // is changed.
            Require(value > 0, E_INVALIDARG, "A gamma is above 0.");
            for (ChannelDisplay& display : Displays())
                display.response.gamma = value;
        });
    }

    HRESULT get_IsSigned(VARIANT_BOOL* value) override
    {
        return Guarded(kIdIsSigned, [&] { Out(value) = ToVariantBool(Shown().isSigned); });
    }

    HRESULT put_IsSigned(VARIANT_BOOL value) override
    {
        return Guarded(kIdIsSigned, [&] {
            for (ChannelDisplay& display : Displays())
                display.isSigned = value != VARIANT_FALSE;
        });
    }

    HRESULT get_BestFit(LONG* value) override
    {
        return Guarded(kIdBestFit, [&] { Out(value) = Shown().bestFit; });
    }

    HRESULT put_BestFit(LONG value) override
    {
        return Guarded(kIdBestFit, [&] {
            for (ChannelDisplay& display : Displays()) {
                display.bestFit = value;
                // Tells a fit asked for through the object for all channels from one asked for on
                // a single channel.
                display.fitsAllChannels = channel_ < 0;
            }
        });
    }

    HRESULT Refresh() override
    {
        // The curve is dropped here; the call matters only for what CurveOf does in the model.
        return Guarded(kIdRefresh, [&] { Curve(); });
    }

    HRESULT get_ResponseCurve(VARIANT* value) override
    {
        return Guarded(kIdResponseCurve, [&] {
            // With the levels themselves as ends and as input, the table shows brightness,
            // contrast and gamma alone, independent of the image's values.
            Out(value) = Tabulate<SHORT>({kLevels, Shown().response}, kLevels);
        });
    }

    HRESULT get_LookupTable(VARIANT* value) override
    {
        // Unlike the response curve, this spreads its 256 steps over the model's range and applies
        // the curve in effect, ends included.
        return Guarded(kIdLookupTable,
                       [&] { Out(value) = Tabulate<BYTE>(Curve(), image_->Model().Range()); });
    }

private:
    // For the setters; getters use Shown instead, so that merely reading stores no settings.
    std::span<ChannelDisplay> Displays() { return image_->Model().Displays(channel_); }
    /// What is read of the settings, which keeps nothing for an image shown as it comes.
    const ChannelDisplay& Shown() const { return image_->Model().DisplayOf(channel_); }
    ToneCurve Curve() { return image_->Model().CurveOf(channel_); }

    // The member pointer picks the end to set, so black and white share this code and the other
    // end stays untouched.
    void SetEnd(std::optional<double> RangeSetting::*end, double value)
    {
        // Done before the new end is written, so that nothing it does to the ends can overwrite
        // that value.
        image_->Model().EndBestFit(channel_);
        for (ChannelDisplay& display : Displays())
            display.ends.*end = value;
    }

    ComPtr<HostImage> image_;
    // Below 0 when the object stands for all channels.
    int channel_;
};

class DisplayChannels final : public Service<IHxDisplayChannels, IHxDisplayTint> {
public:
    explicit DisplayChannels(HostImage& image) : image_(&image) {}

    HRESULT get_Item(LONG channel, IHxDisplayRange** range) override
    {
        return Guarded(kIdItem, [&] {
            // With 3 channels, 0 to 2 are accepted. Negative numbers are refused too, so the
            // object for all channels cannot be had from here.
            Require(channel >= 0 && channel < Model().Format().channels, hxheIndexOutOfRange);
            MakeDisplayRange(*image_, channel).CopyTo(range);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = Model().Format().channels; });
    }

    HRESULT Refresh() override
    {
        return Guarded(kIdRefresh, [&] { Model().CurveOf(hxiiAllChannels); });
    }

    HRESULT get_Tint(LONG* value) override
    {
        return Guarded(kNoMember, [&] { Out(value) = Model().Info().tint; });
    }

    HRESULT put_Tint(LONG value) override
    {
        // The tint belongs to the image as a whole, not to a channel, and is stored as given.
        return Guarded(kNoMember, [&] { Model().Info().tint = value; });
    }

private:
    ImageModel& Model() { return image_->Model(); }

    ComPtr<HostImage> image_;
};

} // namespace

ComPtr<IHxDisplayRange> MakeDisplayRange(HostImage& image, int channel)
{
    return Make<DisplayRange>(image, channel);
}

ComPtr<IHxDisplayChannels> MakeDisplayChannels(HostImage& image)
{
    return Make<DisplayChannels>(image);
}

} // namespace hx::host
