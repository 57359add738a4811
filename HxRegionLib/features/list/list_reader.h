#pragma once

#include "HxRegionLib/features/list/geometry_records.h"
#include "HxRegionLib/features/list/list_items.h"

namespace hx::region {

/// Reads the text of a list, of any version or without a header, item by item.
class ListReader {
public:
    /// Reads the header. The objects of the items are made under `parent`, which may be null. The
    /// text must outlive the reader.
    ListReader(std::string_view text, api::ObjMgrItem parent);

    /// The header may claim any number of items; this is whether it claims none.
    bool ClaimsToBeEmpty() const { return claimsToBeEmpty_; }
    /// The list's own command flags and data, if the version has them.
    std::optional<ByteSpan> CommandState() const { return commandState_; }

    /// The next item, with an object of its own and a name that is yet to be cleaned.
    std::optional<ItemSource> Next();

private:
    /// What the second line of an item says.
    struct ItemType {
        hxFeaturesType type;
        hxOptionFlags options;
        int32_t count;
    };

    bool HasProperties() const { return version_ >= ListVersion::Properties; }
    api::Unknown NewObject(hxFeaturesType family) const;
    ItemSource ReadHeaderlessItem();
    ItemSource ReadItem();
    ItemType ReadItemType();
    api::Unknown OverlayItem(ByteSpan bytes);
    api::Unknown ReadFeatures(const ItemType& item, ByteSpan overlayBytes);

    ListTextReader in_;
    api::ObjMgrItem parent_;
    /// None without a header.
    std::optional<ListVersion> version_;
    std::optional<ByteSpan> commandState_;
    bool claimsToBeEmpty_ = false;
    bool hasReadOverlay_ = false;
};

} // namespace hx::region
