#pragma once

// The messages that every image-set plug-in raises: their identifiers, and the codes that carry
// them.

#include "common/errors/codes.h"
#include "common/module/module.h"

#include <span>

namespace hx::imagesets {

/// The code that reports the message with this identifier.
constexpr HRESULT SetMessageCode(WORD id)
{
    return HXU::OwnCode(id, HXU::Facility::Files);
}

inline constexpr HRESULT kInvalidDestinationPath = SetMessageCode(52001);
inline constexpr HRESULT kInvalidSourcePath = SetMessageCode(52002);
inline constexpr HRESULT kSetReadFailed = SetMessageCode(52003);
inline constexpr HRESULT kSetWriteFailed = SetMessageCode(52004);
inline constexpr HRESULT kSetInUse = SetMessageCode(52005);
inline constexpr HRESULT kSetOutOfMemory = SetMessageCode(52006);
inline constexpr HRESULT kSetDiskFull = SetMessageCode(52007);
inline constexpr HRESULT kCorruptSetHeader = SetMessageCode(52008);
inline constexpr HRESULT kCorruptSetData = SetMessageCode(52009);
inline constexpr HRESULT kInvalidTiffTag = SetMessageCode(52010);
inline constexpr HRESULT kSetNotSupported = SetMessageCode(52011);
inline constexpr HRESULT kSetUnknownError = SetMessageCode(52012);
inline constexpr HRESULT kSetFormatNotSupported = SetMessageCode(52013);
inline constexpr HRESULT kCannotOpenSetFile = SetMessageCode(52014);
inline constexpr HRESULT kNoSetFileName = SetMessageCode(52015);
inline constexpr HRESULT kObsoleteSetFile = SetMessageCode(52016);
inline constexpr HRESULT kNewerSetFile = SetMessageCode(52017);
inline constexpr HRESULT kForeignImageSet = SetMessageCode(52018);
inline constexpr HRESULT kSetOptionsNotSupported = SetMessageCode(52019);

/// The help file of every plug-in; each has its own context in it.
inline constexpr std::u16string_view kSetHelpFile = u"Vesl.chm";

/// The texts of the codes above, for a plug-in's string table.
std::span<const HXU::StringResource> SetMessageStrings();

} // namespace hx::imagesets
