/*
 * Times the reading of a 16-bit DICOM stack through the stream against a plain read of the file.
 */
#include "bench/HxStreamLib/formats/stack_file.h"
#include "bench/support/ratio.h"
#include "platform/base/byte_writer.h"

namespace hx::bench {
namespace {

void ReadDicomStack(benchmark::State& state)
{
    ByteWriter header;
    // Each element is a group, an element number, a length and a value. The space makes four bytes
    // of a three-digit plane count.
    header.U16(0x28).U16(0x0008).U32(4).Text(std::to_string(StackFile::kPlanes) + ' ');
    header.U16(0x28).U16(0x0010).U32(2).U16(StackFile::kSide);
    header.U16(0x28).U16(0x0011).U32(2).U16(StackFile::kSide);
    header.U16(0x28).U16(0x0100).U32(2).U16(16);
    header.U16(0x7FE0).U16(0x0010).U32(StackFile::kPixelBytes);
    const StackFile file(".dcm", header.Data());
    Compare(
        state, {1.3, "read into fresh memory"}, [&] { file.ReadThroughStream(); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(ReadDicomStack);

} // namespace
} // namespace hx::bench
