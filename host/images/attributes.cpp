#include "host/images/attributes.h"

#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

namespace hx::host {
namespace {

/// How many values an image or a list that is given any has room for at first.
constexpr std::size_t kFirstRoom = 4;

/// The values of an image or a list, in a map that its owner keeps.
class MapValues {
public:
    MapValues(IUnknown* owner, AttributeMap& map) : owner_(owner), map_(map) {}

    bool KeepForReuse(IHxAttributes*) noexcept { return false; }

    const Variant* Find(std::u16string_view key, std::u16string_view group) const
    {
        return map_.Find(key, group);
    }

    void Set(std::u16string_view key, std::u16string_view group, Variant value)
    {
        // An image or a list that is given values is given a few, one after the other: room for
        // them at once spares moving the first ones as the list grows.
        if (map_.Entries().empty())
            map_.Reserve(kFirstRoom);
        map_.Set(key, group, std::move(value));
    }

    std::size_t Count() const { return map_.Entries().size(); }
    std::u16string_view KeyAt(std::size_t index) const
    {
        return map_.Entries()[index].qualifiedKey.View();
    }

private:
    ComPtr<IUnknown> owner_;
    AttributeMap& map_;
};

/// The values of a frame, looked up at each call: the image keeps nothing for a frame until it is
/// given something.
class FrameValues {
public:
    FrameValues(HostImage& image, int frame) : image_(&image), frame_(frame) {}

    /// The image keeps one object for the next frame; it lets go of the image meanwhile, so as not
    /// to keep it, and is destroyed with it.
    bool KeepForReuse(IHxAttributes* object) noexcept
    {
        if (!image_)
            return false;
        const ComPtr<HostImage> image = std::move(image_);
        IHxAttributes* none = nullptr;
        return image->Spares().attributes.compare_exchange_strong(none, object);
    }

    std::optional<Variant> Find(std::u16string_view key, std::u16string_view group) const
    {
        return Known().Find(key, group);
    }

    void Set(std::u16string_view key, std::u16string_view group, Variant value)
    {
        image_->Model().FrameDetails().attributes.At(frame_).Set(key, group, std::move(value));
    }

    std::size_t Count() const { return Known().Count(); }

    std::u16string_view KeyAt(std::size_t index) const { return Known().KeyAt(index); }

private:
    const FrameAttributes& Known() const
    {
        return KnownOr(image_->Model().KnownFrameDetails(), &FrameInfos::attributes, frame_);
    }

    ComPtr<HostImage> image_;
    int frame_;
};

template <class Values>
class Attributes final : public Service<IHxAttributes> {
public:
    explicit Attributes(Values values) : values_(std::move(values)) {}

    /// Makes a kept object the values of another.
    void Aim(Values values) { values_ = std::move(values); }

    HRESULT get_Value(BSTR key, BSTR group, VARIANT* value) override
    {
        return Guarded(kIdValue, [&] {
            const auto found = values_.Find(View(key), View(group));
            Out(value) = found ? Variant(*found) : Variant();
        });
    }

    HRESULT put_Value(BSTR key, BSTR group, VARIANT value) override
    {
        return Guarded(kIdValue,
                       [&] { values_.Set(View(key), View(group), Variant::ValueOf(value)); });
    }

    HRESULT HasValue(BSTR key, BSTR group, VARIANT_BOOL* present) override
    {
        return Guarded(kIdHasValue, [&] {
            Out(present) = ToVariantBool(bool(values_.Find(View(key), View(group))));
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(values_.Count()); });
    }

    HRESULT get_Key(LONG index, BSTR* key) override
    {
        return Guarded(kIdKey, [&] {
            Require(index >= 0 && std::size_t(index) < values_.Count(), hxheIndexOutOfRange);
            Out(key) = AllocBstr(values_.KeyAt(std::size_t(index)));
        });
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        return Guarded(kIdNewEnum, [&] {
            std::vector<Variant> keys;
            for (std::size_t index = 0; index < values_.Count(); ++index)
                keys.emplace_back(values_.KeyAt(index));
            MakeEnumerator(std::move(keys)).CopyTo(enumerator);
        });
    }

private:
    bool KeepForReuse() noexcept override { return values_.KeepForReuse(this); }

    Values values_;
};

} // namespace

ComPtr<IHxAttributes> MakeAttributes(IUnknown* owner, AttributeMap& map)
{
    return Make<Attributes<MapValues>>(MapValues(owner, map));
}

ComPtr<IHxAttributes> MakeFrameAttributes(HostImage& image, int frame)
{
    if (IHxAttributes* const spare = image.Spares().attributes.exchange(nullptr)) {
        static_cast<Attributes<FrameValues>*>(spare)->Aim(FrameValues(image, frame));
        return ComPtr<IHxAttributes>::Attach(spare);
    }
    return Make<Attributes<FrameValues>>(FrameValues(image, frame));
}

} // namespace hx::host
