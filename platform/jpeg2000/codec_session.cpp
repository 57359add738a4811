/*
 * Connects an OpenJPEG codec and its stream to a transfer function of C++. The constructors
 * register static callbacks with the session as their user data, and OpenJPEG calls these while it
 * works, moving one shared position through the code stream. An exception of the transfer must not
 * cross the C library, so it is stored and reported as a failure; Check, given the result of a
 * library call, throws it again.
 */
#include "platform/jpeg2000/codec_session.h"

#include "platform/base/error.h"
#include "platform/text/strings.h"

#include <limits>

namespace hx::jpeg2000 {
namespace {

// OpenJPEG takes this value, -1 as unsigned, for the end of the data or a failure.
constexpr OPJ_SIZE_T kNothingTransferred = std::numeric_limits<OPJ_SIZE_T>::max();

/// The codec reads what is larger than its buffer straight into its own memory, and the rest a
/// buffer at a time. A small buffer makes the reads of a tile's bytes come when the tile is
/// decoded, not several tiles ahead.
constexpr std::size_t kReadBufferBytes = 4096;
constexpr std::size_t kWriteBufferBytes = 1 << 20;

CodecSession& SessionOf(void* session)
{
    return *static_cast<CodecSession*>(session);
}

} // namespace

CodecSession::CodecSession(Transfer read, std::uint64_t size)
    : CodecSession(true, std::move(read), size, kReadBufferBytes)
{
    opj_stream_set_read_function(Stream(), OnTransfer);
    // Without the length the codec could not tell how many bytes are left.
    opj_stream_set_user_data_length(Stream(), size);
}

// The size of the output is not known yet, so the limit is one that OnTransfer does not reach.
CodecSession::CodecSession(Transfer write)
    : CodecSession(false, std::move(write), std::numeric_limits<std::uint64_t>::max(),
                   kWriteBufferBytes)
{
    opj_stream_set_write_function(Stream(), OnTransfer);
}

CodecSession::CodecSession(bool decoding, Transfer transfer, std::uint64_t size,
                           std::size_t bufferBytes)
    : transfer_(std::move(transfer)),
      size_(size),
      codec_(decoding ? opj_create_decompress(OPJ_CODEC_J2K) : opj_create_compress(OPJ_CODEC_J2K)),
      stream_(opj_stream_create(bufferBytes, decoding))
{
    Require(codec_ && stream_, E_OUTOFMEMORY);
    // The library keeps this pointer, so the session must not move while the codec lives.
    opj_set_error_handler(Codec(), OnError, this);
    // No function to free the user data: the session owns the stream, not the reverse.
    opj_stream_set_user_data(Stream(), this, nullptr);
    opj_stream_set_skip_function(Stream(), OnSkip);
    opj_stream_set_seek_function(Stream(), OnSeek);
}

void CodecSession::Check(OPJ_BOOL succeeded) const
{
    // This goes first because the library's own message would only tell of the consequence.
    if (transferFailure_)
        std::rethrow_exception(transferFailure_);
    Require(succeeded, E_FAIL, firstError_);
}

OPJ_SIZE_T CodecSession::OnTransfer(void* bytes, OPJ_SIZE_T count, void* session)
{
    CodecSession& self = SessionOf(session);
    if (self.position_ >= self.size_)
        return kNothingTransferred;
    // The last read is cut short: at 8192 of 10000 bytes, a request for 4096 gets 1808.
    count = std::min(count, self.size_ - self.position_);
    try {
        self.transfer_(self.position_, {static_cast<std::uint8_t*>(bytes), count});
    } catch (...) {
        self.transferFailure_ = std::current_exception();
        return kNothingTransferred;
    }
    self.position_ += count;
    return count;
}

OPJ_OFF_T CodecSession::OnSkip(OPJ_OFF_T count, void* session)
{
    // The target is not checked here; a position past the end makes the next transfer report the
    // end.
    SessionOf(session).position_ += count;
    return count;
}

OPJ_BOOL CodecSession::OnSeek(OPJ_OFF_T position, void* session)
{
    SessionOf(session).position_ = position;
    return OPJ_TRUE;
}

void CodecSession::OnError(const char* message, void* session)
{
    std::string& error = SessionOf(session).firstError_;
    // Later messages tend to follow from the first, so only that one is kept.
    if (error.empty())
        ToHResult([&] { error = TrimRight(message); });
}

} // namespace hx::jpeg2000
