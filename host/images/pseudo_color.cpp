/*
 * Implements the COM object through which clients edit a colour scheme and store it in a compound
 * storage. Property calls read and write `scheme_` directly, inside Guarded, which is told the
 * member concerned. Load and Save move the scheme through one named stream, and `saved_` remembers
 * the state that IsDirty compares with. Other host code gets the scheme out of an interface
 * pointer through SchemeOf.
 */
#include "host/images/pseudo_color.h"

#include "common/values/arrays.h"
#include "host/images/image_classes.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"

namespace hx::host {
namespace {

constexpr int kLevelCount = std::tuple_size_v<Palette>;
// Part of the stored form: Save writes and Load reads under this name, so changing it cuts off
// schemes already stored.
constexpr char16_t kStreamName[] = u"HxPseudoColor";

class PseudoColor final
    : public Service<IHxPseudoColor, IPersistStorage, Implementation<PseudoColor>> {
public:
    static constexpr IID kImplementationIid = Guid("684F8B6A-E5EB-4015-AEC8-7E3675A21EE7");

    const ColorScheme& Scheme() const { return scheme_; }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] {
            Out(value) = scheme_.IsTable() ? LONG(scheme_.entries.size()) : scheme_.rampSteps;
        });
    }

    HRESULT put_Count(LONG value) override
    {
        // Sets the ramp's steps and nothing else. While the scheme is a table, get_Count goes on
        // answering the number of entries.
        return Guarded(kIdCount, [&] { scheme_.rampSteps = value; });
    }

    HRESULT get_StartColor(LONG* value) override
    {
        return Guarded(kIdStartColor, [&] { Out(value) = LONG(scheme_.startColor); });
    }

    HRESULT put_StartColor(LONG value) override
    {
        // Colours travel as LONG because the interface has no unsigned type for them. The casts
        // keep all 32 bits in both directions.
        return Guarded(kIdStartColor, [&] { scheme_.startColor = COLORREF(value); });
    }

    HRESULT get_EndColor(LONG* value) override
    {
        return Guarded(kIdEndColor, [&] { Out(value) = LONG(scheme_.endColor); });
    }

    HRESULT put_EndColor(LONG value) override
    {
        return Guarded(kIdEndColor, [&] { scheme_.endColor = COLORREF(value); });
    }

    HRESULT get_Mode(LONG* value) override
    {
        return Guarded(kIdMode, [&] { Out(value) = scheme_.mode; });
    }

    HRESULT put_Mode(LONG value) override
    {
        return Guarded(kIdMode, [&] { scheme_.mode = value; });
    }

    HRESULT GetRange(double* low, double* high) override
    {
        return Guarded(kIdGetRange, [&] {
            Out(low) = scheme_.range.low;
            Out(high) = scheme_.range.high;
        });
    }

    HRESULT SetRange(double low, double high) override
    {
        return Guarded(kIdSetRange, [&] { scheme_.range = {low, high}; });
    }

    HRESULT AddEntry(double low, double high, LONG color) override
    {
        return Guarded(kIdAddEntry, [&] { scheme_.AddEntry({{low, high}, COLORREF(color)}); });
    }

    HRESULT GetEntry(LONG index, double* low, double* high, LONG* color) override
    {
        return Guarded(kIdGetEntry, [&] {
            // Indices start at 0. std::ssize keeps the comparison signed, and the check comes
            // before any output is written.
            Require(index >= 0 && index < std::ssize(scheme_.entries), hxheIndexOutOfRange);
            const ColorScheme::Entry& entry = scheme_.entries[index];
            Out(low) = entry.values.low;
            Out(high) = entry.values.high;
            Out(color) = LONG(entry.color);
        });
    }

    HRESULT get_ColorTable(VARIANT* bytes) override
    {
        return Guarded(kIdColorTable, [&] {
            // Worked out once, as it is the same for all levels of the table.
            const ValueRange extent = scheme_.TableExtent();
            std::vector<BYTE> table;
            for (int level = 0; level < kLevelCount; ++level) {
                const std::optional<COLORREF> color = scheme_.ColorAt(level, extent);
                // A level without a colour is written as black, and the byte after its channels
                // tells it from a real black: 1 for a colour, 0 for none.
                for (const double channel : Unpack(color.value_or(0)))
                    table.push_back(BYTE(channel));
                table.push_back(color.has_value());
            }
            Out(bytes) = HXU::MakeArray(table);
        });
    }

    HRESULT put_ColorTable(VARIANT bytes) override
    {
        return Guarded(kIdColorTable, [&] {
            const HXU::ArrayArgument<BYTE> table(bytes);
            // Three bytes per level, without the extra byte that get_ColorTable adds. The check
            // precedes the clearing, so an array of the wrong size leaves the old entries in
            // place.
            Require(table.size() == kLevelCount * 3, hxheWrongDimensions);
            scheme_.entries.clear();
            const BYTE* rgb = table.data();
            // Makes one entry per level that covers just that level: entry 5 runs from 5 to 5 and
            // takes its colour from bytes 15 to 17.
            for (double level = 0; level < kLevelCount; ++level, rgb += 3)
                scheme_.AddEntry(
                    {{level, level}, Pack({double(rgb[0]), double(rgb[1]), double(rgb[2])})});
        });
    }

    HRESULT get_Active(VARIANT_BOOL* value) override
    {
        return Guarded(kIdActive, [&] { Out(value) = ToVariantBool(active_); });
    }

    HRESULT put_Active(VARIANT_BOOL value) override
    {
        // Any value but VARIANT_FALSE counts as true, so callers that pass 1 instead of
        // VARIANT_TRUE are understood.
        return Guarded(kIdActive, [&] { active_ = value != VARIANT_FALSE; });
    }

    HRESULT get_ViewerStyle(LONG* value) override
    {
        return Guarded(kIdViewerStyle, [&] { Out(value) = scheme_.viewerStyle; });
    }

    HRESULT put_ViewerStyle(LONG value) override
    {
        return Guarded(kIdViewerStyle, [&] { scheme_.viewerStyle = value; });
    }

    HRESULT get_ViewerFlag(VARIANT_BOOL* value) override
    {
        return Guarded(kIdViewerFlag, [&] { Out(value) = ToVariantBool(scheme_.viewerFlag); });
    }

    HRESULT put_ViewerFlag(VARIANT_BOOL value) override
    {
        return Guarded(kIdViewerFlag, [&] { scheme_.viewerFlag = value != VARIANT_FALSE; });
    }

    HRESULT Equals(IHxPseudoColor* other, VARIANT_BOOL* equal) override
    {
        // Null is simply not equal, and the short circuit keeps it from SchemeOf. An object of
        // another class makes SchemeOf throw, which ends in an error and not in "not equal".
        return Guarded(kIdEquals,
                       [&] { Out(equal) = ToVariantBool(other && scheme_ == SchemeOf(other)); });
    }

    // IPersistStorage. The object keeps no storage open, so it has none to set up or let go of.

    HRESULT InitNew(IStorage*) override { return S_OK; }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }
    // S_OK means changed and S_FALSE unchanged, as COM defines it. Because contents are compared,
    // a change that is taken back no longer counts as one.
    HRESULT IsDirty() override { return scheme_ == saved_ ? S_FALSE : S_OK; }

    HRESULT GetClassID(CLSID* clsid) override
    {
        return ToHResult([&] { Out(clsid) = CLSID_HxPseudoColor; });
    }

    HRESULT Load(IStorage* storage) override
    {
        return Guarded(kNoMember, [&] {
            // The old scheme is replaced only once reading and parsing have succeeded, so a failed
            // load leaves the object as it was.
            scheme_ = ColorScheme::Parse(Storage(storage).ReadStream(kStreamName));
            saved_ = scheme_;
        });
    }

    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override
    {
        return Guarded(kNoMember, [&] {
            Storage(storage).WriteStream(kStreamName, scheme_.Serialize());
            // A copy written to some other storage does not bring the object's own storage up to
            // date, so the object must then stay dirty.
            if (sameAsLoad)
                saved_ = scheme_;
        });
    }

private:
    ColorScheme scheme_;
    // The scheme as last loaded, or as last saved to the object's own storage.
    ColorScheme saved_;
    // Not part of the scheme: it is neither stored nor compared, and changing it does not make the
    // object dirty.
    bool active_ = false;
};

} // namespace

const HXU::ClassEntry kPseudoColorClass{CLSID_HxPseudoColor, u"HxImageLib.HxPseudoColor",
                                        Allocate<PseudoColor>};

ColorScheme SchemeOf(IUnknown* pseudoColor)
{
    const auto own = ImplementationOf<PseudoColor>(pseudoColor);
    Require(own, hxheWrongInterface);
    // Returned by value, so the caller's scheme does not follow later changes to the object.
    return own->Scheme();
}

} // namespace hx::host
