#pragma once

// Only the decoder and the encoder include this.

#include "platform/jpeg2000/codec_session.h"

namespace hx::jpeg2000 {

/// Asked now and then while a code stream is decoded or encoded; what it throws ends the work.
using Checkpoint = std::function<void()>;

/// Runs `work`, the calls of OpenJPEG on `session`, and gives what they returned. With a
/// checkpoint, they run on a thread of their own while this one asks the checkpoint about every
/// 50 ms, first at once. OpenJPEG cannot be stopped within a tile, so if the checkpoint throws,
/// the session is cut off from its file and the work left to end by itself: it holds `owner`, which
/// must own the session, until then.
bool RunCodec(CodecSession& session, std::function<bool()> work, const Checkpoint& checkpoint,
              std::shared_ptr<void> owner);

} // namespace hx::jpeg2000
