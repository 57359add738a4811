/*
 * Reads and writes the values that each feature carries, such as selection, flags, frames and
 * texts. A selector names the features; most getters return one value or an array to match, and
 * some combine the whole collection into a single value. The writers hand PutInTurn a callable
 * that stores one value and tells whether it made a difference. An event follows only if something
 * changed, and it names the one feature or stands for several.
 */
#include "HxRegionLib/features/feature_values.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_edits.h"
#include "HxRegionLib/features/model/feature_queries.h"

namespace hx::region {
namespace {

using HXU::CHxSelector;

// IsWhole alone does not suffice, because GetFrameIndices also meets whole selections that stand
// for a frame and have another first index.
bool IsAll(const CHxSelector& selection)
{
    return selection.IsWhole() && selection.FirstIndex() == hxfsAll;
}

/// For hxfsAll, the flags that any feature has.
template <class FlagsOf>
Variant FlagsPerFeature(const CHxSelector& selection, FlagsOf flagsOf)
{
    if (!IsAll(selection))
        return IntegerPerFeature(selection, flagsOf);
    // Features with flags 1 and 4 together give 5, and an empty collection gives 0.
    LONG any = 0;
    for (const LONG index : selection)
        any |= flagsOf(index);
    return any;
}

/// Calls `put(index, value)`, which tells whether the feature changed. Returns the feature that
/// did, kAllFeatures for several, or none.
template <class T, class Put>
std::optional<LONG> PutInTurn(const CHxSelector& selection, const VARIANT& argument, Put put,
                              size_t required = 1)
{
    // With nothing selected, the method ends before the argument is converted, so an unsuitable
    // argument goes unnoticed.
    if (selection.ValidCount() == 0)
        return std::nullopt;
    const HXU::ArrayArgument<T> values(argument, required);
    std::optional<LONG> changed;
    // Values are reused in a cycle when there are fewer than features: two values for five
    // features are taken as 0, 1, 0, 1, 0.
    for (size_t turn = 0; const LONG index : selection) {
        // The first feature that changed is remembered by its index, and a further one turns the
        // result into kAllFeatures. `put` has to run for every feature, so the loop does not stop
        // early.
        if (put(index, values[turn++ % values.size()]))
            changed = changed ? kAllFeatures : index;
    }
    return changed;
}

void Announce(CHxFeaturesImpl& core, hxRegionLibPropertyIDs id, std::optional<LONG> changed)
{
    if (!changed)
        return;
    // Done before the event, so that listeners who read the collection find it touched already.
    core.Data().Touch();
    core.Events().NotifyPropertyChanged(id, *changed);
}

} // namespace

Variant GetSelected(const CHxFeaturesImpl& core, const VARIANT& selector)
{
    const CHxFeaturesData& data = core.Data();
    const CHxSelector selection = core.Select(selector);
    const auto isSelected = [&](LONG index) { return data.Record(index).IsSelected(); };
    if (selection.IsSingle())
        return isSelected(selection.FirstIndex());
    // The whole collection answers with one Boolean: true if it is reset or has at least one
    // selected feature.
    if (IsAll(selection))
        return data.IsReset() || std::ranges::any_of(selection, isSelected);
    // The complement marks a feature that is not selected: 3 is returned as 3 or as -4. A minus
    // sign could not do this for index 0, whose complement is -1.
    return IntegerPerFeature(selection,
                             [&](LONG index) { return isSelected(index) ? index : ~index; });
}

void PutSelected(CHxFeaturesImpl& core, const VARIANT& selector, const VARIANT& values)
{
    // The pair is a mask and its new value. Selecting clears all bits of hxfsfAnyNotSelected,
    // whereas deselecting leaves just hxfsfDeselected of them.
    const auto put = [&](LONG index, VARIANT_BOOL selected) {
        const hxFeatureStatusFlags status = selected ? hxfsfNoFlags : hxfsfDeselected;
        return core.Data().SetStatusFlags(index, {hxfsfAnyNotSelected, status});
    };
    Announce(core, ID_IHxFeatures_Selected,
             PutInTurn<VARIANT_BOOL>(core.Select(selector), values, put));
}

Variant GetStatusFlags(const CHxFeaturesImpl& core, const VARIANT& selector, LONG mask)
{
    return FlagsPerFeature(core.Select(selector),
                           [&](LONG index) { return core.Data().Record(index).status & mask; });
}

void PutStatusFlags(CHxFeaturesImpl& core, const VARIANT& selector, LONG mask,
                    const VARIANT& values)
{
    const auto put = [&](LONG index, LONG value) {
        return core.Data().SetStatusFlags(
            index, {hxFeatureStatusFlags(mask), hxFeatureStatusFlags(value)});
    };
    Announce(core, ID_IHxFeatures_FeatureStatusFlags,
             PutInTurn<LONG>(core.Select(selector), values, put));
}

Variant GetIdentifiers(const CHxFeaturesImpl& core, const VARIANT& selector)
{
    return IntegerPerFeature(core.Select(selector),
                             [&](LONG index) { return core.Data().Record(index).id; });
}

Variant IndicesOfIdentifiers(const CHxFeaturesData& data, const VARIANT& ids)
{
    Require(!IsMissing(ids), kNoSourceValues);
    const HXU::ArrayArgument<LONG> wanted(ids);
    std::vector<LONG> indices(wanted.size());
    // An id that is not found yields the complement of its position in the argument, so a miss at
    // position 2 gives -3 and the caller can tell which id it was.
    for (LONG position = 0; position < std::ssize(indices); ++position) {
        const LONG index = data.IndexFromId(wanted[position]);
        indices[position] = index != kNoFeature ? index : ~position;
    }
    // The result follows the form of the argument: a single id gives a plain number, but an array
    // of one id still gives an array.
    return wanted.IsArray() || indices.size() != 1 ? HXU::MakeArray(indices) : Variant(indices[0]);
}

Variant GetTypes(const CHxFeaturesImpl& core, const VARIANT& selector)
{
    const CHxSelector selection = core.Select(selector);
    if (IsAll(selection))
        return CollectionType(core.Data());
    return IntegerPerFeature(selection,
                             [&](LONG index) { return FeatureType(core.Data(), index); });
}

Variant GetSourceFlags(const CHxFeaturesImpl& core, const VARIANT& selector, LONG mask)
{
    return FlagsPerFeature(core.Select(selector), [&](LONG index) {
        return core.Data().Record(index).sourceFlags & mask;
    });
}

void PutSourceFlags(CHxFeaturesImpl& core, const VARIANT& selector, LONG mask,
                    const VARIANT& values)
{
    const CHxSelector selection = core.Select(selector);
    std::optional<LONG> first;
    const auto put = [&](LONG index, LONG value) {
        // Set by the first call and kept from then on, so for hxfsAll the first value goes to
        // every feature even if the argument holds more.
        first = first.value_or(value);
        LONG& flags = core.Data().Record(index).sourceFlags;
        // Bits outside the mask survive: flags 1100 with mask 0110 and value 0011 become 1010 in
        // binary.
        const LONG updated = (flags & ~mask) | ((IsAll(selection) ? *first : value) & mask);
        return std::exchange(flags, updated) != updated;
    };
    // Apart from hxfsAll, one value for each selected feature is asked for, which rules out the
    // reuse of a shorter array.
    const size_t required = IsAll(selection) ? 1 : selection.ValidCount();
    Announce(core, ID_IHxFeatures_SourceFlags, PutInTurn<LONG>(selection, values, put, required));
}

void PutSourceData(CHxFeaturesImpl& core, LONG index, const VARIANT& value)
{
    Variant& stored = core.Data().Record(index).sourceData;
    // An equal value leaves the data untouched and fires no event.
    if (SameValue(stored, value))
        return;
    stored = Variant::ValueOf(value);
    Announce(core, ID_IHxFeatures_SourceData, index);
}

Variant GetFrameIndices(const CHxFeaturesImpl& core, const VARIANT& selector)
{
    const CHxSelector selection = core.Select(selector, 0);
    // A negative first index is the complement of a frame: -1 asks for the view of frame 0, and -3
    // for that of frame 2.
    if (selection.IsWhole() && selection.FirstIndex() < 0)
        return HXU::MakeArray(core.Data().FrameView(~selection.FirstIndex()));
    return IntegerPerFeature(selection,
                             [&](LONG index) { return core.Data().Record(index).frameIndex; });
}

void PutFrameIndices(CHxFeaturesImpl& core, const VARIANT& selector, const VARIANT& values)
{
    const auto put = [&](LONG index, LONG frame) {
        return core.Data().SetFrameIndex(index, frame);
    };
    Announce(core, ID_IHxBasicFeatures_FeatureFrameIndices,
             PutInTurn<LONG>(core.Select(selector), values, put));
}

Variant GetTexts(const CHxFeaturesImpl& core, const VARIANT& selector, TextKind kind)
{
    const CHxSelector selection = core.Select(selector);
    // Shared by the whole pass, so the host is asked for each word once and not once per feature.
    FeatureTexts texts;
    if (selection.IsSingle())
        return texts.Get(core.Data(), selection.FirstIndex(), kind);
    Variant all = HXU::NewArray<Bstr>(selection.ValidCount());
    // The array was sized by ValidCount, and transform writes without a check, so iterating the
    // selection must yield exactly that many indices.
    std::ranges::transform(selection, all.Elements<Bstr>().begin(),
                           [&](LONG index) { return Bstr(texts.Get(core.Data(), index, kind)); });
    return all;
}

void PutTexts(CHxFeaturesImpl& core, const VARIANT& selector, TextKind kind, const VARIANT& values)
{
    // Missing values act as one empty text, which brings back the default for each selected
    // feature. The variant is a named local because PutInTurn reads it through a plain VARIANT.
    const Variant noText = u"";
    FeatureTexts texts;
    const auto put = [&](LONG index, const Bstr& text) {
        return texts.Set(core.Data(), index, kind, text.View());
    };
    const auto changed =
        PutInTurn<Bstr>(core.Select(selector), IsMissing(values) ? noText.Get() : values, put);
    // A text affects no measurement, so this goes past Announce: listeners get the appearance
    // event, and Touch is not called.
    if (changed) {
        core.Events().NotifyAppearanceChanged(kind == TextKind::Name
                                                  ? ID_IHxBasicFeatures_FeatureNames
                                                  : ID_IHxBasicFeatures_FeatureDescriptions,
                                              *changed);
    }
}

std::vector<int32_t> IndicesOf(const CHxSelector& selection)
{
    std::vector<int32_t> indices(selection.ValidCount());
    std::ranges::copy(selection, indices.begin());
    return indices;
}

} // namespace hx::region
