#pragma once

// Finding the way up the host's tree. The given item itself is never tested, and a null item has no
// ancestors.

#include "interfaces/host/item.h"

namespace hx {

inline constexpr std::u16string_view kImageType = u"HxImage";
inline constexpr std::u16string_view kImageSetType = u"HxImageSet";
inline constexpr std::u16string_view kFeaturesType = u"HxFeatures";

/// The nearest ancestor whose object has this class name or host type name, or null.
api::ObjMgrItem FindAncestorOfType(const api::ObjMgrItem& item, std::u16string_view typeName,
                                   bool parentOnly = false);

/// The object that an item stands for; null without an item, or when it lacks the interface.
template <class Wrapper>
Wrapper TargetOf(const api::ObjMgrItem& item)
{
    return item ? Wrapper::TryQuery(item.Target()) : nullptr;
}

/// The nearest object above the item that has the interface, or null: FindAncestor<api::Lines>.
template <class Wrapper>
Wrapper FindAncestor(api::ObjMgrItem item)
{
    while (item && (item = item.Parent())) {
        if (auto object = TargetOf<Wrapper>(item))
            return object;
    }
    return nullptr;
}

} // namespace hx
