#pragma once

#include "host/overlays/shape.h"

namespace hx::host {

struct OverlaySettings {
    LONG layer = 0;
    LONG options = 0;
    bool snapToPixelCenters = false;
};

/// What is saved and copied of an overlay.
struct OverlayContent {
    OverlaySettings settings;
    /// Templates, then objects with rising identifiers.
    std::vector<GraphShape> shapes;
};

/// The stored form, little-endian: the text "HxOverlay", a 32-bit version, the settings, a 32-bit
/// count, and the fields of each shape. Texts and arrays follow a 32-bit count of their elements.
Bytes EncodeOverlay(const OverlayContent& content);

/// Nothing for bytes that another host wrote. Damaged bytes are STG_E_DOCFILECORRUPT.
std::optional<OverlayContent> DecodeOverlay(ByteSpan bytes);

} // namespace hx::host
