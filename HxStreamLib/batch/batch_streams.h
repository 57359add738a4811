#pragma once

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/engine.h"

namespace hx::stream {

/// Makes the streams of a batch. Each file gets one of its own, so that nothing that one file
/// leaves in a stream reaches the next.
class BatchStreams {
public:
    /// The streams belong to `owner` in the host's tree, and `model` says how files are written.
    BatchStreams(IUnknown& owner, api::Stream model);

    const api::Engine& Engine() const { return engine_; }
    /// The key of the format of the files that are written, which is also their extension.
    std::u16string Format() const { return model_.Format(); }
    /// The extension of the files that are written, with its dot.
    std::u16string Extension() const { return u'.' + Format(); }

    api::Stream NewInput() const;
    /// With the format, the compression and the options of the model.
    api::Stream NewOutput() const;

private:
    IUnknown& owner_;
    const api::Engine engine_;
    const api::Stream model_;
};

} // namespace hx::stream
