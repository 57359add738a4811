#pragma once

#include "common/objects/operator.h"
#include "host/objects/compact_text.h"
#include "interfaces/host/calibration.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/storage/persist.h"

#include <optional>

namespace hx::host {

/// What both kinds of calibration have: their texts, comparison and storage.
///
/// A storage holds one stream, "HxCalibration": the CLSID as text, a 32-bit version, the three
/// texts (each a 32-bit count of UTF-16 units, and those) and the numbers, all little-endian.
class Calibration
    : public Implements<HXU::CHxOperatorBase, IPersistStorage, Implementation<Calibration>> {
public:
    static constexpr IID kImplementationIid = Guid("1431D394-C8F9-4D56-AA57-9C48915436D7");

    using Implements::Implements;
    ~Calibration() override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(IStorage* storage) override;
    /// Fails, and changes nothing, when the storage was written by another host.
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    HRESULT SaveCompleted(IStorage* storage) override;
    HRESULT HandsOffStorage() override;

    /// What two equal calibrations share: a hash of all that Equals compares, kept until the
    /// calibration changes, since a list hashes it to add it and again to share it.
    std::size_t ContentHash() const;
    bool Equals(IHxCalibration* other) const;
    bool Equals(const Calibration& other) const;

    /// Marks it as a member of a host list, whose index its later changes make stale.
    void MarkListed() { listed_ = true; }
    /// How often any calibration of a host list has changed.
    static std::uint64_t ListedChanges() { return listedChanges_; }
    /// How many calibrations of host lists have gone.
    static std::uint64_t ListedDeaths() { return listedDeaths_; }

protected:
    /// A file may calibrate each of its images, so a text costs a pointer, and the texts of the
    /// standard units are shared.
    struct Texts {
        CompactText name;
        CompactText unitName;
        CompactText unitAbbrev;
    };

    virtual void WriteNumbers(ByteWriter& out) const = 0;
    /// Whether a calibration of the same class has the numbers that WriteNumbers would store, to
    /// the bit, and a hash of those bits.
    virtual bool SameNumbers(const Calibration& other) const = 0;
    virtual std::size_t NumbersHash() const = 0;
    static std::size_t HashBytes(std::span<const std::byte> bytes);
    /// Changes nothing when it throws.
    virtual void ReadNumbers(ByteReader& in) = 0;
    /// Tells the listeners that any of the numbers may have changed.
    virtual void AnnounceNumbers() = 0;
    virtual void SetUnitName(std::u16string_view name);

    /// Tells the listeners, and the lists that index the calibration, that it changed: every
    /// change of what Equals compares comes through here.
    void Announce(DISPID id);

    /// Stores a text and announces it, if it differs.
    void ChangeText(DISPID id, CompactText& property, std::u16string_view text);

    /// Stores a property and announces it, if it differs.
    template <class Value>
    void Change(DISPID id, Value& property, std::type_identity_t<Value> value)
    {
        if (property == value)
            return;
        property = std::move(value);
        Announce(id);
    }

    Texts texts_;

private:
    Bytes Encode() const;
    void Decode(ByteSpan bytes);

    LONG savedChangeCount_ = 0;
    bool listed_ = false;
    mutable std::optional<std::size_t> contentHash_;
    /// The host's objects live on one thread.
    static inline std::uint64_t listedChanges_ = 0;
    static inline std::uint64_t listedDeaths_ = 0;
};

/// The members of IHxCalibration, for an interface derived from it.
template <class Interface>
class CalibrationFace : public HXU::CHxOperator<Interface, Calibration> {
public:
    using HXU::CHxOperator<Interface, Calibration>::CHxDispatchImpl;

    HRESULT get_Name(BSTR* name) override
    {
        return GetText(ID_IHxCalibration_Name, this->texts_.name, name);
    }

    HRESULT put_Name(BSTR name) override
    {
        return PutText(ID_IHxCalibration_Name, this->texts_.name, name);
    }

    HRESULT get_UnitName(BSTR* name) override
    {
        return GetText(ID_IHxCalibration_UnitName, this->texts_.unitName, name);
    }

    HRESULT put_UnitName(BSTR name) override
    {
        return this->Guarded(ID_IHxCalibration_UnitName, [&] { this->SetUnitName(View(name)); });
    }

    HRESULT get_UnitAbbrev(BSTR* text) override
    {
        return GetText(ID_IHxCalibration_UnitAbbrev, this->texts_.unitAbbrev, text);
    }

    HRESULT put_UnitAbbrev(BSTR text) override
    {
        return PutText(ID_IHxCalibration_UnitAbbrev, this->texts_.unitAbbrev, text);
    }

    HRESULT get_ChangeCount(LONG* count) override
    {
        return this->Guarded(Interface::kIdChangeCount, [&] { Out(count) = this->ChangeCount(); });
    }

    HRESULT IsEqual(IHxCalibration* other, VARIANT_BOOL* equal) override
    {
        return this->Guarded(Interface::kIdIsEqual,
                             [&] { Out(equal) = ToVariantBool(this->Equals(other)); });
    }

private:
    HRESULT GetText(DISPID id, const CompactText& property, BSTR* text)
    {
        return this->Guarded(id, [&] { Out(text) = AllocBstr(property.View()); });
    }

    HRESULT PutText(DISPID id, CompactText& property, BSTR text)
    {
        return this->Guarded(id, [&] { this->ChangeText(id, property, View(text)); });
    }
};

extern const HXU::ClassEntry kSpatialCalibrationClass;
extern const HXU::ClassEntry kIntensityCalibrationClass;

} // namespace hx::host
