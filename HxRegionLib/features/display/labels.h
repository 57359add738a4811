#pragma once

#include "HxRegionLib/features/display/label_format.h"
#include "interfaces/HxRegionLib/displayed_objects.types.h"
#include "interfaces/host/graph_object.h"
#include "platform/graphics/font.h"

#include <optional>

namespace hx::region {

/// Labels graphic objects with a value of their own or of their feature.
class Labeller {
public:
    /// The arguments of IDisplayedObjects::SetLabelText. Whatever is wrong with them fails here.
    Labeller(std::u16string_view text, hxSetLabelTextFlags flags, LONG color, const VARIANT& font);

    void Label(const api::GraphObj& object) const;

private:
    LONG ColorFor(const api::GraphObj& object) const;
    /// Nothing when the object has no such value.
    std::optional<std::u16string> TextFor(const api::GraphObj& object) const;
    std::optional<std::u16string> TextOf(const Variant& sourceData) const;

    hxSetLabelTextFlags flags_;
    hxSetLabelTextFlags number_;
    hxGraphStyle style_;
    LONG color_;
    ComPtr<IFontDisp> font_;
    LabelFormat format_;
};

/// Colours the object's label or, if it has none and is a text, the object itself.
void SetLabelColor(const api::GraphObj& object, LONG color);

} // namespace hx::region
