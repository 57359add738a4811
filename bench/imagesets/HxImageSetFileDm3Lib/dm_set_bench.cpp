// DM files as image sets: frames read through the host's storages against plain reads of the same
// bytes, and what opening and probing cost.

#include "bench/imagesets/set_loading.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/automation/bstr.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/temporary.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_building.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>

namespace hx::bench {
namespace {

using namespace hx::dm;
using dm::test::AddGroup;
using dm::test::AddNumber;

constexpr std::u16string_view kPlugin = u"HxImageSetFileDm3Lib.HxImageSetFileDm3";

/// A file opened through the plug-in, in an engine of its own.
struct OpenedFile {
    explicit OpenedFile(const std::filesystem::path& path)
    {
        plugin.SetParent(engine);
        plugin.Open(PathText(path), sets);
    }

    /// Set `index`, loaded with its frames on demand.
    api::ImageSet Loaded(LONG index) const
    {
        const api::ImageSet set = sets.Item(Variant(index));
        plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
        return set;
    }

    api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    api::ImageSetFile plugin = api::ImageSetFile::Create(kPlugin);
    api::ImageSets sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
};

/// A DM4 file of one stack, whose pixels are the last bytes before the closing 8.
class DmStack {
public:
    DmStack(std::uint32_t side, std::uint32_t frames, std::int32_t dataType, Predefined element,
            std::uint32_t elementBytes)
        : file_("bench", ".dm4"),
          frameBytes_(std::uint64_t(side) * side * elementBytes),
          frames_(frames)
    {
        const TagGroupRef root = TagGroup::NewGroup();
        TagGroupRef data =
            AddGroup(*AddGroup(*AddGroup(*root, "ImageList", true), ""), "ImageData");
        AddNumber(*data, "DataType", Predefined::Long, std::uint32_t(dataType));
        TagGroupRef dimensions = AddGroup(*data, "Dimensions", true);
        for (const std::uint32_t extent : {side, side, frames})
            AddNumber(*dimensions, "", Predefined::ULong, extent);
        auto pixels = std::make_unique<TagEntry>("Data");
        pixels->type =
            TagDataType::MakeArray(PredefinedType(element), frameBytes_ / elementBytes * frames);
        pixels->SetDataLength(frameBytes_ * frames);
        {
            EntryData bytes(*pixels);
            for (std::uint64_t i = 0; i < bytes.Length(); i += 4096)
                bytes.Data()[i] = static_cast<std::uint8_t>(i >> 12);
        }
        data->AddEntry(std::move(pixels));
        RawStream stream(std::make_shared<FileSinkObj>(File(file_.Path(), File::Mode::Update)));
        WriteTagFile(*root, {4, kLittleEndianOrder}, stream);
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

    /// Each frame with a pread of its own into memory as fresh as the host's frames.
    void ReadPlainly() const
    {
        const int descriptor = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
        const std::uint64_t offset = std::filesystem::file_size(Path()) - 8 - frameBytes_ * frames_;
        const Memory frames = FreshMemory(frameBytes_ * frames_);
        for (std::uint64_t f = 0; f < frames_; ++f)
            benchmark::DoNotOptimize(::pread(descriptor, frames.get() + f * frameBytes_,
                                             frameBytes_, off_t(offset + f * frameBytes_)));
        ::close(descriptor);
    }

private:
    TemporaryFile file_;
    std::uint64_t frameBytes_;
    std::uint64_t frames_;
};

void ReadDmStackThroughStorages(benchmark::State& state)
{
    const DmStack stack(1024, 200, 10, Predefined::UShort, 2);
    Compare(
        state, {1.25, "pread of the same bytes"},
        [&] { LoadSetThroughPlugin(kPlugin, stack.Path(), hxicfFramesOnDemand); },
        [&] { stack.ReadPlainly(); });
}
HX_BENCHMARK(ReadDmStackThroughStorages);

void ReadSignedDmStackThroughStorages(benchmark::State& state)
{
    const DmStack stack(1024, 200, 1, Predefined::Short, 2);
    Compare(
        state, {1.5, "pread of the same bytes"},
        [&] { LoadSetThroughPlugin(kPlugin, stack.Path(), hxicfFramesOnDemand); },
        [&] { stack.ReadPlainly(); });
}
HX_BENCHMARK(ReadSignedDmStackThroughStorages);

void ReadDmStackFiveTimes(benchmark::State& state)
{
    const DmStack stack(1024, 200, 10, Predefined::UShort, 2);
    const auto pass = [&] { LoadSetThroughPlugin(kPlugin, stack.Path(), hxicfFramesOnDemand); };
    // Passes after the first reuse what it left; a megabyte is the allocator's leeway.
    const double once = PeakRise(pass);
    MeasurePeakMemory(state, once + 1e6, [&] {
        for (int i = 0; i < 5; ++i)
            pass();
    });
}
HX_BENCHMARK(ReadDmStackFiveTimes);

/// Every frame of the stack once, in an order that no read-ahead foresees.
void ReadFramesInRandomOrder(const std::filesystem::path& path, LONG frames)
{
    const OpenedFile opened(path);
    const api::ImageSet set = opened.Loaded(0);
    const api::Image image =
        set.FrameSource(api::ImageSetLocations::Create(CLSID_HxImageSetLocations)).Image();
    std::vector<LONG> order(static_cast<std::size_t>(frames));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (const LONG f : order)
        benchmark::DoNotOptimize(
            image.CreateDataAccess(Variant(), hxiiAllChannels, f).RowPointer(0, hxdaRead));
    opened.sets.Remove(Variant(LONG{0}));
}

void ReadDmFramesInRandomOrder(benchmark::State& state)
{
    const DmStack many(256, 4000, 6, Predefined::Octet, 1);
    const DmStack few(256, 1000, 6, Predefined::Octet, 1);
    Compare(
        state, {4.5, "1,000 frames"}, [&] { ReadFramesInRandomOrder(many.Path(), 4000); },
        [&] { ReadFramesInRandomOrder(few.Path(), 1000); });
}
HX_BENCHMARK(ReadDmFramesInRandomOrder);

/// Both stacks have the same planes, whose description the host's set costs per plane; only
/// the frames of the peer are smaller.
void OpenDmSetReadsNoPixels(benchmark::State& state)
{
    const DmStack small(324, 200, 10, Predefined::UShort, 2);
    const DmStack large(1024, 200, 10, Predefined::UShort, 2);
    Compare(
        state, {1.2, "opening a tenth of the pixels"},
        [&] { OpenSetsThroughPlugin(kPlugin, large.Path()); },
        [&] { OpenSetsThroughPlugin(kPlugin, small.Path()); });
    MeasurePeakMemory(state, 16e6, [&] { OpenSetsThroughPlugin(kPlugin, large.Path()); });
}
HX_BENCHMARK(OpenDmSetReadsNoPixels);

/// Opens and loads the file's one set and takes its planes, as a description of the set does.
void TakePlanesOfStack(const std::filesystem::path& path)
{
    const OpenedFile opened(path);
    const api::ImageSet set = opened.Loaded(0);
    benchmark::DoNotOptimize(set.FrameSources().Count());
    opened.sets.Remove(Variant(LONG{0}));
}

/// Stacks of one-pixel planes, whose cost is the host's for each plane.
void OpenDmStackOfManyPlanes(benchmark::State& state)
{
    const DmStack many(1, 1000000, 6, Predefined::Octet, 1);
    const DmStack few(1, 100000, 6, Predefined::Octet, 1);
    Compare(
        state, kLinearGrowth, [&] { TakePlanesOfStack(many.Path()); },
        [&] { TakePlanesOfStack(few.Path()); });
}
HX_BENCHMARK(OpenDmStackOfManyPlanes);

std::uint64_t LoadBig(const Bytes& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

void StoreBig(Bytes& bytes, std::size_t at, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
        bytes[at + i] = std::uint8_t(value >> (56 - 8 * i));
}

/// A DM4 file whose one image holds 2 GiB of 16-bit pixels, 32768 x 32768, which lie in a hole
/// of the file: a small image is written, and its Data is widened in place, with every size around
/// it.
TemporaryFile HugeDm4()
{
    constexpr std::uint64_t kSmallValues = 16;
    constexpr std::uint64_t kHugeValues = std::uint64_t{1} << 30;
    constexpr std::uint64_t kGrowth = (kHugeValues - kSmallValues) * 2;
    const DmStack small(4, 1, 10, Predefined::UShort, 2);
    Bytes bytes = ReadWholeFile(small.Path());
    // The Data's type: an array (20) of unsigned 16-bit values (4), of this count, big-endian.
    Bytes info(24);
    StoreBig(info, 0, 20);
    StoreBig(info, 8, 4);
    StoreBig(info, 16, kSmallValues);
    const auto found = std::search(bytes.begin(), bytes.end(), info.begin(), info.end());
    TemporaryFile file("bench", ".dm4");
    if (found == bytes.end())
        return file;
    const std::size_t count = std::size_t(found - bytes.begin()) + 16;
    const std::size_t dataStart = count + 8;
    const std::size_t dataEnd = dataStart + kSmallValues * 2;
    StoreBig(bytes, count, kHugeValues);
    // The sizes that grow with the Data: the root's, the Data entry's (before its "%%%%", the
    // count of its type and the type), and those of the groups around it, which end where the
    // root does.
    constexpr std::size_t kRootSize = 4;
    const std::size_t entrySize = count - 16 - 8 - 4 - 8;
    for (std::size_t at = 0; at < entrySize; ++at) {
        const std::uint64_t value = LoadBig(bytes, at);
        if (at == kRootSize || value == bytes.size() - 8 - at - 8)
            StoreBig(bytes, at, value + kGrowth);
    }
    StoreBig(bytes, entrySize, LoadBig(bytes, entrySize) + kGrowth);
    // Its width and height, one unsigned 32-bit value (5) each in the file's byte order, become
    // 32768.
    Bytes side(20);
    StoreBig(side, 0, 1);
    StoreBig(side, 8, 5);
    side[16] = 4;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), side.begin(), side.end())) != bytes.end();) {
        at += 16;
        *at = 0;
        *(at + 1) = 0x80;
    }
    File out(file.Path(), File::Mode::Update);
    out.Write({bytes.data(), dataStart});
    out.WriteAt(dataStart + kHugeValues * 2, {bytes.data() + dataEnd, bytes.size() - dataEnd});
    return file;
}

void OpenHugeDmSet(benchmark::State& state)
{
    const TemporaryFile file = HugeDm4();
    std::uint32_t handle = 0;
    std::uint32_t image = 0;
    DmImageDescription description;
    const bool opened = DmOpenFile(PathText(file.Path()), handle) == kDmOk &&
                        DmOpenImage(handle, 0, image) == kDmOk &&
                        DmGetImageDescription(image, description) == kDmOk;
    DmCloseFile(handle);
    if (!opened || description.dimensions[0] != 32768 || description.dimensions[1] != 32768) {
        state.SkipWithError("The file holds no image of 32768 x 32768.");
        return;
    }
    MeasurePeakMemory(state, 16e6, [&] { OpenSetsThroughPlugin(kPlugin, file.Path()); });
}
HX_BENCHMARK(OpenHugeDmSet);

/// Opens the file through the plug-in and lets the collection of its sets go whole: removing
/// thousands of sets one by one would cost more than opening them.
void OpenManySets(const std::filesystem::path& path)
{
    benchmark::DoNotOptimize(OpenedFile(path).sets.Count());
}

/// `pass` over a file made of `count` items against one of a tenth of them, which should take a
/// tenth of the time.
void CompareGrowth(benchmark::State& state, TemporaryFile (*make)(std::uint32_t),
                   std::uint32_t count, void (*pass)(const std::filesystem::path&))
{
    const TemporaryFile many = make(count);
    const TemporaryFile few = make(count / 10);
    Compare(
        state, kLinearGrowth, [&] { pass(many.Path()); }, [&] { pass(few.Path()); });
}

void CompareOpeningGrowth(benchmark::State& state, TemporaryFile (*make)(std::uint32_t),
                          std::uint32_t count)
{
    CompareGrowth(state, make, count, OpenManySets);
}

/// Adds to an image list an image of 2 x 2 zeros, of 16 bits.
void AddTinyImage(TagGroup& list)
{
    TagGroupRef data = AddGroup(*AddGroup(list, ""), "ImageData");
    AddNumber(*data, "DataType", Predefined::Long, 10);
    TagGroupRef dimensions = AddGroup(*data, "Dimensions", true);
    for (const std::uint32_t extent : {2U, 2U})
        AddNumber(*dimensions, "", Predefined::ULong, extent);
    const std::uint16_t pixels[4] = {};
    dm::test::AddValue(*data, "Data", TagDataType::MakeArray(PredefinedType(Predefined::UShort), 4),
                       AsBytes(pixels));
}

/// A little-endian DM4 file of these tags.
TemporaryFile WrittenDm4(const TagGroup& root)
{
    TemporaryFile file("bench", ".dm4");
    RawStream stream(std::make_shared<FileSinkObj>(File(file.Path(), File::Mode::Update)));
    WriteTagFile(root, {4, kLittleEndianOrder}, stream);
    return file;
}

/// A DM4 file of `thumbnails` thumbnails and one image of 2 x 2: as in the files that the
/// microscope writes, the thumbnails come first in "ImageList", each named by an entry of
/// "Thumbnails".
TemporaryFile ThumbnailsDm4(std::uint32_t thumbnails)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    TagGroupRef named = AddGroup(*root, "Thumbnails", true);
    for (std::uint32_t t = 0; t < thumbnails; ++t) {
        AddGroup(*list, "");
        AddNumber(*AddGroup(*named, ""), "ImageIndex", Predefined::ULong, t);
    }
    AddTinyImage(*list);
    return WrittenDm4(*root);
}

void OpenDmFileOfManyThumbnails(benchmark::State& state)
{
    CompareOpeningGrowth(state, ThumbnailsDm4, 160000);
}
HX_BENCHMARK(OpenDmFileOfManyThumbnails);

/// A DM4 file of `images` images of 2 x 2, each shown by an object of the document's list.
TemporaryFile DisplayedImagesDm4(std::uint32_t images)
{
    const TagGroupRef root = TagGroup::NewGroup();
    TagGroupRef list = AddGroup(*root, "ImageList", true);
    TagGroupRef objects = AddGroup(*root, "DocumentObjectList", true);
    for (std::uint32_t i = 0; i < images; ++i) {
        AddTinyImage(*list);
        TagGroupRef object = AddGroup(*objects, "");
        AddNumber(*object, "ImageXRef", Predefined::Long, std::int32_t(i));
        AddNumber(*AddGroup(*object, "ImageDisplayInfo"), "HighLimit", Predefined::Double, 9.0);
    }
    return WrittenDm4(*root);
}

void OpenDmFileOfManyDisplayedImages(benchmark::State& state)
{
    CompareOpeningGrowth(state, DisplayedImagesDm4, 10000);
}
HX_BENCHMARK(OpenDmFileOfManyDisplayedImages);

/// Probes the file and opens it through the same object, as the host does.
void ProbeAndOpenManySets(const std::filesystem::path& path)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.SetParent(engine);
    bool readable = false;
    plugin.CanOpen(PathText(path), readable);
    auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
    plugin.Open(PathText(path), sets);
    benchmark::DoNotOptimize(sets.Count());
}

/// The probe reads the file's tags and describes every image, and the open that follows takes up
/// what it found rather than reading and describing them again.
void ProbeAndOpenDmFileOfManyImages(benchmark::State& state)
{
    const TemporaryFile file = DisplayedImagesDm4(5000);
    // A file changed a moment ago is described afresh, since a change within the clock's step
    // would not show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Compare(
        state, {1.15, "the open alone"}, [&] { ProbeAndOpenManySets(file.Path()); },
        [&] { OpenManySets(file.Path()); });
}
HX_BENCHMARK(ProbeAndOpenDmFileOfManyImages);

/// A DM2.5 file of `images` image records of 2 x 2 bytes, each with a scale of its own.
TemporaryFile ImagesDm25(std::uint32_t images)
{
    ByteWriter out(ByteOrder::Big);
    for (std::uint32_t i = 0; i < images; ++i) {
        out.I16(-1).I32(12).U16(2).U16(2).U16(0).U16(6).U32(i);
        out.I16(31).I32(4).F32(float(i + 1));
    }
    out.I16(0).I32(0);
    TemporaryFile file("bench", ".dm");
    File(file.Path(), File::Mode::Update).Write(out.Data());
    return file;
}

/// The reader's part of the open: every image of the file opened and described.
void DescribeEveryImage(const std::filesystem::path& path)
{
    std::uint32_t handle = 0;
    if (DmOpenFile(PathText(path), handle) != kDmOk)
        return;
    DmImageCounts counts;
    DmGetImageCounts(handle, counts);
    for (std::uint32_t i = 0; i < counts.imageCount; ++i) {
        std::uint32_t image = 0;
        DmImageDescription description;
        if (DmOpenImage(handle, i, image) == kDmOk)
            DmGetImageDescription(image, description);
    }
    DmCloseFile(handle);
}

void DescribeDm25FileOfManyImages(benchmark::State& state)
{
    CompareGrowth(state, ImagesDm25, 20000, DescribeEveryImage);
}
HX_BENCHMARK(DescribeDm25FileOfManyImages);

void OpenDm25FileOfManyImages(benchmark::State& state)
{
    CompareOpeningGrowth(state, ImagesDm25, 20000);
}
HX_BENCHMARK(OpenDm25FileOfManyImages);

/// A DM2.5 file of `images` images of 2 x 2 signed 16-bit samples, each raised by half its range
/// and so given an intensity calibration of its own as it is loaded.
TemporaryFile SignedImagesDm25(std::uint32_t images)
{
    ByteWriter out(ByteOrder::Big);
    for (std::uint32_t i = 0; i < images; ++i) {
        out.I16(-1).I32(16).U16(2).U16(2).U16(0).U16(1);
        for (int sample = 0; sample < 4; ++sample)
            out.I16(std::int16_t(i % 30000) - 15000);
    }
    out.I16(0).I32(0);
    TemporaryFile file("bench", ".dm");
    File(file.Path(), File::Mode::Update).Write(out.Data());
    return file;
}

/// Every set of the file loaded in turn, as the host's open of a file does.
void LoadEverySet(const std::filesystem::path& path)
{
    const OpenedFile opened(path);
    for (LONG i = 0; i < opened.sets.Count(); ++i)
        opened.Loaded(i);
}

void LoadDm25FileOfManySignedImages(benchmark::State& state)
{
    CompareGrowth(state, SignedImagesDm25, 20000, LoadEverySet);
}
HX_BENCHMARK(LoadDm25FileOfManySignedImages);

/// Every sample file of another format.
std::vector<std::filesystem::path> ForeignSamples()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = HX_SAMPLES_FOLDER;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().parent_path() != folder &&
            entry.path().parent_path().filename() != "dm")
            files.push_back(entry.path());
    return files;
}

void ProbeForeignFiles(benchmark::State& state)
{
    const std::vector<std::filesystem::path> files = ForeignSamples();
    if (files.empty()) {
        state.SkipWithError("The sample files are not there.");
        return;
    }
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.SetParent(engine);
    constexpr std::size_t kHead = 64 * 1024;
    std::vector<Bstr> names;
    for (const std::filesystem::path& file : files)
        names.emplace_back(PathText(file));
    Compare(
        state, {3, "a plain read of each file's first 64 KiB"},
        [&] {
            for (const Bstr& name : names) {
                VARIANT_BOOL result = VARIANT_FALSE;
                benchmark::DoNotOptimize(plugin.Raw()->CanOpen(name.Get(), &result));
            }
        },
        [&] {
            const Memory head = FreshMemory(kHead);
            for (const std::filesystem::path& file : files)
                benchmark::DoNotOptimize(File(file).ReadSomeAt(0, {head.get(), kHead}));
        });
}
HX_BENCHMARK(ProbeForeignFiles);

} // namespace
} // namespace hx::bench
