/*
 * Keeps a list of channel records and hands them out through COM interfaces. A list from
 * `MakeChannels` makes each channel from a name and a kind, stores it, and finds it again by
 * index. Within a channel the common settings are plain members, while the rarer ones share a
 * block that is made by the first put of one of them and that reads do without. The display type
 * and the display channels are not stored as values: both are asked of an image that the channel
 * holds, so there are no display channels to get until a display type has been put.
 */
#include "host/sets/set_records.h"

#include "host/images/pixel_type.h"
#include "host/objects/host_object.h"
#include "host/objects/made_on_use.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/strings.h"

namespace hx::host {
namespace {

class Channel final
    : public Flagged<Described<Service<IHxImageChannel, DispatchImpl<IHxChannel>>>> {
public:
    Channel(std::u16string_view name, LONG kind) : kind_(kind) { SetName(name); }

    // IHxChannel

    HRESULT get_Kind(LONG* value) override { return kind_.Get(*this, value); }
    HRESULT put_Kind(LONG value) override { return kind_.Put(*this, value); }

    // IHxImageChannel

    HRESULT get_EmissionWavelength(double* value) override { return emission_.Get(*this, value); }
    HRESULT put_EmissionWavelength(double value) override { return emission_.Put(*this, value); }

    HRESULT get_ExcitationWavelength(double* value) override
    {
        return excitation_.Get(*this, value);
    }

    HRESULT put_ExcitationWavelength(double value) override
    {
        return excitation_.Put(*this, value);
    }

    HRESULT get_DisplayWavelength(double* value) override
    {
        // Reads go through `Rare()`, which falls back on the shared defaults, so asking for a
        // setting that was never put makes no block.
        return Rare().display.Get(*this, value);
    }

    HRESULT put_DisplayWavelength(double value) override
    {
        // Writes go through `rare_` itself, which makes the block if there is none yet. `Rare()`
        // would not do here: it may return the defaults that other channels read too.
        return rare_->display.Put(*this, value);
    }

    HRESULT get_SpectralRange(VARIANT* value) override
    {
        return Rare().spectralRange.Get(*this, value);
    }

    HRESULT put_SpectralRange(VARIANT value) override
    {
        return rare_->spectralRange.Put(*this, value);
    }

    HRESULT get_Tint(LONG* value) override { return tint_.Get(*this, value); }
    HRESULT put_Tint(LONG value) override { return tint_.Put(*this, value); }
    HRESULT get_XOffset(double* value) override { return Rare().xOffset.Get(*this, value); }
    HRESULT put_XOffset(double value) override { return rare_->xOffset.Put(*this, value); }
    HRESULT get_YOffset(double* value) override { return Rare().yOffset.Get(*this, value); }
    HRESULT put_YOffset(double value) override { return rare_->yOffset.Put(*this, value); }
    HRESULT get_ZOffset(double* value) override { return Rare().zOffset.Get(*this, value); }
    HRESULT put_ZOffset(double value) override { return rare_->zOffset.Put(*this, value); }
    HRESULT get_Acquire(LONG* value) override { return Rare().acquire.Get(*this, value); }
    HRESULT put_Acquire(LONG value) override { return rare_->acquire.Put(*this, value); }

    HRESULT get_AcquireFrequency(LONG* value) override
    {
        return Rare().acquireFrequency.Get(*this, value);
    }

    HRESULT put_AcquireFrequency(LONG value) override
    {
        return rare_->acquireFrequency.Put(*this, value);
    }

    HRESULT get_DisplayFlags(LONG* value) override { return Rare().displayFlags.Get(*this, value); }

    HRESULT put_DisplayFlags(LONG value) override { return rare_->displayFlags.Put(*this, value); }

    HRESULT get_XBinning(double* value) override { return Rare().xBinning.Get(*this, value); }
    HRESULT put_XBinning(double value) override { return rare_->xBinning.Put(*this, value); }
    HRESULT get_YBinning(double* value) override { return Rare().yBinning.Get(*this, value); }
    HRESULT put_YBinning(double value) override { return rare_->yBinning.Put(*this, value); }

    HRESULT get_DisplayType(VARIANT* value) override
    {
        // The type is read back from the image, not from the value that was put; without an image
        // the result is an empty variant.
        return Guarded(kIdDisplayType, [&] {
            Out(value) = displayOwner_ ? Variant(displayOwner_.PixelType().Get()) : Variant();
        });
    }

    // The settings belong to an image of one pixel that nobody sees, which has all an image's.
    // Its value range is the one that the type was given, as its one pixel spans none.
    HRESULT put_DisplayType(VARIANT value) override
    {
        return Guarded(kIdDisplayType, [&] {
            const api::Image owner = TheEngine().Images().Add(u"", 1, 1, 1, value, hxicfTemporary);
            // Done before the image becomes the owner. A type given with a range of, say, 0 to
            // 4095 sets both ends; one without a range leaves the image's own as it is.
            if (const std::optional<ValueRange> range = GivenRangeOf(ObjectOf(value))) {
                owner.SetRangeMinimum(range->low);
                owner.SetRangeMaximum(range->high);
            }
            // Last, so that a failure above leaves the earlier owner and its settings in place. A
            // new type brings a new image: display settings made on the one before are not carried
            // over.
            displayOwner_ = owner;
        });
    }

    HRESULT get_DisplayChannels(IHxDisplayChannels** value) override
    {
        // Null until a display type has been put, as there is no image to ask.
        return Guarded(kIdDisplayChannels, [&] {
            (displayOwner_ ? displayOwner_.DisplayChannels() : nullptr).CopyTo(value);
        });
    }

private:
    /// What only set files tell of a channel, kept apart so that the channels of other files pay
    /// a pointer for it.
    struct RareSettings {
        Stored<double, kIdDisplayWavelength> display;
        Stored<StoredRange, kIdSpectralRange> spectralRange;
        Stored<double, kIdXOffset> xOffset;
        Stored<double, kIdYOffset> yOffset;
        Stored<double, kIdZOffset> zOffset;
        Stored<LONG, kIdAcquire> acquire;
        Stored<LONG, kIdAcquireFrequency> acquireFrequency;
        Stored<LONG, kIdDisplayFlags> displayFlags;
        // Binning starts at 1.0 in the block and in the defaults alike. After `put_Acquire` on a
        // new channel the block exists, and `get_XBinning` still gives 1.0, now from the block.
        Stored<double, kIdXBinning> xBinning = 1.0;
        Stored<double, kIdYBinning> yBinning = 1.0;
    };

    /// The settings given, or else the defaults.
    const RareSettings& Rare() const
    {
        // One object for all channels without a block, hence const. A reference to it does not
        // follow a later put, which fills the channel's own block, so callers use it at once and
        // don't keep it.
        static const RareSettings kDefaults;
        const RareSettings* given = rare_.Peek();
        return given ? *given : kDefaults;
    }

    // The id is part of the member's type, so `Get` and `Put` need only the object and the value.
    // Members worked out in a lambda pass theirs to `Guarded` instead.
    Stored<LONG, kIdKind> kind_;
    Stored<double, kIdEmissionWavelength> emission_;
    Stored<double, kIdExcitationWavelength> excitation_;
    Stored<LONG, kIdTint> tint_ = hxTintNone;
    MadeOnUse<RareSettings> rare_;
    // Empty until `put_DisplayType` succeeds; the display getters test it before they use it.
    api::Image displayOwner_;
};

class Channels final : public Flagged<Service<IHxImageChannels>> {
public:
    HRESULT get_Item(LONG index, IHxImageChannel** channel) override
    {
        return channels_.GetItem(*this, kIdItem, index, channel);
    }

    HRESULT get_Count(LONG* value) override { return channels_.GetCount(*this, kIdCount, value); }

    // Channels are positional: two of one dye are two channels.
    HRESULT Add(BSTR name, LONG kind, IHxImageChannel** channel) override
    {
        return Guarded(kIdAdd,
                       [&] { channels_.Add(Make<Channel>(View(name), kind)).CopyTo(channel); });
    }

private:
    RecordItems<Channel> channels_;
};

} // namespace

// Each call makes a new, empty list. The classes are local to this file, so callers work through
// the interfaces alone.
ComPtr<IHxImageChannels> MakeChannels()
{
    return Make<Channels>();
}

} // namespace hx::host
