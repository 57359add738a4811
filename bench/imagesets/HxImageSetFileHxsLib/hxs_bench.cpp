/*
 * Measures the plug-in for set files in XML: probing, listing, opening and saving them, and
 * reading the frames in the TIFF files that they name. Helpers first write a set file, with its
 * TIFF pages where frames are to be read, or build a set of images in an engine. The benchmarks
 * then run the plug-in beside a reference: pugixml alone for the XML, a bare libtiff loop for the
 * pixels, or the plug-in itself on a smaller or simpler input. Two benchmarks limit the peak
 * memory instead of the time.
 */
#include "bench/imagesets/set_loading.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/images.h"
#include "platform/files/file.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <pugixml.hpp>
#include <tiffio.h>

#include <cstring>

namespace hx::bench {
namespace {

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

/// A set file of 10 channels x 100 Z positions x `times` time points, whose frames lie in one file
/// of 1,000 pages for each tenth of the time points of a channel.
std::string SetFileText(int times)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<ImageSets fileID="Tervane Image Sets" fileVersion="1" fullPath="bench.xml" name="bench">
<ImageSet name="bench" dimensionCount="3" imageCount="10" frameCount="1">
<Dimensions><Dimension dimType="Channels" dimLength="10"/><Dimension dimType="ZPositions" dimLength="100"/>)";
    text += fmt::format(R"(<Dimension dimType="TimePoints" dimLength="{}"/></Dimensions>)", times);
    text += "<ImageData>\n";
    // Channels change slowest and Z positions fastest, which keeps the pages of a file in running
    // order. Time point 23 at Z position 7 of channel 4 is page 3 x 100 + 7 = 307 of
    // frames4_2.tif. With 100 time points there are 100,000 elements.
    for (int c = 0; c < 10; ++c)
        for (int t = 0; t < times; ++t)
            for (int z = 0; z < 100; ++z)
                text += fmt::format(
                    "<SourceData><Location dimIndex=\"0\" dimName=\"Channels\" location=\"{}\"/>"
                    "<Location dimIndex=\"1\" dimName=\"ZPositions\" location=\"{}\"/>"
                    "<Location dimIndex=\"2\" dimName=\"TimePoints\" location=\"{}\"/>"
                    "<FrameSource filePath=\"frames{}_{}.tif\" fileFrame=\"{}\" xSize=\"16\" "
                    "ySize=\"16\" dataType=\"1\" interpretation=\"1\" bitDepth=\"8\"/>"
                    "</SourceData>\n",
                    c, z, t, c, t / 10, (t % 10) * 100 + z);
    return text + "</ImageData></ImageSet></ImageSets>\n";
}

// Writes the XML alone, without the TIFF files that it names, so it serves for opening and probing
// but not for reading frames. FramedSetFile adds those files.
class SetFile {
public:
    explicit SetFile(int times) : file_("bench", ".xml")
    {
        const std::string text = SetFileText(times);
        File(file_.Path(), File::Mode::Update).Write(AsBytes(text));
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

/// What any reader of the file must do: parse it, and look at every attribute.
void ParseAndWalk(const std::filesystem::path& path)
{
    pugi::xml_document document;
    document.load_file(path.c_str());
    // Summing the lengths makes the walk touch the text of every attribute. DoNotOptimize below
    // uses the sum, so that the compiler cannot drop the work.
    struct Walker final : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node& node) override
        {
            for (const pugi::xml_attribute attribute : node.attributes())
                length += std::strlen(attribute.value());
            // Returning false would end the traversal at this node.
            return true;
        }
        std::size_t length = 0;
    } walker;
    document.traverse(walker);
    benchmark::DoNotOptimize(walker.length);
}

void CanOpen(const std::filesystem::path& path)
{
    // The engine and the plug-in are made in each call, so ProbeHxsSet counts their creation as
    // part of the probe.
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.SetParent(engine);
    bool result = false;
    plugin.CanOpen(PathText(path), result);
    benchmark::DoNotOptimize(result);
}

void OpenHxsSet(benchmark::State& state)
{
    // 100 time points give 100,000 frames. The walk is part of the reference because an open has
    // to look at the attributes, which a parse alone does not do.
    const SetFile file(100);
    Compare(
        state, {3, "pugixml's parse and a walk over every attribute"},
        [&] { OpenSetsThroughPlugin(kPlugin, file.Path()); }, [&] { ParseAndWalk(file.Path()); });
}
HX_BENCHMARK(OpenHxsSet);

void OpenHxsSetGrowth(benchmark::State& state)
{
    // 10,000 frames against 100,000, with channels and Z positions unchanged.
    const SetFile small(10);
    const SetFile large(100);
    Compare(
        state, kLinearGrowth, [&] { OpenSetsThroughPlugin(kPlugin, large.Path()); },
        [&] { OpenSetsThroughPlugin(kPlugin, small.Path()); });
}
HX_BENCHMARK(OpenHxsSetGrowth);

void OpenHxsSetMemory(benchmark::State& state)
{
    const SetFile file(100);
    // The parse is measured first because the limit is computed from it. Its document dies with
    // the lambda, so it holds no memory while the open is measured.
    const double parse = PeakRise([&] {
        pugi::xml_document document;
        document.load_file(file.Path().c_str());
    });
    MeasurePeakMemory(state, 1.5 * parse, [&] { OpenSetsThroughPlugin(kPlugin, file.Path()); });
}
HX_BENCHMARK(OpenHxsSetMemory);

void ProbeHxsSet(benchmark::State& state)
{
    const SetFile file(100);
    // The limit leaves a probe little more than one parse: building the 100,000 frames as well, or
    // parsing twice, would not fit in 1.2.
    Compare(
        state, {1.2, "pugixml's parse"}, [&] { CanOpen(file.Path()); },
        [&] {
            pugi::xml_document document;
            document.load_file(file.Path().c_str());
        });
}
HX_BENCHMARK(ProbeHxsSet);

void ListHxsDocuments(benchmark::State& state)
{
    const SetFile file(100);
    Compare(
        state, {1.2, "pugixml's parse"},
        [&] {
            const auto engine = api::Engine::Create(CLSID_HxApplication);
            const auto plugin = api::ImageSetFile::Create(kPlugin);
            plugin.SetParent(engine);
            Variant kinds;
            Variant indices;
            bool has = false;
            // The calls before this one are set-up, yet they lie inside the timed work, so the
            // limit of 1.2 covers the engine, the plug-in and the listing together.
            plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(file.Path()), kinds,
                                                                   indices, has);
            benchmark::DoNotOptimize(has);
        },
        [&] {
            pugi::xml_document document;
            document.load_file(file.Path().c_str());
        });
}
HX_BENCHMARK(ListHxsDocuments);

/// A set of 10 channels x 100 Z positions x `times` time points, each channel an image of 16 x 16
/// pixels, made through the engine.
api::ImageSet SetOfSmallImages(const api::Engine& engine, int times)
{
    const auto set = engine.CreateObject(u"HxImageSet").As<api::ImageSet>();
    for (LONG c = 0; c < 10; ++c) {
        // One image holds all frames of a channel, 100 for each time point: with 100 time points,
        // 10,000 frames of 256 bytes.
        const api::Image image =
            engine.Images().Add(u"frames", 16, 16, 100 * times, Variant(hxptGray8), hxicfNotListed);
        const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
        // The three lengths multiply to the image's frame count, 100 x times x 1. They have to
        // change together with the count given to Add.
        extents.SetLength(hxsdZ, 100);
        extents.SetLength(hxsdTime, times);
        extents.SetLength(hxsdChannel, 1);
        const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
        // Only the channel is set, so the images differ in their place along that dimension and do
        // not overlap in the set.
        location.SetIndex(hxsdChannel, c);
        set.AddImage(image, extents, location);
    }
    return set;
}

void SaveThroughPlugin(const api::ImageSet& set, const std::filesystem::path& path)
{
    // A new plug-in for each save, and unlike in CanOpen it gets no engine as its parent: the set
    // passed in belongs to one already.
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(path), Variant(), 0x100000);
}

/// The same tree as a save of that set builds, with pugixml alone.
void SaveWithPugixml(int times, const std::filesystem::path& path)
{
    // The values are fillers, such as "Channels" for each dimension and 16 for each size. What
    // counts is the number of nodes and attributes, which grows with the same 10 x times x 100
    // frames as the set.
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("ImageSets");
    root.append_attribute("fileID") = "Tervane Image Sets";
    root.append_attribute("fileVersion") = "1";
    pugi::xml_node set = root.append_child("ImageSet");
    for (const char* name : {"name", "description", "experimenter"})
        set.append_attribute(name) = "";
    pugi::xml_node data = set.append_child("ImageData");
    for (int c = 0; c < 10; ++c) {
        for (int t = 0; t < times; ++t) {
            for (int z = 0; z < 100; ++z) {
                pugi::xml_node source = data.append_child("SourceData");
                // The line breaks and tabs are text nodes of the tree, so their building and
                // writing is part of the cost.
                data.append_child(pugi::node_pcdata).set_value("\r\n\t\t\t\t");
                // The order is that of the dimensions: index 0 is the channel, 1 the Z position
                // and 2 the time point.
                const int indices[] = {c, z, t};
                for (int d = 0; d < 3; ++d) {
                    pugi::xml_node location = source.append_child("Location");
                    location.append_attribute("dimIndex") = d;
                    location.append_attribute("dimName") = "Channels";
                    location.append_attribute("location") = indices[d];
                    source.append_child(pugi::node_pcdata).set_value("\r\n\t\t\t\t\t");
                }
                pugi::xml_node frame = source.append_child("FrameSource");
                frame.append_attribute("filePath") = "";
                frame.append_attribute("fileFrame") = -1;
                for (const char* name :
                     {"xSize", "ySize", "dataType", "interpretation", "bitDepth"})
                    frame.append_attribute(name) = 16;
            }
        }
    }
    // format_raw adds no indentation or line breaks, since the text nodes already hold them.
    document.save_file(path.c_str(), "", pugi::format_raw);
}

void SaveHxsSet(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // The set is built before the timing. Its 10 x 100 x 100 = 100,000 frames match the 100 time
    // points given to SaveWithPugixml, and the two numbers must stay equal for a fair ratio.
    const api::ImageSet set = SetOfSmallImages(engine, 100);
    // Each side has its own file, so one never overwrites the output of the other.
    const TemporaryFile ours("bench", ".xml");
    const TemporaryFile peer("bench", ".xml");
    Compare(
        state, {3, "building and saving the tree with pugixml"},
        [&] { SaveThroughPlugin(set, ours.Path()); }, [&] { SaveWithPugixml(100, peer.Path()); });
}
HX_BENCHMARK(SaveHxsSet);

void SaveHxsSetGrowth(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // Both sets live in one engine and are built before the timing, so what is compared is the
    // saving of 10,000 and of 100,000 frames.
    const api::ImageSet small = SetOfSmallImages(engine, 10);
    const api::ImageSet large = SetOfSmallImages(engine, 100);
    const TemporaryFile file("bench", ".xml");
    Compare(
        state, kLinearGrowth, [&] { SaveThroughPlugin(large, file.Path()); },
        [&] { SaveThroughPlugin(small, file.Path()); });
}
HX_BENCHMARK(SaveHxsSetGrowth);

/// Pages of grey samples of one value, `side` pixels square, in strips of `rowsPerStrip` rows.
void WriteGreyPages(const std::filesystem::path& path, int pages, int side, int bits,
                    int rowsPerStrip)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // One row serves for all rows of all pages. Every byte is 7, so a 16-bit sample is 7 x 257 =
    // 1799.
    const std::vector<std::uint8_t> row(std::size_t(side) * std::size_t(bits / 8), 7);
    for (int page = 0; page < pages; ++page) {
        // The fields are set again for each page, because TIFFWriteDirectory leaves a fresh
        // directory without them.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // With as many rows per strip as the page has, the page is a single strip. FrameStack asks
        // for 64 of 1,024 rows and gets 16 strips.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        // Rows go from top to bottom, so that libtiff fills one strip after another.
        for (int y = 0; y < side; ++y)
            TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(row.data()), std::uint32_t(y));
        // Ends the page and starts the next one. Without it the rows of the next page would go to
        // the same image.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

/// The set of SetFileText over its frame files: 100 files of 1,000 pages of 16 x 16 pixels, beside
/// the set file. Its frame sources have no images.
/// A set file of one set whose frames, the "SourceData" elements given, are its Z positions.
std::string ZStackText(std::string_view name, int frames, std::string_view sources)
{
    // The set has one dimension, so the sources must give their position with dimIndex 0, and
    // there should be as many of them as the frames stated here.
    return fmt::format(
        R"(<ImageSets><ImageSet name="{}"><Dimensions><Dimension dimType="ZPositions" )"
        R"(dimLength="{}"/></Dimensions><ImageData>{}</ImageData></ImageSet></ImageSets>)",
        name, frames, sources);
}

class FramedSetFile {
public:
    FramedSetFile() : folder_("bench")
    {
        File(SetPath(), File::Mode::Create).Write(AsBytes(SetFileText(100)));
        // The names and page counts must match what SetFileText writes: k stands for t / 10, which
        // runs from 0 to 9 with the 100 time points used above. That makes 100 files and 100,000
        // pages.
        for (int c = 0; c < 10; ++c)
            for (int k = 0; k < 10; ++k)
                WriteGreyPages(folder_.Path() / fmt::format("frames{}_{}.tif", c, k), 1000, 16, 8,
                               16);
    }

    std::filesystem::path SetPath() const { return folder_.Path() / "bench.xml"; }

private:
    TemporaryFolder folder_;
};

void SaveHxsSetOfFrameFiles(benchmark::State& state)
{
    const FramedSetFile framed;
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.SetParent(engine);
    api::ImageSets sets;
    // Opening lies outside the timed work, so the benchmark compares two saves: one of frames that
    // are known by file and page, one of frames held in images.
    plugin.Open(PathText(framed.SetPath()), sets);
    const api::ImageSet files = sets.Item(Variant(LONG{0}));
    // The same 10 x 100 x 100 frames as in the opened set, so the two saves write the same number
    // of elements.
    const api::ImageSet images = SetOfSmallImages(engine, 100);
    const TemporaryFile file("bench", ".xml");
    Compare(
        state, {1.5, "the save of the same set with images"},
        [&] { SaveThroughPlugin(files, file.Path()); },
        [&] { SaveThroughPlugin(images, file.Path()); });
}
HX_BENCHMARK(SaveHxsSetOfFrameFiles);

// A frame of 16-bit samples is 1024 x 1024 x 2 bytes = 2 MiB, so the 200 frames take 400 MiB.
constexpr int kSide = 1024;
constexpr int kFrames = 200;

/// 200 frames of 1024 x 1024 in 16 bits along Z: a file for each, or one file of 200 pages.
class FrameStack {
public:
    explicit FrameStack(bool onePerFrame) : folder_("bench"), onePerFrame_(onePerFrame)
    {
        std::string sources;
        for (int f = 0; f < kFrames; ++f) {
            // With a file for each frame, each pass writes one page. Otherwise the first pass
            // writes the whole file of 200 pages and later passes only add their source.
            if (onePerFrame_ || f == 0)
                WriteGreyPages(FramePath(f), onePerFrame_ ? 1 : kFrames, kSide, 16, 64);
            // Frame 5 is page 0 of z5.tif in one layout and page 5 of stack.tif in the other. The
            // name is written without its folder, as the set file lies beside the frames.
            sources += fmt::format(
                "<SourceData><Location dimIndex=\"0\" location=\"{}\"/><FrameSource "
                "filePath=\"{}\" fileFrame=\"{}\" xSize=\"{}\" ySize=\"{}\" dataType=\"1\" "
                "interpretation=\"1\" bitDepth=\"16\"/></SourceData>",
                f, FramePath(f).filename().string(), onePerFrame_ ? 0 : f, kSide, kSide);
        }
        File(SetPath(), File::Mode::Create).Write(AsBytes(ZStackText("stack", kFrames, sources)));
    }

    std::filesystem::path SetPath() const { return folder_.Path() / "stack.xml"; }

    std::filesystem::path FramePath(int frame) const
    {
        return folder_.Path() / (onePerFrame_ ? fmt::format("z{}.tif", frame) : "stack.tif");
    }

    /// A bare libtiff loop over the frames, each into its place in memory of its own, as the
    /// host keeps every frame that it reads.
    void ReadWithLibtiff() const
    {
        const std::size_t bytes = std::size_t(kSide) * kSide * 2;
        const Memory frames = FreshMemory(bytes * kFrames);
        // Declared outside the loop because the handle stays open from frame to frame when all
        // pages are in one file.
        TIFF* tiff = nullptr;
        for (int f = 0; f < kFrames; ++f) {
            // With one file, the first frame opens it at page 0 and each later frame moves one
            // page on, so no page is searched for from the start.
            if (onePerFrame_ || f == 0)
                tiff = TIFFOpen(FramePath(f).c_str(), "r");
            else
                TIFFReadDirectory(tiff);
            const tstrip_t strips = TIFFNumberOfStrips(tiff);
            std::uint8_t* frame = frames.get() + std::size_t(f) * bytes;
            // TIFFReadEncodedStrip returns the number of bytes decoded, and -1 asks for the whole
            // strip. Sixteen strips of 64 x 1024 x 2 = 131,072 bytes add up to the 2 MiB of the
            // frame.
            tmsize_t offset = 0;
            for (tstrip_t s = 0; s < strips; ++s)
                offset += TIFFReadEncodedStrip(tiff, s, frame + offset, -1);
            // Mirrors the opening: after each frame when it has a file of its own, otherwise after
            // the last one.
            if (onePerFrame_ || f == kFrames - 1)
                TIFFClose(tiff);
        }
    }

private:
    TemporaryFolder folder_;
    bool onePerFrame_;
};

void ReadHxsFramesOnDemand(benchmark::State& state)
{
    // The argument selects the layout: 1 for a file for each frame, 0 for one file of all pages.
    // Writing the 400 MiB happens here, before the timing.
    const FrameStack stack(state.range(0) != 0);
    Compare(
        state, {1.25, "a bare libtiff loop"},
        [&] { LoadSetThroughPlugin(kPlugin, stack.SetPath(), hxicfFramesOnDemand); },
        [&] { stack.ReadWithLibtiff(); });
}
HX_BENCHMARK(ReadHxsFramesOnDemand)->ArgName("filePerFrame")->Arg(1)->Arg(0);

void LoadHxsFramesAtOnce(benchmark::State& state)
{
    const FrameStack stack(state.range(0) != 0);
    // The work differs from ReadHxsFramesOnDemand in the flags alone: 0 has the set loaded at
    // once, and the limit is wider, 1.5 against 1.25.
    Compare(
        state, {1.5, "a bare libtiff loop"},
        [&] { LoadSetThroughPlugin(kPlugin, stack.SetPath(), 0); },
        [&] { stack.ReadWithLibtiff(); });
}
HX_BENCHMARK(LoadHxsFramesAtOnce)->ArgName("filePerFrame")->Arg(1)->Arg(0);

/// One frame of the open set read on demand: its frame in the host, and no more than a strip of
/// the file beside it.
void ReadHxsFrameMemory(benchmark::State& state)
{
    const FrameStack stack(false);
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(kPlugin);
    plugin.SetParent(engine);
    api::ImageSets sets;
    plugin.Open(PathText(stack.SetPath()), sets);
    // The last set in the collection is the one taken, whatever number of sets it holds.
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
    // The new location has no index set, and is used to reach the image that holds the frames of
    // the stack.
    const api::Image image =
        set.FrameSource(api::ImageSetLocations::Create(CLSID_HxImageSetLocations)).Image();
    // The first read opens the file and indexes its pages, which later frames share.
    benchmark::DoNotOptimize(
        image.CreateDataAccess(Variant(), hxiiAllChannels, 0).RowPointer(0, hxdaRead));
    const double frame = double(kSide) * kSide * 2;
    // A strip is 64 rows of 1,024 samples of 2 bytes, or 131,072 bytes, and must follow the strip
    // height that FrameStack writes. With the frame of 2,097,152 bytes the limit is 2,228,224.
    const double strip = 64.0 * kSide * 2;
    MeasurePeakMemory(state, frame + strip, [&] {
        // Frame 100 has not been read before. Frame 0 is already in the host and would show no
        // cost.
        benchmark::DoNotOptimize(
            image.CreateDataAccess(Variant(), hxiiAllChannels, 100).RowPointer(0, hxdaRead));
    });
    sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
}
HX_BENCHMARK(ReadHxsFrameMemory);

/// Small pages, each a frame of one Z stack: in one file, or the nth page of each of `files` in
/// turn.
class PageStack {
public:
    explicit PageStack(int pages, int files = 1) : folder_("bench")
    {
        // The pages are shared out by integer division, so pages should be a multiple of files.
        // 5,000 pages in two files make 2,500 in each.
        for (int file = 0; file < files; ++file)
            WriteGreyPages(folder_.Path() / fmt::format("pages{}.tif", file), pages / files,
                           kPageSide, 8, kPageSide);
        std::string sources;
        // The remainder picks the file and the quotient the page: with two files, frame 7 is page
        // 3 of pages1.tif. With one file, the page is the frame.
        for (int frame = 0; frame < pages / files * files; ++frame)
            sources +=
                fmt::format("<SourceData><Location dimIndex=\"0\" location=\"{}\"/><FrameSource "
                            "filePath=\"pages{}.tif\" fileFrame=\"{}\" xSize=\"{}\" ySize=\"{}\" "
                            "dataType=\"1\" interpretation=\"1\" bitDepth=\"8\"/></SourceData>",
                            frame, frame % files, frame / files, kPageSide, kPageSide);
        File(SetPath(), File::Mode::Create).Write(AsBytes(ZStackText("pages", pages, sources)));
    }

    std::filesystem::path SetPath() const { return folder_.Path() / "pages.xml"; }

private:
    static constexpr int kPageSide = 16;
    TemporaryFolder folder_;
};

void ReadHxsPagesGrowth(benchmark::State& state)
{
    // Four times the pages may cost up to five times as much. A reader that walked from the first
    // page to each frame would need about sixteen times.
    const PageStack small(2500);
    const PageStack large(10000);
    Compare(
        state, {5, "2,500 pages of the same file"},
        [&] { LoadSetThroughPlugin(kPlugin, large.SetPath(), hxicfFramesOnDemand); },
        [&] { LoadSetThroughPlugin(kPlugin, small.SetPath(), hxicfFramesOnDemand); });
}
HX_BENCHMARK(ReadHxsPagesGrowth);

void ReadHxsPagesTakingTurns(benchmark::State& state)
{
    // Neighbouring frames come from different files, while the number of pages is the same on both
    // sides. A reader that kept just one file open would have to reopen one for every frame and
    // miss the limit.
    const PageStack turns(5000, 2);
    const PageStack one(5000);
    Compare(
        state, {1.5, "5,000 pages of one file"},
        [&] { LoadSetThroughPlugin(kPlugin, turns.SetPath(), hxicfFramesOnDemand); },
        [&] { LoadSetThroughPlugin(kPlugin, one.SetPath(), hxicfFramesOnDemand); });
}
HX_BENCHMARK(ReadHxsPagesTakingTurns);

constexpr int kTileSide = 256;
/// The rectangle read: 8 x 8 tiles.
constexpr int kAreaSide = 2048;

/// One level of `across` x `across` tiles of 256 x 256, placed by their scan positions or on a
/// regular grid. Only the tiles that meet the rectangle from the level's origin have files.
class TileLevel {
public:
    TileLevel(int across, bool regular) : folder_("bench")
    {
        const int side = across * kTileSide;
        std::string locations;
        std::string sources;
        // Tiles are numbered row by row: with 32 across, tile 37 has x = 5 and y = 1, and its
        // corner lies at (1280, 256).
        for (int t = 0; t < across * across; ++t) {
            const int x = t % across;
            const int y = t / across;
            locations +=
                fmt::format(R"(<ScanLocation locationIndex="{}" xPosition="{}" yPosition="{}"/>)",
                            t, x * kTileSide, y * kTileSide);
            sources += fmt::format(
                R"(<SourceData><Location dimIndex="0" location="{}"/><Location dimIndex="1" )"
                R"(location="0"/><FrameSource filePath="t{}.tif" fileFrame="0" xSize="{}" )"
                R"(ySize="{}" dataType="1" interpretation="1" bitDepth="8"/></SourceData>)",
                t, t, kTileSide, kTileSide);
            // The tile is already listed in the XML at this point; only its file is left out. Of
            // 1,024 or 16,384 tiles, 64 get a file, so a read beyond the rectangle would look for
            // files that do not exist.
            if (x * kTileSide >= kAreaSide || y * kTileSide >= kAreaSide)
                continue;
            const std::filesystem::path path = TilePath(t);
            // Pushed in tile order, so the list holds the rectangle row by row, 8 tiles to a row.
            // ReadWithLibtiff computes places from the index in this list, which needs a level of
            // at least 8 tiles across.
            tiles_.push_back(path);
            WriteGreyPages(path, 1, kTileSide, 8, kTileSide);
        }
        // The size {1} serves as native size and as extent, since the one resolution is the full
        // one: 32 x 256 = 8,192 pixels, or 32,768 for 128 tiles. The scanType {2} is 1 for the
        // regular grid and 17 otherwise.
        const std::string text = fmt::format(
            R"(<ImageSets><ImageSet name="slide"><Dimensions><Dimension dimType="ScanPositions" )"
            R"(dimLength="{0}"/><Dimension dimType="UserDefined1" dimLength="1"/></Dimensions>)"
            R"(<Resolutions nativeWidth="{1}" nativeHeight="{1}"><Resolution xResolution="1" )"
            R"(yResolution="1" xExtent="{1}" yExtent="{1}"><ScanPositions scanType="{2}" )"
            R"(xNumber="{3}" yNumber="{3}" xExtent="{4}" yExtent="{4}">{5}</ScanPositions>)"
            R"(</Resolution></Resolutions><ImageData>{6}</ImageData></ImageSet></ImageSets>)",
            across * across, side, regular ? 1 : 17, across, kTileSide, locations, sources);
        File(SetPath(), File::Mode::Create).Write(AsBytes(text));
        const auto plugin = api::ImageSetFile::Create(kPlugin);
        plugin.SetParent(engine_);
        // The image is opened once in the constructor and kept, so ReadArea is timed without the
        // parsing of the XML, which is much longer for the larger level.
        plugin.As<api::MultipleDocumentFile>().OpenDocument(PathText(SetPath()), Variant(LONG{0}),
                                                            0, image_);
    }

    std::filesystem::path SetPath() const { return folder_.Path() / "slide.xml"; }
    std::filesystem::path TilePath(int tile) const
    {
        return folder_.Path() / fmt::format("t{}.tif", tile);
    }

    /// The rectangle at full resolution, through a view of the large image.
    void ReadArea() const
    {
        // The corners are inclusive, so 0 to 2047 is 2,048 pixels each way, and the scale of 1.0
        // asks for them unreduced. The view is made in each call and released at its end.
        const api::ImageData view = image_.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(), hxiiAllChannels, 0,
            HXU::MakeArray({LONG{0}, LONG{0}, LONG{kAreaSide - 1}, LONG{kAreaSide - 1}}),
            HXU::MakeArray({1.0, 1.0}), 0, hxvfReadOnly);
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    }

    /// Each tile file that meets the rectangle, opened, read and closed into its place.
    void ReadWithLibtiff() const
    {
        const Memory area = FreshMemory(std::size_t(kAreaSide) * kAreaSide);
        // One buffer serves for all tiles. Strip 0 fills it, because the tile files are written
        // with one strip of 256 rows.
        std::vector<std::uint8_t> tile(std::size_t(kTileSide) * kTileSide);
        for (std::size_t t = 0; t < tiles_.size(); ++t) {
            TIFF* tiff = TIFFOpen(tiles_[t].c_str(), "r");
            TIFFReadEncodedStrip(tiff, 0, tile.data(), -1);
            TIFFClose(tiff);
            // With 8 tiles to a row, tile 10 of the list goes to x = 2 x 256 = 512 and y = 1 x 256
            // = 256.
            const std::size_t x = t % (kAreaSide / kTileSide) * kTileSide;
            const std::size_t y = t / (kAreaSide / kTileSide) * kTileSide;
            // Copied row by row, because a row of the rectangle is 2,048 bytes long and the tile
            // fills 256 of them.
            for (int r = 0; r < kTileSide; ++r)
                std::memcpy(area.get() + (y + std::size_t(r)) * kAreaSide + x,
                            tile.data() + std::size_t(r) * kTileSide, kTileSide);
        }
    }

private:
    TemporaryFolder folder_;
    std::vector<std::filesystem::path> tiles_;
    // Members are destroyed in reverse order: the image goes before the engine it came from, and
    // the folder with the tile files goes last. Keep this order when adding members.
    api::Engine engine_ = api::Engine::Create(CLSID_HxApplication);
    api::Image image_;
};

void ReadHxsTileRectangle(benchmark::State& state)
{
    // 32 x 32 tiles placed by their scan positions, of which both sides read the same 64.
    const TileLevel level(32, false);
    Compare(
        state, {1.3, "a bare libtiff loop over the tile files"}, [&] { level.ReadArea(); },
        [&] { level.ReadWithLibtiff(); });
}
HX_BENCHMARK(ReadHxsTileRectangle);

void ReadHxsTileRectangleOfLargeGrid(benchmark::State& state)
{
    const TileLevel small(32, false);
    // 16,384 tiles against 1,024, with the same 64 tiles in the rectangle. A read that looked at
    // every tile of the level would do sixteen times the looking up. The levels also differ in
    // kind, regular against placed by position.
    const TileLevel large(128, true);
    Compare(
        state, {1.2, "the same rectangle of 1,024 tiles"}, [&] { large.ReadArea(); },
        [&] { small.ReadArea(); });
}
HX_BENCHMARK(ReadHxsTileRectangleOfLargeGrid);

} // namespace
} // namespace hx::bench
