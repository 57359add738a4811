// The DM file reader: the frames of a stack read by range, against plain reads of the same bytes.

#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_building.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace hx::bench {
namespace {

using namespace hx::dm;
using dm::test::AddGroup;
using dm::test::AddNumber;

constexpr std::uint32_t kSide = 1024;
constexpr std::uint32_t kFrames = 200;
// The ull suffix makes this and the products built on it 64-bit: 2,097,152 bytes a frame,
// 419,430,400 for the stack.
constexpr std::uint64_t kFrameBytes = 2ull * kSide * kSide;

/// A DM4 file of one stack of unsigned 16-bit frames of 1024 x 1024.
TemporaryFile StackDm4()
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef data = AddGroup(*AddGroup(*AddGroup(*root, "ImageList", true), ""), "ImageData");
    AddNumber(*data, "DataType", Predefined::Long, 10);
    TagGroupRef dimensions = AddGroup(*data, "Dimensions", true);
    // The order matters: width, height, then the number of frames.
    for (const std::uint32_t extent : {kSide, kSide, kFrames})
        AddNumber(*dimensions, "", Predefined::ULong, extent);
    // The element count and the byte length must describe the same data: 209,715,200 values of two
    // bytes are 419,430,400 bytes.
    auto pixels = std::make_unique<TagEntry>("Data");
    pixels->type =
        TagDataType::MakeArray(PredefinedType(Predefined::UShort), kFrameBytes / 2 * kFrames);
    pixels->SetDataLength(kFrameBytes * kFrames);
    {
        // Marks one byte in every 4096 with its block number modulo 256, so offset 8192 gets 2 and
        // offset 1,048,576 gets 0 again. The inner scope ends this access before the entry is
        // moved into the tree.
        EntryData bytes(*pixels);
        for (std::uint64_t i = 0; i < bytes.Length(); i += 4096)
            bytes.Data()[i] = static_cast<std::uint8_t>(i >> 12);
    }
    // Data has to be the last entry written, because the benchmark finds the pixels by counting
    // back from the end of the file.
    data->AddEntry(std::move(pixels));
    TemporaryFile file("bench", ".dm4");
    RawStream stream(std::make_shared<FileSinkObj>(File(file.Path(), File::Mode::Update)));
    WriteTagFile(*root, {4, kLittleEndianOrder}, stream);
    return file;
}

void ReadDmFramesByRange(benchmark::State& state)
{
    const TemporaryFile file = StackDm4();
    std::uint32_t handle = 0;
    std::uint32_t image = 0;
    // The image is opened only if the file was, since it needs the handle that the first call
    // fills in.
    if (DmOpenFile(PathText(file.Path()), handle) != kDmOk ||
        DmOpenImage(handle, 0, image) != kDmOk) {
        state.SkipWithError("The stack does not open.");
        return;
    }
    // Opened once, outside the comparison, just as the reader's handle is, so neither side is
    // timed opening the file.
    const int descriptor = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
    // Where the reader found the pixels: the plain read reads the same bytes.
    const std::uint64_t dataOffset =
        std::filesystem::file_size(file.Path()) - 8 - kFrameBytes * kFrames;
    // Both sides take one fresh frame buffer per pass and reuse it for all 200 frames, so the
    // memory costs them the same. The reader's offsets count from the start of the pixels,
    // 6,291,456 for frame 3, while pread needs dataOffset added.
    Compare(
        state, {1.25, "pread of the same bytes"},
        [&] {
            Memory frame = FreshMemory(kFrameBytes);
            for (std::uint32_t f = 0; f < kFrames; ++f)
                DmReadImageData(image, frame.get(), f * kFrameBytes, kFrameBytes);
        },
        [&] {
            Memory frame = FreshMemory(kFrameBytes);
            for (std::uint32_t f = 0; f < kFrames; ++f)
                benchmark::DoNotOptimize(::pread(descriptor, frame.get(), kFrameBytes,
                                                 static_cast<off_t>(dataOffset + f * kFrameBytes)));
        });
    ::close(descriptor);
    DmCloseFile(handle);
}
HX_BENCHMARK(ReadDmFramesByRange);

} // namespace
} // namespace hx::bench
