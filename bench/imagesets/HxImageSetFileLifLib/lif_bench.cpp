/*
 * Times the opening, loading and describing of LIF files, by calling the reader directly and by
 * going through the image-set plug-in. LifStackFile generates files with a large pixel block,
 * LifDescriptionFile files with much description and few pixels. A benchmark builds its files
 * first and then hands Compare two callables, the measured work and its yardstick, so that writing
 * the files stays outside both. The yardstick is either a plain read of the same file or the same
 * work on a file with a tenth of the content, which shows whether the time follows the pixels or
 * the description.
 */
#include "bench/imagesets/set_loading.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_layout.h"
#include "platform/base/byte_reader.h"
#include "platform/files/temporary.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"

namespace hx::bench {
namespace {

using namespace hx::imagesets;

constexpr int kSide = 1024;
constexpr int kChannels = 3;
constexpr int kZs = 30;
// The ULL factor makes both products 64-bit. A plane is 2 x 1024 x 1024 bytes, 2 MiB, and the
// whole stack 3 x 30 planes, 180 MiB.
constexpr std::uint64_t kPlaneBytes = 2ULL * kSide * kSide;
constexpr std::uint64_t kPixelBytes = kPlaneBytes * kChannels * kZs;

/// 16-bit planes of three channels, one after another within each Z position, as the acquisition
/// software writes them. Pixels beyond the first `pixelBytes` are a hole in the file.
class LifStackFile {
public:
    // `blockBytes` sizes the data of the first block only and does not change what the elements
    // claim. A caller that goes on to read pixels must pass a size that fits `zs`, which is 6 MiB
    // for each Z position.
    explicit LifStackFile(std::uint64_t blockBytes = kPixelBytes, int elements = 1, int zs = kZs)
        : file_("bench", ".lif")
    {
        test::LifTestFile description;
        for (int i = 0; i < elements; ++i)
            description.elements.push_back(Element(fmt::format("MemBlock_{}", i), zs));
        const Bytes head = test::LifBytes(description);
        File out(file_.Path(), File::Mode::Update);
        out.Write(head);
        // The blocks of the generated description have no data; give the first all of it.
        const std::uint64_t firstBlock = 8 + ByteReader(head).Seek(4).U32();
        // The word at offset 4 is the length of the description that follows the 8-byte file
        // header, so the first block starts at 8 plus that length. Its size field lies behind two
        // 32-bit words and a marker byte, hence the 9. A block at 1000 has its size at 1009.
        out.WriteAt(firstBlock + 9, ByteWriter().U64(blockBytes).Data());
        const std::uint64_t data = FirstDataOffset(head, firstBlock);
        // The headers of the remaining blocks have to follow the new data, so they are kept aside
        // before the file is cut at the start of the data.
        Bytes rest(head.begin() + std::ptrdiff_t(data), head.end());
        out.Resize(data);
        out.Seek(data);
        // Real bytes are written here, not a hole, so that a plain read of the file has actual
        // data to fetch. The upper bound keeps the buffer at 180 MiB however large the block is.
        const Bytes chunk(std::min(blockBytes, kPixelBytes), 1);
        out.Write(chunk);
        // Extends the file only if the block is larger than the chunk; otherwise the size is
        // already right and this changes nothing.
        out.Resize(data + blockBytes);
        out.Seek(data + blockBytes);
        out.Write(rest);
        out.Close();
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

    // Follows the reader's own path without the plug-in: read the description, derive the layout,
    // find the block, then locate and read plane after plane. `element` and `block` are references
    // obtained through `lif`, which therefore stays in scope to the end.
    void Load() const
    {
        const std::shared_ptr<LifFile> lif = LifFile::Read(Path());
        const LifElement& element = lif->Elements().front();
        const LifSetLayout layout = MakeLifSetLayout(element);
        const LifMemoryBlock& block = *lif->FindMemoryBlock(element);
        for (int c = 0; c < layout.channelCount; ++c) {
            // One buffer takes all Z positions of a channel, 30 x 2 MiB = 60 MiB for the full
            // stack, and frame f lands at f x 2 MiB. This holds only while a plane is exactly
            // kPlaneBytes.
            const Memory frames = FreshMemory(kPlaneBytes * layout.planeCount);
            for (int f = 0; f < layout.planeCount; ++f) {
                const LifPlane plane = LocateLifPlane(element, layout, c, f);
                ReadLifPlane(lif->Data(), block, plane,
                             {frames.get() + f * kPlaneBytes, kPlaneBytes});
            }
        }
    }

    // The yardstick for loading: the whole file, headers included, in a single read into fresh
    // memory.
    void ReadPlainly() const
    {
        const Memory pixels = FreshMemory(File(Path()).Size());
        File(Path()).Read({pixels.get(), File(Path()).Size()});
    }

private:
    static test::LifTestElement Element(std::string blockId, int zs)
    {
        test::LifTestElement element{.name = "stack", .blockId = std::move(blockId)};
        // Channel c starts c planes into a Z position, at 0, 2 and 4 MiB.
        for (int c = 0; c < kChannels; ++c)
            element.channels.push_back({.bits = 16, .bytesInc = std::int64_t(c * kPlaneBytes)});
        // The strides nest: 2 bytes to the next pixel, 2048 to the next row, 6 MiB to the next Z
        // position. Channel 1 at Z index 2 thus starts at 2 x 6 + 2 = 14 MiB into the block.
        element.dimensions = {
            {.id = 1, .count = kSide, .length = "1e-04", .bytesInc = 2},
            {.id = 2, .count = kSide, .length = "1e-04", .bytesInc = 2 * kSide},
            {.id = 3,
             .count = zs,
             .length = "3e-05",
             .bytesInc = std::int64_t(kChannels * kPlaneBytes)},
        };
        return element;
    }

    // The block's header ends 8 bytes plus its stated length after its start, and the pixels
    // follow at once. The result is an offset from the start of the file.
    static std::uint64_t FirstDataOffset(const Bytes& head, std::uint64_t firstBlock)
    {
        return firstBlock + 8 + ByteReader(head).Seek(firstBlock + 4).U32();
    }

    TemporaryFile file_;
};

void LoadThroughPlugin(const std::filesystem::path& path, LONG flags)
{
    // The flags decide between loading all frames at once, with 0, and leaving them in their
    // storages, with hxicfFramesOnDemand.
    LoadSetThroughPlugin(u"HxImageSetFileLifLib.HxImageSetFileLif", path, flags);
}

void LoadLifSetAtOnce(benchmark::State& state)
{
    const LifStackFile file;
    Compare(
        state, {1.3, "a plain read of the file"}, [&] { LoadThroughPlugin(file.Path(), 0); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(LoadLifSetAtOnce);

void ReadLifSetThroughStorages(benchmark::State& state)
{
    const LifStackFile file;
    Compare(
        state, {1.3, "a plain read of the file"},
        [&] { LoadThroughPlugin(file.Path(), hxicfFramesOnDemand); }, [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(ReadLifSetThroughStorages);

void LoadLifStack(benchmark::State& state)
{
    const LifStackFile file;
    Compare(
        state, {1.3, "a plain read of the file"}, [&] { file.Load(); },
        [&] { file.ReadPlainly(); });
}
HX_BENCHMARK(LoadLifStack);

/// A stack of a tenth of the Z positions, whose block holds what its element claims.
LifStackFile TenthOfTheStack()
{
    // Both divisions are exact: 18 MiB is 9 planes, which is 3 channels at 3 Z positions.
    return LifStackFile(kPixelBytes / 10, 1, kZs / 10);
}

void OpenLifReadsNoPixels(benchmark::State& state)
{
    const LifStackFile small = TenthOfTheStack();
    const LifStackFile large(kPixelBytes);
    // The files differ tenfold in pixels but have one element each, so the two times stay close
    // only if opening leaves the pixels alone.
    Compare(
        state, {1.2, "opening a tenth of the pixels"}, [&] { LifFile::Read(large.Path()); },
        [&] { LifFile::Read(small.Path()); });
}
HX_BENCHMARK(OpenLifReadsNoPixels);

void OpenLifSetsReadsNoPixels(benchmark::State& state)
{
    constexpr std::u16string_view kPlugin = u"HxImageSetFileLifLib.HxImageSetFileLif";
    const LifStackFile small = TenthOfTheStack();
    const LifStackFile large(kPixelBytes);
    Compare(
        state, {1.2, "opening a tenth of the pixels"},
        [&] { OpenSetsThroughPlugin(kPlugin, large.Path()); },
        [&] { OpenSetsThroughPlugin(kPlugin, small.Path()); });
}
HX_BENCHMARK(OpenLifSetsReadsNoPixels);

void OpenLifTileScan(benchmark::State& state)
{
    // Only the first block has data, 2 MiB in both files, so the files differ in the number of
    // elements and blocks and not in pixels. The elements still claim 30 Z positions, which does
    // no harm as no plane is read here.
    const LifStackFile small(kPlaneBytes, 2000);
    const LifStackFile large(kPlaneBytes, 20000);
    Compare(
        state, kLinearGrowth,
        [&] {
            // Looks up the block of each element. If a lookup scanned all blocks, ten times the
            // elements would cost about a hundred times the work, far from linear growth.
            const std::shared_ptr<LifFile> lif = LifFile::Read(large.Path());
            for (const LifElement& element : lif->Elements())
                benchmark::DoNotOptimize(lif->FindMemoryBlock(element));
        },
        [&] {
            const std::shared_ptr<LifFile> lif = LifFile::Read(small.Path());
            for (const LifElement& element : lif->Elements())
                benchmark::DoNotOptimize(lif->FindMemoryBlock(element));
        });
}
HX_BENCHMARK(OpenLifTileScan);

/// A file of small elements, or of one element with a scan over wavelengths or time, written as
/// the acquisition software writes them.
class LifDescriptionFile {
public:
    // Gives each element its own block name, so that no two share a block.
    static LifDescriptionFile OfElements(int count)
    {
        test::LifTestFile description;
        for (int i = 0; i < count; ++i)
            description.elements.push_back(
                test::LifStack(fmt::format("e{}", i), fmt::format("MemBlock_{}", i), 4, 3, 1, 1));
        return LifDescriptionFile(description);
    }

    static LifDescriptionFile OfWavelengths(int count)
    {
        test::LifTestElement scan = test::LifStack("sweep", "MemBlock_1", 4, 3, 1, 1);
        // A frame of 4 x 3 single bytes takes 12 bytes, which is the stride from one wavelength to
        // the next.
        scan.dimensions.push_back(
            {.id = 5, .count = count, .origin = "4e-07", .length = "3e-07", .bytesInc = 12});
        // The block must hold all the frames that the dimension claims: 2000 wavelengths need
        // 24,000 bytes. Change the frame size, the stride and this together.
        scan.data.resize(std::size_t(12) * std::size_t(count));
        return LifDescriptionFile(test::LifTestFile{.elements = {scan}});
    }

    static LifDescriptionFile OfTimePoints(int count)
    {
        test::LifTestElement series = test::LifStack("series", "MemBlock_1", 4, 3, 1, 1);
        series.dimensions.push_back(
            {.id = 4, .count = count, .length = "100", .unit = "s", .bytesInc = 12});
        // As with the wavelengths, 12 bytes a frame, so 200,000 time points make 2.4 MB.
        series.data.resize(std::size_t(12) * std::size_t(count));
        return LifDescriptionFile(test::LifTestFile{.elements = {series}});
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    explicit LifDescriptionFile(const test::LifTestFile& description) : file_("bench", ".lif")
    {
        File(file_.Path(), File::Mode::Update).Write(test::LifBytes(description));
    }

    TemporaryFile file_;
};

/// What describing a file takes: every set opened and loaded on demand through the plug-in.
void DescribeThroughPlugin(const std::filesystem::path& path)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileLifLib.HxImageSetFileLif");
    // The plug-in gets its engine before it opens anything, and the sets come from that same
    // engine.
    plugin.SetParent(engine);
    auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
    plugin.Open(PathText(path), sets);
    // Indices start at 0. The set returned by Item is a temporary that lives until the
    // LoadImageSet call is over, so its raw pointer holds for the call.
    for (LONG i = 0; i < sets.Count(); ++i)
        plugin.LoadImageSet(Variant(sets.Item(Variant(i)).Raw()), kHiddenOnDemand);
}

void DescribeManyLifElements(benchmark::State& state)
{
    const LifDescriptionFile few = LifDescriptionFile::OfElements(2000);
    const LifDescriptionFile many = LifDescriptionFile::OfElements(20000);
    Compare(
        state, kLinearGrowth, [&] { DescribeThroughPlugin(many.Path()); },
        [&] { DescribeThroughPlugin(few.Path()); });
}
HX_BENCHMARK(DescribeManyLifElements);

void DescribeManyLifWavelengths(benchmark::State& state)
{
    const LifDescriptionFile few = LifDescriptionFile::OfWavelengths(2000);
    const LifDescriptionFile many = LifDescriptionFile::OfWavelengths(20000);
    Compare(
        state, kLinearGrowth, [&] { DescribeThroughPlugin(many.Path()); },
        [&] { DescribeThroughPlugin(few.Path()); });
}
HX_BENCHMARK(DescribeManyLifWavelengths);

/// Every frame of a time series has its time point, and the set lists them all.
void DescribeManyLifTimePoints(benchmark::State& state)
{
    // Ten times as many as in the other description benchmarks, but the ratio of the two files
    // remains ten.
    const LifDescriptionFile few = LifDescriptionFile::OfTimePoints(20000);
    const LifDescriptionFile many = LifDescriptionFile::OfTimePoints(200000);
    Compare(
        state, kLinearGrowth, [&] { DescribeThroughPlugin(many.Path()); },
        [&] { DescribeThroughPlugin(few.Path()); });
}
HX_BENCHMARK(DescribeManyLifTimePoints);

} // namespace
} // namespace hx::bench
