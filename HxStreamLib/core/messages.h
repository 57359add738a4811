#pragma once

// The identifiers of the library's string table, and the failures that carry them.

#include "common/errors/codes.h"

namespace hx::stream {

/// The code that reports the message with this identifier.
constexpr HRESULT MessageCode(WORD id)
{
    return HXU::OwnCode(id, HXU::Facility::Files);
}

inline constexpr HRESULT kInvalidDestination = MessageCode(101);
inline constexpr HRESULT kInvalidSource = MessageCode(102);
inline constexpr HRESULT kReadFailed = MessageCode(103);
inline constexpr HRESULT kWriteFailed = MessageCode(104);
inline constexpr HRESULT kResourceInUse = MessageCode(105);
inline constexpr HRESULT kNotEnoughMemory = MessageCode(106);
inline constexpr HRESULT kDiskFull = MessageCode(107);
inline constexpr HRESULT kCorruptHeader = MessageCode(108);
inline constexpr HRESULT kCorruptData = MessageCode(109);
inline constexpr HRESULT kInvalidTag = MessageCode(110);
inline constexpr HRESULT kNotSupported = MessageCode(111);
inline constexpr HRESULT kUnknownError = MessageCode(112);
inline constexpr HRESULT kNoHelperClass = MessageCode(113);
inline constexpr HRESULT kNotASequence = MessageCode(114);
inline constexpr HRESULT kNotOpen = MessageCode(115);
inline constexpr HRESULT kNotInPreviewMode = MessageCode(116);
inline constexpr HRESULT kCannotOpenMedia = MessageCode(117);
inline constexpr HRESULT kCodecMissing = MessageCode(119);
inline constexpr HRESULT kNoOutputPath = MessageCode(121);
inline constexpr HRESULT kInvalidBatchSource = MessageCode(122);
inline constexpr HRESULT kInvalidBatchDestination = MessageCode(123);
inline constexpr HRESULT kOutputExists = MessageCode(124);
inline constexpr HRESULT kNoTemplateStream = MessageCode(125);
inline constexpr HRESULT kCannotOpenFile = MessageCode(126);
inline constexpr HRESULT kNotAllConverted = MessageCode(127);

inline constexpr LONG kLibraryNameText = 100;
/// Followed by the names of the compression codes up to hxscOTHER.
inline constexpr LONG kFirstCompressionText = 2000;
inline constexpr LONG kUnknownCompressionText = 2006;
inline constexpr LONG kChannelNumberText = 2008;
inline constexpr LONG kJpeg2000LosslessText = 2009;
inline constexpr LONG kWavelengthText = 2010;
inline constexpr LONG kChannelLabelText = 2011;
inline constexpr LONG kNewCategoryText = 2032;
inline constexpr LONG kNumberedTagText = 2033;
inline constexpr LONG kNewTagText = 2034;
inline constexpr LONG kNamedTagText = 2035;
inline constexpr LONG kUncompressedText = 2036;

} // namespace hx::stream
