/*
 * Writes a temporary file of a caller's header, raw 16-bit samples and optional padding, and reads
 * it either through the stream or straight into memory as the baseline.
 */
#pragma once

#include "bench/support/fresh_memory.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

namespace hx::bench {

/// A file of a header and 200 MB of raw planes of 16 bits.
class StackFile {
public:
    static constexpr int kSide = 1024;
    static constexpr int kPlanes = 100;
    static constexpr std::size_t kPixelBytes = std::size_t{2} * kSide * kSide * kPlanes;

    StackFile(std::string_view extension, ByteSpan header, std::size_t padding = 0)
        : file_("bench", extension)
    {
        File out(file_.Path(), File::Mode::Update);
        out.Write(header);
        // Pixels and padding are the same byte, so a format may count the padding before or after
        // the planes. A sample is 0x0101 = 257 in either byte order.
        out.Write(Bytes(kPixelBytes + padding, 1));
        out.Close();
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

    void ReadThroughStream() const
    {
        const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
        stream.Open(PathText(Path()));
        stream.Read().Close();
    }

    void ReadPlainly() const
    {
        const Memory pixels = FreshMemory(kPixelBytes);
        // Matches the pixels in amount only: the read does not skip the header.
        File(Path()).Read({pixels.get(), kPixelBytes});
    }

private:
    TemporaryFile file_;
};

} // namespace hx::bench
