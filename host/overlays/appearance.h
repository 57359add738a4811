#pragma once

#include "platform/graphics/font.h"

#include <array>
#include <optional>

namespace hx::host {

/// The numeric settings of a graphic object. Saved overlays hold them in this order.
enum class Trait {
    Style,
    BorderColor,
    FillColor,
    BorderWidth,
    FillStyle,
    BorderStyle,
    HasBorder,
    StartEnding,
    EndEnding,
    PointShape,
    PointScale,
    ClearBitColor,
    SetBitColor,
    Marks,
    ViewFlags,
    LabelOffsetX,
    LabelOffsetY,
    LabelOptions,
    TextColor,
    AutoSize,
    // These decide what the geometry means.
    EqualSides,
    ByDiameter,
    Closed,
    Smooth,
};

inline constexpr std::size_t kTraitCount = std::size_t(Trait::Smooth) + 1;

/// The settings of a graphic object. It knows which of them were given, down to the bit, so that a
/// template can leave the others to a more general one.
struct Appearance {
    static constexpr LONG kAllBits = -1;

    struct Setting {
        LONG value = 0;
        LONG given = 0;
    };

    enum class Scope {
        All,
        /// Without what decides the form of a shape.
        Look,
        /// What a label takes from the template of texts.
        Lettering,
    };

    /// Has every setting.
    static const Appearance& Defaults();

    LONG Get(Trait trait) const { return settings[std::size_t(trait)].value; }
    void Set(Trait trait, LONG value, LONG mask = kAllBits);

    /// Takes over what `other` was given.
    void Apply(const Appearance& other, Scope scope = Scope::All);

    std::array<Setting, kTraitCount> settings;
    std::optional<std::u16string> text;
    std::optional<FontDescription> font;
};

} // namespace hx::host
