#pragma once

#include "HxStreamLib/core/stream_facet.h"
#include "HxStreamLib/core/stream_session.h"
#include "common/errors/support_error_info.h"
#include "interfaces/HxStreamLib/stream_files.h"

namespace hx::stream {

/// A stream's IHxStreamFiles: what its format reads besides the file, and the key file beside it
/// that every read takes the acquisition from.
class StreamFiles final : public StreamFacet<IHxStreamFiles> {
public:
    StreamFiles(StreamSession& session, HXU::CHxSupportErrorInfoImpl& errors, IUnknown& stream);

    HRESULT get_OtherFiles(VARIANT* files) override;

private:
    StreamSession& session_;
    HXU::CHxSupportErrorInfoImpl& errors_;
};

} // namespace hx::stream
