/*
 * Merges settings bit by bit. Set writes the bits in its mask and records them as given, and Apply
 * passes it the given bits of another appearance, cut down to a scope by BitsIn. Where bits
 * overlap, the later call wins, so a general appearance goes first. Defaults has every bit given
 * and can be the base.
 */
#include "host/overlays/appearance.h"

#include "interfaces/host/graph_types.types.h"

namespace hx::host {
namespace {

/// The bits of a trait that lie in the scope.
LONG BitsIn(Appearance::Scope scope, Trait trait)
{
    if (scope == Appearance::Scope::Lettering)
        return trait == Trait::TextColor || trait == Trait::AutoSize ? Appearance::kAllBits : 0;
    if (scope == Appearance::Scope::Look && trait == Trait::Style)
        return ~LONG{hxgsRotatable};
    // Relies on the order of Trait: whatever stands at or after EqualSides is left out of Look.
    if (scope == Appearance::Scope::Look && trait >= Trait::EqualSides)
        return 0;
    return Appearance::kAllBits;
}

Appearance MakeDefaults()
{
    constexpr LONG kOpaqueWhite = -1;
    constexpr LONG kFullSize = 100;

    Appearance defaults{.text = u"", .font = FontDescription{}};
    defaults.settings.fill({.given = Appearance::kAllBits});
    defaults.Set(Trait::Style, hxgsVisible | hxgsSelectionHandles | hxgsMovable | hxgsResizable |
                                   hxgsScalesWithZoom | hxgsAutoRedraw);
    defaults.Set(Trait::BorderWidth, 1);
    defaults.Set(Trait::HasBorder, true);
    defaults.Set(Trait::PointScale, kFullSize);
    defaults.Set(Trait::SetBitColor, kOpaqueWhite);
    return defaults;
}

} // namespace

const Appearance& Appearance::Defaults()
{
    static const Appearance defaults = MakeDefaults();
    return defaults;
}

void Appearance::Set(Trait trait, LONG value, LONG mask)
{
    Setting& setting = settings[std::size_t(trait)];
    // With the value 0101, the mask 0011 and a new value 0010, the result is 0110.
    setting.value = (setting.value & ~mask) | (value & mask);
    setting.given |= mask;
}

void Appearance::Apply(const Appearance& other, Scope scope)
{
    for (std::size_t i = 0; i < kTraitCount; ++i) {
        const auto trait = static_cast<Trait>(i);
        Set(trait, other.settings[i].value, other.settings[i].given & BitsIn(scope, trait));
    }
    // A label keeps its own text, while a font is taken in every scope.
    if (other.text && scope != Scope::Lettering)
        text = other.text;
    if (other.font)
        font = other.font;
}

} // namespace hx::host
