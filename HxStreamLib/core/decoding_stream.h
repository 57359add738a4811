#pragma once

#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/stream_common.h"

namespace hx::stream {

/// The whole stream of a format that is only read and has nothing but pixels to give.
///
/// A Decoder is made of the path, and has Layout(), IsRunLengthCoded() and ReadRow(row, line) for
/// rows in any order.
template <class Interface, class Decoder, const FormatTraits& kFormatTraits>
class DecodingStream final : public CHxStreamCommon<Interface> {
    using Common = CHxStreamCommon<Interface>;

public:
    DecodingStream() : Common(kFormatTraits) {}

    HRESULT Open(VARIANT source, hxfmFileMode mode) override
    {
        if (mode == hxSTREAM_READ || mode == hxSTREAM_READ_WRITE ||
            mode == hxSTREAM_READ_PROPERTIES)
            return Common::Open(source, mode);
        return this->Guarded(Interface::kIdOpen, [] { Throw(kNotSupported); });
    }

private:
    void OpenFile(hxfmFileMode) override
    {
        KeepErrorCodes([&] { this->DescribeFile(decoder_.emplace(this->Path()).Layout()); });
        this->SetCompression(decoder_->IsRunLengthCoded() ? hxscRLE : hxscNone);
    }

    void CloseFile() noexcept override { decoder_.reset(); }

    bool ReadLine(LONG row, MutableByteSpan line) override
    {
        decoder_->ReadRow(row, line);
        return true;
    }

    std::optional<Decoder> decoder_;
};

} // namespace hx::stream
