#pragma once

// Reading the format directory: the table of file formats in the registry and its overlay files.
// A format key is the extension of a format's files, in any case.

#include "common/virtual_registry/virtual_registry.h"
#include "interfaces/HxStreamLib/stream_types.types.h"

#include <span>

namespace hx::stream {

using TextList = std::vector<std::u16string>;

constexpr bool IsReadMode(hxfmFileMode mode)
{
    return mode == hxSTREAM_READ || mode == hxSTREAM_READ_WRITE || mode == hxSTREAM_READ_PROPERTIES;
}

/// Loads the overlay files beside the library, unless that has found some before.
void LoadOverlayFiles();

/// The programmatic identifier for a format key.
std::u16string FormatIdentifier(std::u16string_view formatKey);

/// The key of that identifier, and the keys below its current version.
HXU::VirtualKey OpenIdentifierKey(std::u16string_view formatKey);
HXU::VirtualKey OpenFormatAttributesKey(std::u16string_view formatKey);
HXU::VirtualKey OpenSaveOptionsKey(std::u16string_view formatKey);

/// The key of the first format whose signature the file has; empty if there is none, or no file.
std::u16string ProbeFormatSignature(const std::filesystem::path& file, hxfmFileMode mode);

/// For hxSTREAM_READ_WRITE, the readable formats and then the writable ones.
TextList EnumerateFormatKeys(hxfmFileMode mode);

/// Each text stands once, at the place of the last key that has it. A key without an identifier is
/// passed over, and one that has an identifier but no such text ends the list.
TextList LookupFormatDescriptions(std::span<const std::u16string> formatKeys);
TextList LookupFormatExtensions(std::span<const std::u16string> formatKeys);

/// The first of the format's extensions; the key itself if it has none.
std::u16string UsualExtension(const std::u16string& formatKey);

} // namespace hx::stream
