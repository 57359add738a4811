/*
 * Gathers characters in a fixed block and passes them on to one process-wide UTF-16 text. They
 * reach ResultsSink when a block is full, when the stream is flushed or destroyed, or at once when
 * a run is too long for a block. A standard exception from WriteBlock becomes a failure result of
 * sync or xsputn, which is how a stream buffer reports trouble to its stream.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/results_stream.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/numeric_cast.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"

#include <cstring>

namespace hx::dm {

BlockWriteStreamBuf::BlockWriteStreamBuf(char* block, std::size_t size) : block_(block), size_(size)
{
    // One byte stays outside the put area so that sync can end even a full block with a NUL.
    setp(block_, block_ + size_ - 1);
}

BlockWriteStreamBuf::int_type BlockWriteStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    if (pptr() == epptr())
        sync();
    if (pptr() == epptr())
        return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize BlockWriteStreamBuf::xsputn(const char* text, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), text, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // With 200 characters held in a 256-byte block, a run of 100 exceeds the 55 left; the 200 are
    // written out and the 100 then fit.
    sync();
    if (count <= epptr() - pptr())
        return xsputn(text, count);
    // Too long for a block: the text goes straight to the writer.
    try {
        WriteBlock(text, count);
    } catch (const std::exception&) {
        return 0;
    }
    return count;
}

int BlockWriteStreamBuf::sync()
{
    if (pptr() == pbase())
        return 0;
    *pptr() = '\0';
    try {
        WriteBlock(pbase(), -1);
    } catch (const std::exception&) {
        return -1;
    }
    setp(block_, block_ + size_ - 1);
    return 0;
}

ResultsStreamBuf::ResultsStreamBuf(std::uint32_t window)
    : BlockWriteStreamBuf(block_, sizeof block_), window_(window)
{
}

void ResultsStreamBuf::WriteBlock(const char* text, std::int64_t length)
{
    const std::string_view view = length < 0
                                      ? std::string_view(text)
                                      : std::string_view(text, static_cast<std::size_t>(length));
    // The cast is made only for its exception, thrown when the length exceeds a signed 32-bit
    // integer.
    NumericCast<std::int32_t>(view.size());
    if (!view.empty())
        ResultsSink::Instance().Append("Results", window_, view);
}

// The buffer is the first base, so it is built before std::ostream receives it.
ResultsOutStream::ResultsOutStream(std::uint32_t window)
    : ResultsStreamBuf(window), std::ostream(static_cast<ResultsStreamBuf*>(this))
{
}

ResultsOutStream::~ResultsOutStream()
{
    flush();
}

ResultsSink& ResultsSink::Instance()
{
    static ResultsSink sink;
    return sink;
}

void ResultsSink::Append(std::string_view, std::uint32_t, std::string_view text)
{
    text_ += NarrowToWide(text, kCodePageAnsi);
}

ResultsOutStream& ResultsStream(std::uint32_t window)
{
    static ResultsOutStream streams[] = {ResultsOutStream(0), ResultsOutStream(1),
                                         ResultsOutStream(2)};
    // Any number maps to a stream: 4 gives stream 1.
    return streams[window % 3];
}

} // namespace hx::dm
