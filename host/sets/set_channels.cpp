#include "host/sets/set_records.h"

#include "host/objects/host_object.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/strings.h"

namespace hx::host {
namespace {

class Channel final : public Service<IHxImageChannel, DispatchImpl<IHxChannel>> {
public:
    Channel(std::u16string name, LONG kind) : name_(std::move(name)), kind_(kind) {}

    const std::u16string& Name() const { return name_; }

    // IHxChannel

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_Kind(LONG* value) override { return Get(kIdKind, value, kind_); }
    HRESULT put_Kind(LONG value) override { return Put(kind_, value); }
    HRESULT get_UserFlags(LONG* value) override { return Get(kIdUserFlags, value, userFlags_); }
    HRESULT put_UserFlags(LONG value) override { return Put(userFlags_, value); }

    // IHxImageChannel

    HRESULT get_EmissionWavelength(double* value) override
    {
        return Get(kIdEmissionWavelength, value, emission_);
    }

    HRESULT put_EmissionWavelength(double value) override { return Put(emission_, value); }

    HRESULT get_ExcitationWavelength(double* value) override
    {
        return Get(kIdExcitationWavelength, value, excitation_);
    }

    HRESULT put_ExcitationWavelength(double value) override { return Put(excitation_, value); }

    HRESULT get_DisplayWavelength(double* value) override
    {
        return Get(kIdDisplayWavelength, value, display_);
    }

    HRESULT put_DisplayWavelength(double value) override { return Put(display_, value); }

    HRESULT get_SpectralRange(VARIANT* value) override
    {
        return Guarded(kIdSpectralRange, [&] { Out(value) = Variant(spectralRange_); });
    }

    HRESULT put_SpectralRange(VARIANT value) override
    {
        return Guarded(kIdSpectralRange, [&] { spectralRange_ = RangeRecord(value); });
    }

    HRESULT get_Tint(LONG* value) override { return Get(kIdTint, value, tint_); }
    HRESULT put_Tint(LONG value) override { return Put(tint_, value); }
    HRESULT get_XOffset(double* value) override { return Get(kIdXOffset, value, offset_[0]); }
    HRESULT put_XOffset(double value) override { return Put(offset_[0], value); }
    HRESULT get_YOffset(double* value) override { return Get(kIdYOffset, value, offset_[1]); }
    HRESULT put_YOffset(double value) override { return Put(offset_[1], value); }
    HRESULT get_ZOffset(double* value) override { return Get(kIdZOffset, value, offset_[2]); }
    HRESULT put_ZOffset(double value) override { return Put(offset_[2], value); }
    HRESULT get_Acquire(LONG* value) override { return Get(kIdAcquire, value, acquire_); }
    HRESULT put_Acquire(LONG value) override { return Put(acquire_, value); }

    HRESULT get_AcquireFrequency(LONG* value) override
    {
        return Get(kIdAcquireFrequency, value, acquireFrequency_);
    }

    HRESULT put_AcquireFrequency(LONG value) override { return Put(acquireFrequency_, value); }

    HRESULT get_DisplayFlags(LONG* value) override
    {
        return Get(kIdDisplayFlags, value, displayFlags_);
    }

    HRESULT put_DisplayFlags(LONG value) override { return Put(displayFlags_, value); }
    HRESULT get_XBinning(double* value) override { return Get(kIdXBinning, value, binning_[0]); }
    HRESULT put_XBinning(double value) override { return Put(binning_[0], value); }
    HRESULT get_YBinning(double* value) override { return Get(kIdYBinning, value, binning_[1]); }
    HRESULT put_YBinning(double value) override { return Put(binning_[1], value); }

    HRESULT get_DisplayType(VARIANT* value) override
    {
        return Guarded(kIdDisplayType, [&] {
            Out(value) = displayOwner_ ? Variant(displayOwner_.PixelType().Get()) : Variant();
        });
    }

    // The settings belong to an image of one pixel that nobody sees, which has all an image's.
    HRESULT put_DisplayType(VARIANT value) override
    {
        return Guarded(kIdDisplayType, [&] {
            displayOwner_ = TheEngine().Images().Add(u"", 1, 1, 1, value, hxicfTemporary);
        });
    }

    HRESULT get_DisplayChannels(IHxDisplayChannels** value) override
    {
        return Guarded(kIdDisplayChannels, [&] {
            (displayOwner_ ? displayOwner_.DisplayChannels() : nullptr).CopyTo(value);
        });
    }

private:
    template <class T>
    HRESULT Get(DISPID id, T* target, T value)
    {
        return Guarded(id, [&] { Out(target) = value; });
    }

    template <class T>
    static HRESULT Put(T& target, T value)
    {
        target = value;
        return S_OK;
    }

    std::u16string name_;
    std::u16string description_;
    LONG kind_;
    LONG userFlags_ = 0;
    double emission_ = 0;
    double excitation_ = 0;
    double display_ = 0;
    Variant spectralRange_;
    LONG tint_ = hxTintNone;
    double offset_[3] = {};
    LONG acquire_ = 0;
    LONG acquireFrequency_ = 0;
    LONG displayFlags_ = 0;
    double binning_[2] = {1, 1};
    api::Image displayOwner_;
};

class Channels final : public Service<IHxImageChannels> {
public:
    HRESULT get_Item(LONG index, IHxImageChannel** channel) override
    {
        return Guarded(kIdItem, [&] { channels_.At(index).CopyTo(channel); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = channels_.Count(); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

    // Readers of set files add each name twice, and must find one channel.
    HRESULT Add(BSTR name, LONG kind, IHxImageChannel** channel) override
    {
        return Guarded(kIdAdd, [&] {
            const std::u16string_view wanted = View(name);
            const auto same = [&](const ComPtr<Channel>& known) { return known->Name() == wanted; };
            const auto found = std::ranges::find_if(channels_, same);
            if (!wanted.empty() && found != channels_.end())
                found->CopyTo(channel);
            else
                channels_.Add(Make<Channel>(std::u16string(wanted), kind)).CopyTo(channel);
        });
    }

private:
    RecordItems<Channel> channels_;
    LONG userFlags_ = 0;
};

} // namespace

ComPtr<IHxImageChannels> MakeChannels()
{
    return Make<Channels>();
}

} // namespace hx::host
