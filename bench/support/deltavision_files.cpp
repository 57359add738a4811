/*
 * Builds a small little-endian header of 1024 bytes, follows it with one zero byte per section and
 * writes both to a temporary file.
 */
#include "bench/support/deltavision_files.h"

#include "platform/base/byte_writer.h"
#include "platform/files/file.h"

namespace hx::bench {

TemporaryFile ManySectionsDv(std::int32_t sections)
{
    ByteWriter out(ByteOrder::Little);
    // Four integers take 16 bytes.
    out.I32(1).I32(1).I32(sections).I32(0).Zeros(1024 - 16);
    out.Patch<std::uint16_t>(96, 0xC0A0).Patch<std::int16_t>(196, 1).Patch<std::int16_t>(198, 525);
    out.Zeros(std::size_t(sections));
    TemporaryFile file("bench", ".dv");
    File(file.Path(), File::Mode::Update).Write(out.Data());
    return file;
}

} // namespace hx::bench
