// Dyes and lenses. The host knows none beforehand: a list holds those that it was asked for.

#include "interfaces/host/optics.h"
#include "host/images/host_image.h"
#include "host/images/image_classes.h"
#include "host/objects/service.h"
#include "interfaces/host/image_classes.h"

namespace hx::host {
namespace {

// A dye whose name begins with this, such as "$$1", is found in the list like others, but Apply
// does not write its name to an image.
constexpr std::u16string_view kNamelessPrefix = u"$$";

void SetIfKnown(AttributeMap& attributes, std::u16string_view key, std::optional<double> value)
{
    // A value that was never set leaves the attribute as it stands: a dye that knows only its
    // emission does not wipe an excitation wavelength the image already has.
    if (value)
        attributes.Set(key, {}, *value);
}

// What is known of a dye under one name. The setters change only this object; an image gets the
// values when Apply is called, and later changes do not reach it until the next call.
class Dye final : public Service<IHxDye> {
public:
    explicit Dye(std::u16string_view name) : name_(name) {}

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT get_Emission(double* value) override
    {
        // Unset reads as 0, which a client cannot tell from a 0 that was set. Apply can: it writes
        // a 0 that was set and skips an unset value.
        return Guarded(kIdEmission, [&] { Out(value) = emission_.value_or(0); });
    }

    HRESULT put_Emission(double value) override
    {
        return Guarded(kIdEmission, [&] { emission_ = value; });
    }

    HRESULT get_Excitation(double* value) override
    {
        return Guarded(kIdExcitation, [&] { Out(value) = excitation_.value_or(0); });
    }

    HRESULT put_Excitation(double value) override
    {
        return Guarded(kIdExcitation, [&] { excitation_ = value; });
    }

    HRESULT get_Color(LONG* value) override
    {
        return Guarded(kIdColor, [&] { Out(value) = color_; });
    }

    HRESULT put_Color(LONG value) override
    {
        return Guarded(kIdColor, [&] { color_ = value; });
    }

    HRESULT Apply(IHxImage* image, VARIANT_BOOL tint) override
    {
        return Guarded(kIdApply, [&] {
            ImageInfo& info = HostImage::Of(image)->Model().Info();
            if (!name_.empty() && !name_.starts_with(kNamelessPrefix))
                info.attributes.Set(u"ChannelName", {}, name_);
            SetIfKnown(info.attributes, u"EmissionWavelength", emission_);
            SetIfKnown(info.attributes, u"ExcitationWavelength", excitation_);
            // The colour is applied only if the caller wants it and the dye has one. It is kept in
            // two places, the image's tint and the attribute, which have to agree.
            if (tint && color_ != hxTintNone) {
                info.tint = color_;
                info.attributes.Set(u"Tint", {}, color_);
            }
        });
    }

private:
    std::u16string name_;
    std::optional<double> emission_;
    std::optional<double> excitation_;
    LONG color_ = hxTintNone;
};

// Works as a dye does, with values that reach an image only through Apply. The lens's name is not
// among them.
class Lens final : public Service<IHxLens> {
public:
    explicit Lens(std::u16string_view name) : name_(name) {}

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT get_Magnification(double* value) override
    {
        return Guarded(kIdMagnification, [&] { Out(value) = magnification_.value_or(0); });
    }

    HRESULT put_Magnification(double value) override
    {
        return Guarded(kIdMagnification, [&] { magnification_ = value; });
    }

    HRESULT get_NumericalAperture(double* value) override
    {
        return Guarded(kIdNumericalAperture, [&] { Out(value) = numericalAperture_.value_or(0); });
    }

    HRESULT put_NumericalAperture(double value) override
    {
        return Guarded(kIdNumericalAperture, [&] { numericalAperture_ = value; });
    }

    HRESULT get_RefractiveIndex(double* value) override
    {
        return Guarded(kIdRefractiveIndex, [&] { Out(value) = refractiveIndex_.value_or(0); });
    }

    HRESULT put_RefractiveIndex(double value) override
    {
        return Guarded(kIdRefractiveIndex, [&] { refractiveIndex_ = value; });
    }

    HRESULT Apply(IHxImage* image) override
    {
        return Guarded(kIdApply, [&] {
            AttributeMap& attributes = HostImage::Of(image)->Model().Info().attributes;
            // Each value stands alone: a lens with only a magnification of 40 sets that attribute
            // and leaves the other two.
            SetIfKnown(attributes, u"Magnification", magnification_);
            SetIfKnown(attributes, u"NumericalAperture", numericalAperture_);
            SetIfKnown(attributes, u"RefractiveIndex", refractiveIndex_);
        });
    }

private:
    std::u16string name_;
    std::optional<double> magnification_;
    std::optional<double> numericalAperture_;
    std::optional<double> refractiveIndex_;
};

// One template serves dyes and lenses. Looking up and making are one step here, so an unknown name
// is no error: a mistyped one yields a new element with nothing set.
template <class ListInterface, class ElementInterface, class Element>
class NamedList final : public Service<ListInterface> {
public:
    HRESULT Find(BSTR name, ElementInterface** found) override
    {
        return this->Guarded(ListInterface::kIdFind, [&] {
            // The subscript inserts an empty pointer for a new name, filled just below through the
            // reference. If making the element throws, the empty entry stays and the next call
            // fills it. Names are compared exactly, so "Red" and "red" are two elements.
            ComPtr<Element>& element = elements_[std::u16string(View(name))];
            if (!element)
                element = Make<Element>(View(name));
            element.CopyTo(found);
        });
    }

private:
    // Keeps each element alive as long as the list, so what one client sets on it is seen by the
    // next that asks this list for the same name. Another list object has elements of its own.
    std::map<std::u16string, ComPtr<Element>> elements_;
};

} // namespace

const HXU::ClassEntry kDyeListClass{CLSID_HxDyeList, u"HxImageLib.HxDyeList",
                                    Allocate<NamedList<IHxDyeList, IHxDye, Dye>>};
const HXU::ClassEntry kLensListClass{CLSID_HxLensList, u"HxImageLib.HxLensList",
                                     Allocate<NamedList<IHxLensList, IHxLens, Lens>>};

} // namespace hx::host
