/*
 * Declares how a stream answers for its capabilities and its frame thumbnails. The object keeps
 * references to the session and to the error object and owns neither, so both must outlive it.
 */
#pragma once

#include "HxStreamLib/core/stream_facet.h"
#include "HxStreamLib/core/stream_session.h"
#include "common/errors/support_error_info.h"
#include "interfaces/HxStreamLib/stream_info.h"

namespace hx::stream {

/// A stream's IHxStreamInfo: its capabilities, and thumbnails whether the file stores any or not.
class StreamInfo final : public StreamFacet<IHxStreamInfo> {
public:
    StreamInfo(StreamSession& session, HXU::CHxSupportErrorInfoImpl& errors, IUnknown& stream);

    HRESULT get_OwningHxStream(IHxStream** stream) override;
    HRESULT get_HxStreamCapabilities(hxsCapabilitiesFlags* capabilities) override;
    HRESULT GetThumbnailCount(LONG frame, LONG* count) override;
    HRESULT GetThumbnailSizes(LONG frame, VARIANT* sizes) override;
    HRESULT GetThumbnail(LONG frame, LONG* width, LONG* height, hxsgtControlFlags flags,
                         IHxImage** thumbnail) override;

private:
    // Constness does not reach through the reference session_, so even the const helpers can
    // change the session and its format.
    StreamFormat& OpenFormat() const;
    std::u16string PathOfFile() const;
    api::Image Synthesize(LONG frame, LONG& width, LONG& height) const;
    api::Image ForDisplay(const api::Image& image) const;

    StreamSession& session_;
    HXU::CHxSupportErrorInfoImpl& errors_;
};

} // namespace hx::stream
