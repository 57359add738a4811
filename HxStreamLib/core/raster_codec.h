#pragma once

// What the codecs of the plain raster formats share.

#include "platform/base/byte_order.h"
#include "platform/base/types.h"

#include <functional>

namespace hx::stream {

/// A bound for FileLayout::availableBytes, for a format whose files may leave pixels out. A small
/// image is believed whatever the length of its file; a large one must have the bytes to show.
std::int64_t PlausibleBytes(std::int64_t fileSize, std::int64_t largestExpansion);

/// The 256 colours for indices of `bits` bits that have been scaled to 0..255. A colour that
/// `colors` lacks is black.
std::vector<COLORREF> SpreadPalette(std::span<const COLORREF> colors, int bits);

/// Whether every colour is the grey of its own index.
bool IsIdentityPalette(std::span<const COLORREF> colors);

/// Runs the opening of a file so that the caller sees the codec's own codes, such as
/// STG_E_FILENOTFOUND, in place of kInvalidSource.
void KeepErrorCodes(const std::function<void()>& open);

} // namespace hx::stream
