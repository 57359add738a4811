#pragma once

#include "interfaces/host/attributes.h"

namespace hx::stream {

class FitsFile;

/// The attribute that names the file that an image was read from.
inline constexpr std::u16string_view kSourcePathKey = u"SourceFullPath";

/// Empty if the image has no such text.
std::u16string SourcePathOf(const api::Attributes& attributes);

/// Adds to the current header the date, the acquisition, the instrument's settings and the cards
/// that the image has brought from a FITS file.
void WriteFitsKeywords(FitsFile& file, const api::Attributes& attributes, bool hasReals);

} // namespace hx::stream
