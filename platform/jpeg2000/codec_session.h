#pragma once

// What the decoder and the encoder share of OpenJPEG. Only they include this.

#include "platform/base/byte_order.h"

#include <openjpeg.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace hx::jpeg2000 {

template <auto kDestroy>
struct Destroyer {
    void operator()(auto* object) const { kDestroy(object); }
};

using ImagePtr = std::unique_ptr<opj_image_t, Destroyer<opj_image_destroy>>;

/// A codec for one bare code stream, with the way to its bytes and the reason of a failure.
class CodecSession {
public:
    /// Reads or writes bytes at an offset of the code stream. It may throw.
    using Transfer = std::function<void(std::uint64_t offset, MutableByteSpan bytes)>;

    /// For decoding.
    CodecSession(Transfer read, std::uint64_t size);
    /// For encoding.
    explicit CodecSession(Transfer write);
    CodecSession(const CodecSession&) = delete;
    CodecSession& operator=(const CodecSession&) = delete;

    opj_codec_t* Codec() const { return codec_.get(); }
    opj_stream_t* Stream() const { return stream_.get(); }

    /// Throws what went wrong if a call of OpenJPEG has failed.
    void Check(OPJ_BOOL succeeded) const;

private:
    CodecSession(bool decoding, Transfer transfer, std::uint64_t size, std::size_t bufferBytes);

    static OPJ_SIZE_T OnTransfer(void* bytes, OPJ_SIZE_T count, void* session);
    static OPJ_OFF_T OnSkip(OPJ_OFF_T count, void* session);
    static OPJ_BOOL OnSeek(OPJ_OFF_T position, void* session);
    static void OnError(const char* message, void* session);

    const Transfer transfer_;
    const std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::exception_ptr transferFailure_;
    std::string firstError_;
    std::unique_ptr<opj_codec_t, Destroyer<opj_destroy_codec>> codec_;
    std::unique_ptr<opj_stream_t, Destroyer<opj_stream_destroy>> stream_;
};

} // namespace hx::jpeg2000
