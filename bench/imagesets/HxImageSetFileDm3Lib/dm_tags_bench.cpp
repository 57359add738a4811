// Reading DM tag streams: against hyperspy's reader, as the tags grow, with groups stored out
// of order, and with image data that must stay in the file.

#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/sinks.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "platform/base/byte_writer.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace hx::bench {
namespace {

using namespace hx::dm;

// GroupedDm4 divides its tag count by this in integers, so the total must be a multiple of 100 or
// the remainder is dropped. 200,000 tags give 2,000 groups.
constexpr int kTagsPerGroup = 100;

/// Gathers what is written, so that a file is written in one call.
class BytesSink : public AbstractSink {
public:
    std::uint64_t GetPosition() override { return bytes_.size(); }
    std::uint64_t GetSize() override { return bytes_.size(); }
    // Appends and reports the full count, so the position and the size are the same number at any
    // moment. The third argument is ignored.
    std::uint64_t Write(const void* buffer, std::uint64_t count, bool) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), begin, begin + count);
        return count;
    }
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
};

/// A DM4 file of `tags` 64-bit reals in groups of 100.
TemporaryFile GroupedDm4(int tags)
{
    const TagGroupRef root = TagGroup::NewGroup();
    for (int g = 0; g < tags / kTagsPerGroup; ++g) {
        // Labels are numbered within their parent, so every group holds the same hundred labels
        // from "Tag 0" to "Tag 99".
        auto group = std::make_unique<TagEntry>(fmt::format("Group {}", g));
        group->SetGroup(TagGroup::NewGroup());
        for (int t = 0; t < kTagsPerGroup; ++t) {
            auto entry = std::make_unique<TagEntry>(fmt::format("Tag {}", t));
            entry->type = PredefinedType(Predefined::Double);
            // The length is set before the data is reached, because the copy below writes eight
            // bytes into the entry's storage.
            entry->SetDataLength(8);
            // The value depends on the tag's number alone: tag 3 holds 1.5 in every group.
            const double value = t * 0.5;
            std::memcpy(EntryData(*entry).Data(), &value, 8);
            group->Group()->AddEntry(std::move(entry));
        }
        root->AddEntry(std::move(group));
    }
    // The stream and this function share the sink, which lets the bytes be taken from it after the
    // tags have been written through the stream.
    auto sink = std::make_shared<BytesSink>();
    RawStream stream(sink);
    WriteTagFile(*root, {4, kLittleEndianOrder}, stream);
    TemporaryFile file("bench", ".dm4");
    File(file.Path(), File::Mode::Update).Write(sink->Data());
    return file;
}

void Parse(const std::filesystem::path& path)
{
    // The stream, the tree and the result are built anew in each call, so a timed parse includes
    // opening the file and freeing the tree.
    RawStream stream(std::make_shared<FileSinkObj>(File(path)));
    TagGroup root(true);
    TagReadResult result;
    ReadTagFile(root, stream, result);
    benchmark::DoNotOptimize(root.NumberOfElements());
}

double Best(const Work& work, int rounds)
{
    // Starting from infinity lets the first round set the result. With no rounds, infinity is what
    // comes back.
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round) {
        // std::clock counts processor time, as Python's process_time does in HyperspySeconds, so
        // time spent waiting is left out on both sides.
        const std::clock_t start = std::clock();
        work();
        best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

/// hyperspy's processor time for parsing the file, the least of three, or none without it.
std::optional<double> HyperspySeconds(const std::filesystem::path& path)
{
    // The Python clock starts after the imports and the opening of the file, so the start of the
    // interpreter is not charged to the peer. The path reaches the script as sys.argv[1], and
    // error text is dropped so that a missing module stays quiet.
    const std::string command =
        fmt::format("/usr/bin/python3 -c \"import sys, time\n"
                    "from hyperspy.io_plugins.digital_micrograph import DigitalMicrographReader\n"
                    "best = 1e9\n"
                    "for _ in range(3):\n"
                    "    with open(sys.argv[1], 'rb') as f:\n"
                    "        start = time.process_time()\n"
                    "        DigitalMicrographReader(f).parse_file()\n"
                    "        best = min(best, time.process_time() - start)\n"
                    "print(best)\" '{}' 2>/dev/null",
                    path.string());
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose stands first in the condition so that it runs even when nothing was read. A status
    // other than zero means that Python failed, for instance on the import.
    if (::pclose(pipe) != 0 || !read)
        return std::nullopt;
    return std::stod(line);
}

void ParseDm4AgainstHyperspy(benchmark::State& state)
{
    const TemporaryFile file = GroupedDm4(200000);
    const std::optional<double> peer = HyperspySeconds(file.Path());
    if (!peer) {
        state.SkipWithError("hyperspy is not installed (scripts/setup --benchmarks)");
        return;
    }
    // Both figures are the least of several rounds, which leaves out rounds disturbed by other
    // work: ten here and three in Python.
    const double ours = Best([&] { Parse(file.Path()); }, 10);
    // The parse was timed above, so the loop does no work and reports that one figure for each
    // iteration.
    for ([[maybe_unused]] auto iteration : state)
        state.SetIterationTime(ours);
    state.SetLabel("hyperspy's parse_file");
    state.counters["ours_ms"] = ours * 1000;
    state.counters["peer_ms"] = *peer * 1000;
    state.counters["ratio"] = ours / *peer;
    // The ratio is our time over the peer's, so 0.05 stands for a twentieth: 100 ms against 2 s
    // would just reach it.
    state.counters["target"] = 0.05;
}
HX_BENCHMARK(ParseDm4AgainstHyperspy);

void ParseDm4Growth(benchmark::State& state)
{
    // Both files have groups of 100, so ten times the tags means ten times the groups, 2,000
    // against 200, and not larger groups.
    const TemporaryFile small = GroupedDm4(20000);
    const TemporaryFile large = GroupedDm4(200000);
    Compare(
        state, kLinearGrowth, [&] { Parse(large.Path()); }, [&] { Parse(small.Path()); });
}
HX_BENCHMARK(ParseDm4Growth);

/// A DM4 file of one sorted group of `count` entries, stored in label order or against it.
TemporaryFile SortedGroupDm4(int count, bool reversed)
{
    ByteWriter body(ByteOrder::Big);
    body.U8(1).U8(0).U64(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        // Six digits with leading zeros make the order of the text that of the numbers. Without
        // them "Label 10" would sort before "Label 9". Reversed, the first of 100,000 entries is
        // "Label 099999".
        const std::string label = fmt::format("Label {:06}", reversed ? count - 1 - i : i);
        body.U8(21).U16(static_cast<std::uint16_t>(label.size())).Text(label);
        // The length counts what follows it in the entry: 4 bytes of code and 8 for the number of
        // type words, 8 for the one type word, and 4 for the value, 24 in all.
        body.U64(12 + 8 + 4).U32(kWordListCode).U64(1).U64(kWordLong).U32(i);
    }
    ByteWriter file(ByteOrder::Big);
    // The length in the header is that of the body alone; the eight zero bytes at the end are not
    // counted.
    file.U32(4).U64(body.Size()).U32(kLittleEndianOrder).Append(body.Data()).U64(0);
    TemporaryFile temporary("bench", ".dm4");
    File(temporary.Path(), File::Mode::Update).Write(file.Data());
    return temporary;
}

void ParseReversedSortedGroup(benchmark::State& state)
{
    const TemporaryFile reversed = SortedGroupDm4(100000, true);
    const TemporaryFile ordered = SortedGroupDm4(100000, false);
    Compare(
        state, {2, "the same group stored in order"}, [&] { Parse(reversed.Path()); },
        [&] { Parse(ordered.Path()); });
}
HX_BENCHMARK(ParseReversedSortedGroup);

std::uint64_t BytesReadByProcess()
{
    // The rchar line counts the bytes that read calls returned, even those served from the page
    // cache, so a cached file cannot hide a read. Where this file does not exist, the result is 0.
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:"))
            return std::stoull(line.substr(6));
    return 0;
}

/// A DM4 file whose "Data" holds 2 GiB, a hole in the file.
TemporaryFile LargeDataDm4()
{
    constexpr std::uint64_t kData = 2ull << 30;
    ByteWriter body(ByteOrder::Big);
    body.U8(1).U8(0).U64(2);
    // The length covers 12 bytes of code and word count, three type words of 8 bytes, and the
    // data. The three words are the array, its element type and its element count, 2 GiB / 4 =
    // 536,870,912 floats.
    body.U8(21).U16(4).Text("Data").U64(12 + 3 * 8 + kData).U32(kWordListCode).U64(3);
    body.U64(kWordArray).U64(kWordFloat).U64(kData / 4);
    // The data starts after the 16 bytes of head fields (4 + 8 + 4) and the body, so the body must
    // be complete before this is computed.
    const std::uint64_t dataAt = 16 + body.Size();
    ByteWriter rest(ByteOrder::Big);
    rest.U8(21).U16(5).Text("After").U64(12 + 8 + 4).U32(kWordListCode).U64(1).U64(kWordLong);
    rest.U32(7);
    ByteWriter head(ByteOrder::Big);
    head.U32(4).U64(body.Size() + kData + rest.Size()).U32(kLittleEndianOrder).Append(body.Data());
    TemporaryFile temporary("bench", ".dm4");
    File out(temporary.Path(), File::Mode::Update);
    out.Write(head.Data());
    // Writing beyond the data creates the hole. The closing zeros are added to the rest only here,
    // after its size went into the head, and so stay uncounted.
    out.WriteAt(dataAt + kData, rest.U64(0).Data());
    out.Close();
    return temporary;
}

void ParseLeavesDataInTheFile(benchmark::State& state)
{
    const TemporaryFile file = LargeDataDm4();
    // Taken once the file is written, so that the difference covers the parsing. The limit of 16
    // MiB is far below the 2 GiB of data, which a parse that loaded it would exceed.
    const std::uint64_t before = BytesReadByProcess();
    MeasurePeakMemory(state, 16 << 20, [&] { Parse(file.Path()); });
    state.counters["read_kb"] = static_cast<double>(BytesReadByProcess() - before) / 1024;
}
HX_BENCHMARK(ParseLeavesDataInTheFile);

} // namespace
} // namespace hx::bench
