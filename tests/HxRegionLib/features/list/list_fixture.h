/*
 * Gives the list tests an empty list next to regions on display, and turns lists into text and
 * back. SavedText() and LoadText() go through byte arrays in memory, so most tests need no files.
 */
#pragma once

#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/HxRegionLib/features_list.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/byte_order.h"
#include "platform/text/encoding.h"
#include "tests/HxRegionLib/features/display/display_fixture.h"

namespace hx::test {

using HXU::MakeArray;
using HXU::OwnCode;
using Longs = std::vector<LONG>;
using Names = std::vector<std::string>;

inline constexpr LONG kAdded = 8175;
inline constexpr LONG kRemoved = 8176;

/// An empty list, beside regions that are on display.
class ListTest : public DisplayTest {
protected:
    api::FeaturesList NewList() const { return Create<api::FeaturesList>(u"HxFeaturesList"); }

    static Names NamesIn(const api::FeaturesList& items)
    {
        Names names;
        for (LONG index = 0; index < items.Count(); ++index)
            names.push_back(ToUtf8(items.Item(index, hxhieAsName).As<std::u16string>()));
        return names;
    }

    template <class Wrapper = api::Regions>
    Wrapper ItemAt(const Variant& key) const
    {
        // The key may be an index, a name or an object, as Item() accepts them.
        return Wrapper::Query(list.Item(key));
    }

    std::string SavedText() const
    {
        // Left empty, which makes SaveList return the bytes in it.
        Variant bytes;
        list.SaveList(&bytes);
        return std::string(AsText(bytes.Elements<BYTE>()));
    }

    LONG LoadText(std::string_view text, hxHowLoadFeaturesList mode = hxhlflReplaceList) const
    {
        return list.LoadList(MakeArray(AsBytes(text)), mode);
    }

    // Counts the children in the object manager instead of the list's entries, so an object left
    // behind by a failed call shows up.
    size_t ObjectsUnderList() const { return Enumerate(engine.ItemOf(list).Raw()).size(); }

    const api::FeaturesList list = NewList();
    // Must stay below the list, whose pointer it needs when it is constructed.
    NotificationRecorder notifications{list.Raw()};
};

} // namespace hx::test
