#pragma once

#include "platform/base/flags.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/stream.h"
#include "platform/storage/stream_content.h"

#include <memory>
#include <string>

namespace hx {

constexpr bool AllowsWriting(DWORD mode)
{
    return HasAny(mode, STGM_WRITE | STGM_READWRITE);
}

/// The name for a STATSTG, which its receiver frees.
LPOLESTR StatName(std::u16string_view name, DWORD statFlags);

/// An IStream over `content`, with a position of its own.
ComPtr<IStream> MakeStream(std::shared_ptr<StreamContent> content, std::u16string name, DWORD mode);

} // namespace hx
