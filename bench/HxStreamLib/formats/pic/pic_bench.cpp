/*
 * Compares a .pic stack read through the stream with a plain read of as many pixel bytes.
 */
#include "bench/HxStreamLib/formats/stack_file.h"
#include "bench/support/ratio.h"
#include "platform/base/byte_writer.h"

namespace hx::bench {
namespace {

void ReadPicStack(benchmark::State& state)
{
    ByteWriter header;
    // Three 16-bit sizes, 48 zeros, one 16-bit word and 20 zeros make a header of 76 bytes.
    header.I16(StackFile::kSide).I16(StackFile::kSide).I16(StackFile::kPlanes);
    header.Zeros(48).U16(12345).Zeros(20);
    const StackFile file(".pic", header.Data());
    Compare(
        state, {1.3, "read into fresh memory"}, [&] { file.ReadThroughStream(); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(ReadPicStack);

} // namespace
} // namespace hx::bench
