/*
 * Holds the descriptive state of a features object, namely its name, description, axis names, size
 * ratio and frame filter, behind COM properties that read and change it. Assign gives the setters
 * one way to store a value and announce it, and leaves an equal value alone. The command flags
 * come in through private inheritance, so clients reach them only through the interface methods,
 * while HasDefaultNames reads them from inside.
 */
#pragma once

#include "HxRegionLib/features/features_impl.h"
#include "common/commands/command_flags.h"
#include "interfaces/HxRegionLib/basic_features.h"

#include <array>

namespace hx::region {

/// Adds IHxBasicFeatures to the core: names, frames, the size ratio and the command channel.
class CHxBasicFeaturesImpl : public Implements<CHxFeaturesImpl, IHxBasicFeatures>,
                             private HXU::CHxCommandFlagsData {
public:
    using Implements::Implements;

    /// Takes over the names and the command data, which a copy of the features leaves behind.
    void CopyBasicsFrom(const CHxBasicFeaturesImpl& source);

    HRESULT get_BasicType(hxBasicFeaturesType* type) override;
    // By the COM rule the pointer handed out carries a reference that the caller has to release;
    // the same goes for get_Measures.
    HRESULT get_Owner(IUnknown** owner) override;
    // By the COM rule the caller receives a BSTR of its own to free, so it must not share storage
    // with name_.
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Attributes(hxBasicFeaturesAttributes* attributes) override;
    HRESULT get_CoordinateSpaceDimensionality(LONG* dimensions) override;
    HRESULT get_CoordinateDimensionNames(VARIANT* names) override;
    // A VARIANT passed by value still belongs to the caller, so a setter has to copy what it keeps
    // and must not clear the argument.
    HRESULT put_CoordinateDimensionNames(VARIANT names) override;
    HRESULT get_FeaturesDimensionality(LONG* dimensions) override;
    HRESULT get_FeatureCount(LONG frame, LONG* count) override;
    HRESULT get_BasicFeatureStatusFlags(VARIANT selector, hxBasicFeatureStatusFlags mask,
                                        VARIANT* values) override;
    HRESULT put_BasicFeatureStatusFlags(VARIANT selector, hxBasicFeatureStatusFlags mask,
                                        VARIANT values) override;
    HRESULT get_FeatureFrameIndices(VARIANT selector, VARIANT* frames) override;
    HRESULT put_FeatureFrameIndices(VARIANT selector, VARIANT frames) override;
    HRESULT FeatureIndexForGivenFrame(LONG frame, LONG position, LONG* index) override;
    HRESULT get_FrameIndexFilter(LONG* frame) override;
    HRESULT put_FrameIndexFilter(LONG frame) override;
    HRESULT get_FeatureNames(VARIANT selector, VARIANT* names) override;
    HRESULT put_FeatureNames(VARIANT selector, VARIANT names) override;
    HRESULT get_FeatureDescriptions(VARIANT selector, VARIANT* texts) override;
    HRESULT put_FeatureDescriptions(VARIANT selector, VARIANT texts) override;
    HRESULT get_Measures(IHxMeasures** measures) override;
    HRESULT get_SizeRatio(VARIANT* ratio) override;
    HRESULT put_SizeRatio(VARIANT ratio) override;
    HRESULT get_NotifyContext(hxFeaturesChangeMadeEnum* flags) override;
    HRESULT get_CommandFlags(hxBasicFeaturesCommandFlags mask,
                             hxBasicFeaturesCommandFlags* flags) override;
    HRESULT put_CommandFlags(hxBasicFeaturesCommandFlags mask,
                             hxBasicFeaturesCommandFlags value) override;
    HRESULT get_CommandData(VARIANT* data) override;
    HRESULT put_CommandData(VARIANT data) override;
    HRESULT DoCommand(hxBasicFeaturesCommandFlags command, VARIANT data, VARIANT* result) override;

private:
    // Sizes axisNames_, so a change here alters how many axis names each object holds.
    static constexpr int kAxisCount = 2;
    static constexpr CHxPointD kFullSize{1, 1};

    void OnCommand(ULONG command) override;

    // The flag is a negative one: with no command flags set the default names are on, and setting
    // hxbfcfNoDefaultNames turns them off.
    bool HasDefaultNames() const { return !HasAny(CommandFlags(), hxbfcfNoDefaultNames); }
    void SetSizeRatio(CHxPointD ratio);
    bool AutoSetSizeRatio(double targetSize, LONG viewFlags);

    /// Stores the value of a property and announces it, if it differs.
    template <class T>
    void Assign(T& property, T value, hxRegionLibPropertyIDs id);

    std::u16string name_;
    std::u16string description_;
    std::array<std::u16string, kAxisCount> axisNames_;
    // Starts at {1, 1}, the full size along both axes, until a ratio is stored.
    CHxPointD sizeRatio_ = kFullSize;
    LONG frameFilter_ = kEveryFrame;
};

} // namespace hx::region
