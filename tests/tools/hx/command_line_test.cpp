/*
 * Runs the hx program in child processes and checks what it gives back: exit code, output, error
 * text and the files on disk. Most tests make small images in a scratch folder, run a command
 * through Hx or Output and read the results again. The sample test runs a dump of each image
 * sample, several at a time, and compares hashes with a manifest, with two tables naming the
 * samples that differ or are refused. The tests of signals and unwritable streams need a process
 * that is still running, so they start it with StartHx and collect its end with StatusOf.
 */
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/replacement.h"
#include "tests/HxStreamLib/formats/lei/support/lei_files.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/samples.h"
#include "tests/support/streams.h"
#include "tests/tools/hx/hx_program.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::UnorderedElementsAre;

// Tests that need a prepared folder of many files derive from this fixture again, as CancelTest
// does.
struct CommandLineTest : StreamTest {
    CommandLineTest() : StreamTest(u"HxStreamLib.HxStream") {}

    // Static, so that StartHx, which is no member of the fixture, can ask for the path too.
    static fs::path Program() { return HxProgram(); }

    /// What a command that must succeed prints.
    static std::vector<std::string> NamesIn(const fs::path& folder)
    {
        // Gives bare names, hidden ones included, so a leftover staging folder makes a comparison
        // fail. A directory iterator promises no order, which is why callers compare with
        // UnorderedElementsAre.
        std::vector<std::string> names;
        for (const fs::path& file : fs::directory_iterator(folder))
            names.push_back(file.filename());
        return names;
    }

    // Several tests rest on this picture's content: 280 by 200 pixels of 0.5 µm, and 8 regions at
    // the automatic threshold 110:255. Another picture would need new numbers there.
    const fs::path cells = SourceFolder() / "examples" / "cells.png";
};

TEST_F(CommandLineTest, ListsOnlyFormatsThatHaveAClass)
{
    // The line break in the patterns matters: a format listed as "read, write" does not match
    // "read" followed directly by the end of the line, so the patterns for tga and flf hold for
    // read-only formats alone.
    const std::string formats = Output({"formats"});
    EXPECT_THAT(formats, ContainsRegex("\\*\\.png +read, write\n"));
    EXPECT_THAT(formats, ContainsRegex("\\*\\.tga +read\n"));
    EXPECT_THAT(formats, ContainsRegex("Flat File +\\*\\.flf +read\n"));
    EXPECT_THAT(formats, Not(HasSubstr("dm3")));
}

TEST_F(CommandLineTest, DescribesAFileAsJson)
{
    // The whole object is compared, so a key that is added, renamed or missing fails here as well
    // as a wrong value.
    const auto info = nlohmann::json::parse(Output({"info", cells, "--json"}));
    EXPECT_EQ(info, nlohmann::json::parse(R"({
        "width": 280, "height": 200, "frames": 1, "channels": 1, "bitsPerChannel": 8,
        "sampleType": "uint8", "pixelSize": [0.5, 0.5], "unit": "µm", "intensityPoints": null,
        "attributes": {}})"));

    // The texts hold a letter outside ASCII and a line break. They go in as UTF-16, through a TIFF
    // file, and have to come out of the JSON as the same UTF-8.
    const api::Image image = NoiseImage(hxptGray8, 2, 2);
    image.SetTitle(u"Zellkerne, gefärbt");
    image.SetDescription(u"Fixed.\nStained.");
    const auto texts = nlohmann::json::parse(Output({"info", Write("a.tif", image), "--json"}));
    EXPECT_EQ(texts["attributes"]["Title"], "Zellkerne, gefärbt");
    EXPECT_EQ(texts["attributes"]["Description"], "Fixed.\nStained.");
    // An attribute that was not set has no key at all, rather than an empty text.
    EXPECT_FALSE(texts["attributes"].contains("Artist"));
}

TEST_F(CommandLineTest, DescribesTheHeaderOfAFileWhosePixelsAreCutOff)
{
    // The pixels take 40 × 30 × 3 = 3600 bytes and noise hardly compresses, so in both formats a
    // cut after 2000 bytes falls among the pixels and leaves the header whole. A smaller image
    // could give a file shorter than 2000 bytes, and the copy would then read past its end.
    const api::Image image = NoiseImage(hxptRGB8, 40, 30);
    for (const std::string_view name : {"a.png", "a.bmp"}) {
        const Bytes whole = ReadWholeFile(Write(std::string(name), image));
        const fs::path cut =
            MakeFile(fmt::format("cut-{}", name), Bytes(whole.begin(), whole.begin() + 2000));
        const ProgramResult result = Hx({"info", cut, "--json"});
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_EQ(result.errors, "") << name;
        const auto json = nlohmann::json::parse(result.output);
        EXPECT_EQ(json["width"], 40) << name;
        EXPECT_EQ(json["height"], 30) << name;
        EXPECT_EQ(json["channels"], 3) << name;
        EXPECT_EQ(json["sampleType"], "uint8") << name;
        // The same file must fail once its pixels are wanted, which shows that the cut did reach
        // them.
        EXPECT_EQ(Hx({"dump", cut, "-"}).exitCode, 1) << name;
    }
}

TEST_F(CommandLineTest, SaysWhenNoFormatIsRegisteredForAnExtension)
{
    const fs::path unknown = MakeFile("a.xyz", Bytes{1, 2, 3});
    for (const std::string_view command : {"info", "dump"}) {
        const ProgramResult result = Hx({std::string(command), unknown, "-"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.errors, HasSubstr("a.xyz: no format is registered for .xyz; "));
    }
    // A format that is registered says what it found wrong, and so does flat files' class.
    EXPECT_THAT(Hx({"info", MakeFile("a.tif", Bytes{1, 2, 3})}).errors,
                Not(HasSubstr("no format is registered")));
    EXPECT_THAT(Hx({"info", MakeFile("a.flf", Bytes{1, 2, 3})}).errors,
                Not(HasSubstr("no format is registered")));
    // So does a library of image sets that refuses a file of its own kind.
    const std::string notASet =
        R"(<?xml version="1.0"?><ImageSets fileID="Other" fileVersion="1"/>)";
    // The text is well-formed XML with a foreign fileID, so the refusal comes from its content and
    // not from the parser. File name, reason and code must all reach the user.
    const ProgramResult refused =
        Hx({"info", MakeFile("a.xml", Bytes(notASet.begin(), notASet.end()))});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.errors, HasSubstr("a.xml: "));
    EXPECT_THAT(refused.errors, HasSubstr("not a set file"));
    EXPECT_THAT(refused.errors, HasSubstr("(0x8440CB28)"));
    const ProgramResult damaged = Hx({"info", MakeFile("a.dm3", Bytes(64, 'x'))});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_THAT(damaged.errors, HasSubstr("a.dm3: "));
    EXPECT_THAT(damaged.errors, Not(HasSubstr("no format is registered")));
}

/// Samples whose dump is not what the file stores, and why. Their format's tests check the values.
/// Signed samples are not among them: they are dumped raised by half their range, and checked so.
const std::map<std::string_view, std::string_view> kNotAsStored = {
    {"avi/rle8.avi", "palette expanded"},
    {"bmp/palette1.bmp", "1 bit as 0 and 255"},
    {"bmp/palette4.bmp", "4 bits scaled"},
    {"bmp/rgb565.bmp", "5 and 6 bits scaled"},
    {"dm/rgb.dm3", "alpha dropped"},
    {"fits/scaled.fits", "rounded once, where the manifest's reader rounds in 32-bit floats"},
    {"lsm/head.lsm", "fourth sample dropped"},
    {"pict/rgba32.pct", "alpha dropped"},
    {"png/grey-alpha8.png", "alpha dropped"},
    {"png/grey1.png", "1 bit scaled"},
    {"png/grey4-interlaced.png", "4 bits scaled"},
    {"png/text.png", "4 bits scaled"},
    {"png/palette2-odd-size.png", "palette expanded"},
    {"png/palette8-transparent.png", "palette expanded"},
    {"png/rgba16.png", "alpha dropped"},
    {"tga/rgb16.tga", "5 bits scaled"},
    {"tga/rgba32-rle.tga", "alpha dropped"},
    {"tiff/bilevel-miniswhite.tif", "1 bit scaled"},
    {"tiff/bilevel-packbits.tif", "1 bit scaled"},
    {"tiff/ccitt-g3.tif", "1 bit scaled"},
    {"tiff/ccitt-g4.tif", "1 bit scaled"},
    {"tiff/cmyk8.tif", "K dropped"},
    {"tiff/grey4.tif", "4 bits scaled"},
    {"tiff/palette4.tif", "4-bit indices scaled, their colours kept as a palette"},
};

/// Samples that are refused, with a part of the message that says why.
const std::map<std::string_view, std::string_view> kRefused = {
    {"dicom/dose32-multiframe.dcm", "32 bits"},
    {"dicom/mr-big-endian.dcm", "big-endian"},
    {"dicom/mr-rle.dcm", "run-length"},
    {"dicom/rgb-jpeg.dcm", "compressed"},
    {"ics/chromosomes.ics", "only the properties"},
    {"ics/grains.ics", "only the properties"},
    {"jpeg/cmyk.jpg", "CMYK"},
    {"jpeg2000/codestream.j2k", "no known format"},
    {"ome-multifile/companion/multifile.companion.ome", "no known format"},
    {"tiff/grey-alpha8.tif", "2 samples"},
};

/// What hx made of a sample: its dump, and its description where the dump is not as stored.
struct SampleRun {
    // The key into kRefused, kNotAsStored and the manifest.
    std::string name;
    // Its output is emptied once it is hashed; exit code and errors stay for the checks.
    ProgramResult dump;
    // For signed samples this is the hash after LowerSigned, so that it can be compared with the
    // manifest.
    std::string dumpSha256;
    // Set for refused, not-as-stored and signed samples; for the others no second process is run.
    std::optional<ProgramResult> info;
};

/// The bytes of a dump of signed samples of `dtype` with the raise taken back: the top bit of each
/// sample flipped.
void LowerSigned(std::string& dump, std::string_view dtype)
{
    // Expects a signed type: whatever is neither int8 nor int16 counts as four bytes wide.
    const std::size_t size = dtype == "int8" ? 1 : dtype == "int16" ? 2 : 4;
    // Samples are little-endian, so the top byte is the last of each. An int16 of -1 is dumped
    // raised by 32768 as FF 7F; flipping the top bit of the byte at index 1 gives FF FF, which is
    // -1 again. The next sample's top byte is at index 3. An empty dump is left as it is.
    for (std::size_t at = size - 1; at < dump.size(); at += size)
        dump[at] = char(dump[at] ^ 0x80);
}

bool IsSigned(const std::string& name)
{
    // Unsigned types begin with "uint" and so do not match.
    return FactsOf(name).dtype.starts_with("int");
}

// Makes the dump and, where the hash alone cannot settle the matter, the description. It runs in
// several threads at once, so it gathers results and leaves the expectations to the test.
SampleRun RunOnSample(const std::string& name)
{
    SampleRun run{name, Hx({"dump", Sample(name), "-"})};
    // This has to come before the hash, since the manifest's hash is of the signed values.
    if (IsSigned(name))
        LowerSigned(run.dump.output, FactsOf(name).dtype);
    // Taking the text out of the run frees it after hashing; otherwise the dumps of all samples
    // would stay in memory until the last one is done. The temporary lives to the end of this
    // statement, so the bytes are still there while they are hashed.
    run.dumpSha256 = Sha256(AsBytes(std::exchange(run.dump.output, {})));
    if (kRefused.contains(name) || kNotAsStored.contains(name) || IsSigned(name))
        run.info = Hx({"info", Sample(name), "--json"});
    return run;
}

/// Runs hx on a few samples at a time, since a sanitized process takes long to start.
std::vector<SampleRun> RunOnSamples(const std::vector<std::string>& names)
{
    // The limit on processes that run side by side, and so also on dumps held in memory before
    // they are hashed.
    constexpr std::size_t kAtOnce = 4;
    std::deque<std::future<SampleRun>> pending;
    std::vector<SampleRun> runs;
    for (const std::string& name : names) {
        if (pending.size() == kAtOnce) {
            // Waits for the oldest run, even if a later one is finished. That costs a little time
            // but keeps the results in the order of the names.
            runs.push_back(pending.front().get());
            pending.pop_front();
        }
        // Without std::launch::async the library may put the call off until get(), and the samples
        // would then run one after another.
        pending.push_back(std::async(std::launch::async, RunOnSample, name));
    }
    // Up to kAtOnce runs are still open when the names are used up.
    for (std::future<SampleRun>& run : pending)
        runs.push_back(run.get());
    return runs;
}

/// A sample whose pixels are not dumped as stored must still be described with the size of the
/// file; a refused one, where it can be described at all.
void ExpectSizeOf(const std::string& name, const ProgramResult& info)
{
    // A refused sample may fail here too, so its exit code is not checked; if it can be described,
    // its size still has to be right.
    if (!kRefused.contains(name)) {
        EXPECT_EQ(info.exitCode, 0) << name << ": " << info.errors;
    }
    // A failed command leaves no JSON to parse, and parsing would throw.
    if (info.exitCode != 0)
        return;
    const SampleFacts facts = FactsOf(name);
    const auto json = nlohmann::json::parse(info.output);
    if (!json.contains("width")) {
        // Only an image-set library reads it: the first set has the file's planes.
        const auto& set = json["sets"][0];
        EXPECT_EQ(set["width"], facts.width) << name;
        EXPECT_EQ(set["height"], facts.height) << name;
        // The manifest counts planes as one number, while a set splits them over its dimensions: 2
        // channels, 5 z steps and 3 times at one position and site make 2 × 5 × 3 = 30 planes.
        const int planes = set["channels"].size() * set["z"].get<int>() * set["time"].get<int>() *
                           set["positions"].get<int>() * set["sites"].get<int>();
        EXPECT_EQ(planes, facts.frames) << name;
        return;
    }
    EXPECT_EQ(json["width"], facts.width) << name;
    EXPECT_EQ(json["height"], facts.height) << name;
    EXPECT_EQ(json["frames"], facts.frames) << name;
}

/// Signed samples come with the intensity calibration that gives their values back.
void ExpectSignedCalibration(const std::string& name, const ProgramResult& info)
{
    // ExpectSizeOf runs first and has already reported this failure.
    if (info.exitCode != 0)
        return;
    const auto json = nlohmann::json::parse(info.output);
    // An image has the calibration at the top level, a set library's answer has it in each set.
    // The JSON is const, so the lookup adds nothing and the key must exist.
    const auto& described = json.contains("intensityPoints") ? json : json["sets"][0];
    const std::string dtype = FactsOf(name).dtype;
    // Half of the type's range, which is what the dump was raised by. The largest one is written
    // as a double because 2147483648 does not fit in a 32-bit int.
    const double half = dtype == "int8" ? 128 : dtype == "int16" ? 32768 : 2147483648.0;
    // The points are pairs of stored level and real value. For int8 they are 0, -128, 255, 127:
    // level 0 stands for -128 and level 255 for 127. JSON numbers compare by value, so it makes no
    // difference whether hx prints them as integers or as fractions.
    EXPECT_EQ(described["intensityPoints"], nlohmann::json({0, -half, 2 * half - 1, half - 1}))
        << name;
}

TEST_F(CommandLineTest, ReadsEverySampleAsOtherReadersDoOrSaysWhyNot)
{
    SKIP_WITHOUT_SAMPLES();
    // The others are no images, or broken ones.
    std::vector<std::string> images;
    // Relies on the manifest giving a width of 0 or less to whatever cannot be read as an image.
    std::ranges::copy_if(SampleNames(), std::back_inserter(images),
                         [](const std::string& name) { return FactsOf(name).width > 0; });

    for (const SampleRun& run : RunOnSamples(images)) {
        if (kRefused.contains(run.name)) {
            EXPECT_EQ(run.dump.exitCode, 1) << run.name;
            EXPECT_THAT(run.dump.errors, HasSubstr(kRefused.at(run.name))) << run.name;
        } else {
            EXPECT_EQ(run.dump.exitCode, 0) << run.dump.errors;
            // Of some sets the manifest gives no values.
            const std::string& expected = FactsOf(run.name).pixelSha256;
            if (expected != "-") {
                // This checks both ways. A sample missing from kNotAsStored must match the
                // manifest, and one listed there must not, so an entry that no longer applies
                // fails until it is removed. Comparing a bool also keeps two long hashes out of
                // the message; the name says enough.
                EXPECT_EQ(run.dumpSha256 == expected, !kNotAsStored.contains(run.name)) << run.name;
            }
        }
        if (run.info)
            ExpectSizeOf(run.name, *run.info);
        // Signed samples were compared after the raise was taken back, so this is where it is
        // shown that a user can take it back as well.
        if (run.info && IsSigned(run.name) && !kRefused.contains(run.name))
            ExpectSignedCalibration(run.name, *run.info);
    }
}

TEST_F(CommandLineTest, AConvertedStackDumpsTheSameSamples)
{
    // Frames of more than a megabyte go out unbuffered.
    for (const int side : {7, 600}) {
        // With 6 bytes a pixel, a frame of 7 × 5 has 210 bytes and one of 600 × 598 has 2,152,800,
        // so the two rounds fall on either side of a megabyte.
        const api::Image image = NoiseImage(hxptRGB16, side, side - 2, 3);
        // The name has letters outside ASCII and a space, and must reach the file system
        // unchanged. The second round writes to the same names as the first, hence --force on both
        // commands that write a file.
        const fs::path copy = folder / "клетки 2.tif";
        Output({"convert", Write("a.tif", image), copy, "--compression", "lzw", "--force"});

        EXPECT_EQ(Open(copy).Compression(), hxscLZW);
        // Standard output and a file are checked separately, since both must carry the samples
        // without any change, such as to bytes that look like line ends.
        EXPECT_EQ(Output({"dump", copy, "-"}), AsText(PixelBytes(image)));
        Output({"dump", copy, folder / "raw", "--force"});
        EXPECT_EQ(ReadWholeFile(folder / "raw"), PixelBytes(image));
    }
}

TEST_F(CommandLineTest, UnsignedLongsKeepTheirWholeRangeInFits)
{
    // The values lie around the middle of the range: 2147483648 is the first that would turn
    // negative if it were taken for a signed number. A double holds each of them exactly.
    const std::vector<double> values = {0, 1, 2147483647, 2147483648, 4294967295};
    // A dump gives the low byte first, so the expected bytes are written in that order whatever
    // the machine's own order is.
    ByteWriter samples(ByteOrder::Little);
    for (const double value : values)
        samples.U32(std::uint32_t(value));
    const fs::path copy = folder / "copy.fits";
    Output({"convert", Write("a.tif", MakeImage(hxptGray32, 5, 1, values)), copy});

    EXPECT_EQ(Output({"dump", copy, "-"}), AsText(samples.Data()));
    const nlohmann::json info = nlohmann::json::parse(Output({"info", copy, "--json"}));
    EXPECT_EQ(info["sampleType"], "uint32");
    // No calibration may be left over: the samples are described as plain unsigned numbers, unlike
    // the raised samples of signed types.
    EXPECT_EQ(info["intensityPoints"], nullptr);
}

TEST_F(CommandLineTest, AFailedConversionLeavesTheDestinationAsItWas)
{
    const Bytes precious = {1, 2, 3};
    const fs::path destination = MakeFile("b.png", precious);
    const fs::path floats = Write("a.tif", NoiseImage(hxptGrayFloat, 4, 4));

    // Three ways to fail: no --force, a sample type that PNG cannot take, and a file size limit
    // that stops the writing midway. The limit is set in a shell that then becomes hx, so the test
    // program keeps its own. "sh" fills $0, which makes "$@" begin with the program. Passing the
    // limit raises SIGXFSZ, which ends a process by default, yet exit code 1 and a message are
    // expected.
    const ProgramResult failures[] = {
        Hx({"convert", cells, destination}),
        Hx({"convert", floats, destination, "--force"}),
        RunProgram("/bin/sh", {"-c", R"(ulimit -f 8; exec "$@")", "sh", Program(), "convert", cells,
                               destination, "--force"}),
    };
    for (const ProgramResult& result : failures) {
        EXPECT_EQ(result.exitCode, 1);
        // The pattern has to match the whole text, so exactly one line is allowed: it names the
        // destination and ends in a code of eight hexadecimal digits.
        EXPECT_THAT(result.errors, MatchesRegex("hx: [^\n]*b\\.png: [^\n]+ \\(0x[0-9A-F]{8}\\)\n"));
    }
    EXPECT_EQ(ReadWholeFile(destination), precious);
    // Nothing unfinished may be left beside the destination either.
    EXPECT_THAT(NamesIn(folder.Path()), UnorderedElementsAre("a.tif", "b.png"));

    // A new file does not normally get execute permission, so finding these permissions after the
    // replacement shows that they were carried over from the old file.
    fs::permissions(destination, fs::perms::owner_all);
    Output({"convert", cells, destination, "--force"});
    EXPECT_EQ(Open(destination).Width(), 280);
    EXPECT_EQ(fs::status(destination).permissions(), fs::perms::owner_all);
}

TEST_F(CommandLineTest, ConvertingAFolderOntoItselfLosesNoImage)
{
    Write("a.bmp", NoiseImage(hxptGray8, 3, 3));
    // Converting a.bmp would give a.png, which is itself a source. A width of 4 afterwards shows
    // that the file is still the old one, since the image from a.bmp is 3 wide.
    const fs::path namesake = Write("a.png", NoiseImage(hxptGray8, 4, 4));
    EXPECT_EQ(Hx({"convert", folder.Path(), folder.Path(), "--format", "png", "--force"}).exitCode,
              1);
    EXPECT_EQ(Open(namesake).Width(), 4);
}

TEST_F(CommandLineTest, ConvertsAFolderAndNamesWhatItCouldNot)
{
    // A folder of its own for the results, so that they do not become sources of the next
    // conversion.
    const ScratchFolder out;
    const api::Image stack = NoiseImage(hxptGray16, 5, 4, 3);
    Write("a.seq", stack);
    Write("b.bmp", NoiseImage(hxptRGB8, 3, 3));
    // No format is given, and both files become TIFF. The compression is in capitals here and in
    // small letters elsewhere; both have to work.
    Output({"convert", folder.Path(), out / "new", "--compression", "LZW"});
    EXPECT_THAT(NamesIn(out / "new"), UnorderedElementsAre("a.tif", "b.tif"));
    EXPECT_TRUE(SameImage(Read(out / "new/a.tif"), stack));
    EXPECT_EQ(Open(out / "new/b.tif").Compression(), hxscLZW);
    // The results of the first run are in the way now, and the message has to name the option that
    // replaces them.
    EXPECT_THAT(Hx({"convert", folder.Path(), out / "new"}).errors, HasSubstr("--force"));

    MakeFile("c.png", Bytes{1, 2, 3});
    // Opening a pipe that nobody writes to would block, so hx has to see what kind of file it is
    // before it opens it; otherwise this test hangs.
    ASSERT_EQ(mkfifo((folder / "d.tif").c_str(), 0600), 0);
    // The link leads nowhere: the folder lists it, but it cannot be opened.
    fs::create_symlink(folder / "gone.tif", folder / "e.tif");
    const ProgramResult result = Hx({"convert", folder.Path(), out / "png", "--format", "png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.errors, ContainsRegex("hx: [^\n]*/c\\.png: [^\n]*ends too early[^\n]* "
                                             "\\(0x[0-9A-F]{8}\\)\n"));
    EXPECT_THAT(result.errors, HasSubstr("/d.tif: It is not a file. (0x8C40007A)\n"));
    EXPECT_THAT(result.errors, ContainsRegex("/e\\.tif: [^\n]*No such file[^\n]* "
                                             "\\(0x[0-9A-F]{8}\\)\n"));
    // Sources are counted, not files written: a.seq and b.bmp are the two converted, though they
    // give four PNG files. The pipe, the link and the damaged c.png are the three that failed.
    EXPECT_THAT(result.errors, testing::EndsWith("\nhx: 2 converted, 3 failed\n"));
    // The library's rule: the frame number follows the name directly.
    EXPECT_THAT(NamesIn(out / "png"), UnorderedElementsAre("a0.png", "a1.png", "a2.png", "b.png"));
}

TEST_F(CommandLineTest, ConvertsSeveralSourcesIntoAFolder)
{
    const ScratchFolder out;
    Write("a.bmp", NoiseImage(hxptGray8, 3, 3));
    const fs::path stacks = folder / "stacks";
    fs::create_directory(stacks);
    Write("stacks/b.tif", NoiseImage(hxptGray16, 5, 4, 2));
    // The folder "all" does not exist yet. The slash at the end marks it as a folder, and the
    // images from "stacks" land directly in it, without a subfolder.
    Output({"convert", folder / "a.bmp", stacks, cells, out / "all/", "--format", "png"});
    EXPECT_THAT(NamesIn(out / "all"),
                UnorderedElementsAre("a.png", "b0.png", "b1.png", "cells.png"));

    // Several files give an array of entries with "file" and "info", where a single file gives its
    // description alone.
    const auto infos = nlohmann::json::parse(Output({"info", cells, folder / "a.bmp", "--json"}));
    // An assertion that stops the test, since the lines after it read the second entry.
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[1]["file"], (folder / "a.bmp").string());
    EXPECT_EQ(infos[1]["info"]["width"], 3);
    // One missing file does not keep the other from being described, but it does show in the exit
    // code.
    const ProgramResult missing = Hx({"info", cells, folder / "none.tif"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.output, HasSubstr("width: 280"));
    EXPECT_THAT(missing.errors, testing::EndsWith("hx: 1 of 2 files could not be described\n"));
}

TEST_F(CommandLineTest, RefusesADestinationThatIsNotWhatTheFormatWrites)
{
    // Exit code 2 is for arguments that contradict each other or name a format that cannot be
    // written; 1 is for a read-only format that is known only from the destination's extension.
    // That is why .dcm gives 1 as a file name and 2 after --format.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string_view message;
    } kCases[] = {
        {{"convert", folder.Path(), folder / "out.tif"}, 2, "names a file"},
        {{"convert", cells, folder / "out.tif", "--format", "jpg"}, 2, "names another format"},
        {{"convert", cells, folder / "out.png", "--format", "bogus"},
         2,
         "--format: cannot write .bogus: no format is registered for it; writable:"},
        {{"convert", cells, folder / "out.dcm"},
         1,
         "cannot write DICOM 3.0 Image (.dcm): read only; writable: avi, bmp,"},
        {{"convert", cells, folder / "out.dcm"}, 1, "DICOM files can only be read."},
        {{"convert", cells, folder / "out", "--format", "dcm"}, 2, "read only; writable:"},
    };
    for (const auto& [arguments, exitCode, message] : kCases) {
        const ProgramResult result = Hx(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << testing::PrintToString(arguments);
        EXPECT_THAT(result.errors, HasSubstr(message));
    }
    // A refused command must not even leave an empty file or a folder.
    EXPECT_THAT(NamesIn(folder.Path()), testing::IsEmpty());
}

TEST_F(CommandLineTest, ReplacesAnOutputOnlyWithForce)
{
    const Bytes precious = {1, 2, 3};
    const fs::path out = MakeFile("out.png", precious);
    const std::vector<std::string> kCommands[] = {
        {"dump", cells, out},
        {"measure", cells, "--mask", out},
    };
    // Copied, since the same command is run again with --force added.
    for (std::vector<std::string> command : kCommands) {
        const ProgramResult refused = Hx(command);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.errors, HasSubstr("--force"));
        EXPECT_EQ(ReadWholeFile(out), precious);
        command.push_back("--force");
        Output(command);
        EXPECT_NE(ReadWholeFile(out), precious);
        // Puts the old bytes back, so that the next command also meets a file it must not replace.
        WriteWholeFile(out, precious);
    }
    EXPECT_THAT(NamesIn(folder.Path()), UnorderedElementsAre("out.png"));
}

TEST_F(CommandLineTest, MeasuresRegionsAsItsOptionsSay)
{
    // There is a ring of eight pixels around one empty pixel, an 8 that touches the ring only at a
    // corner, and two 5s side by side. Each digit is the level of its pixel.
    const std::string file = Write("a.png", DrawImage({
                                                "........",
                                                ".999....",
                                                ".9.9....",
                                                ".999....",
                                                "....8...",
                                                "......55",
                                            }));
    // With 5:9 the areas are 8, 1 and 2, as corners do not join unless --connect 8 is given.
    // Filling the ring gives 9 pixels of mean level 72 / 9 = 8. Joined to the 8 it has 9 pixels
    // and 80 / 9 = 8.89, or 10 pixels and 80 / 10 = 8 when filled. The case with --min-area 9
    // shows that holes are filled before small regions are dropped, because the bare ring has only
    // 8 pixels.
    const struct {
        std::vector<std::string> options;
        std::string_view rows;
    } kCases[] = {
        {{"--range", "5:9"}, "0,8,9\n1,1,8\n2,2,5\n"},
        {{"--range", "5:8"}, "0,1,8\n1,2,5\n"},
        {{"--range", "5:9", "--min-area", "2"}, "0,8,9\n1,2,5\n"},
        {{"--range", "9:9", "--fill-holes"}, "0,9,8\n"},
        {{"--range", "5:9", "--fill-holes", "--min-area", "9"}, "0,9,8\n"},
        {{"--range", "8:9", "--fill-holes", "--connect", "8"}, "0,10,8\n"},
        {{"--range", "100:200", "--fill-holes"}, ""},
        {{"--range", "8:9", "--connect", "8"}, "0,9,8.88888888888889\n"},
        {{"--range", "100:200"}, ""},
    };
    // A copy, because the fixed arguments are put in front of the options.
    for (auto [arguments, rows] : kCases) {
        arguments.insert(arguments.begin(),
                         {"measure", "--measures", "mRgnArea,mRgnDensity", file});
        // If no region is found, the header is still printed and the command succeeds.
        EXPECT_EQ(Output(arguments),
                  "region,mRgnArea [pixel^2],mRgnDensity [level]\n" + std::string(rows));
    }

    Output({"measure", file, "--range", "5:5", "--mask", folder / "mask.png"});
    // The mask has 255 where a region lies, here in the two pixels of level 5.
    EXPECT_EQ(std::ranges::count(Samples(Read(folder / "mask.png")), 255), 2);
}

TEST_F(CommandLineTest, AMaskMeasuresAsTheRegionsItWasSavedFrom)
{
    const fs::path mask = folder / "mask.tif";
    const std::string areas = Output({"measure", cells, "--measures", "mRgnArea", "--mask", mask});
    EXPECT_THAT(areas, testing::StartsWith("region,mRgnArea [µm^2]\n0,"));
    // The texts are equal only if the mask also keeps the pixel size: without it the areas would
    // be in pixels and the header would differ. The order of the regions has to be the same too.
    EXPECT_EQ(Output({"measure", mask, "--range", "255:255", "--measures", "mRgnArea"}), areas);
}

TEST_F(CommandLineTest, AMaskTakesNotThePlaceOfAFileThatTheSetReads)
{
    const fs::path numbered = folder / "numbered";
    fs::create_directories(numbered);
    for (const char* name : {"1.tif", "2.tif"})
        Write(numbered / name, DrawImage({"9.", ".9"}));
    // The folder is opened as one set made of its numbered files, so writing the mask here would
    // destroy a frame of the source. --force permits replacing a file, but not this one.
    const fs::path frame = numbered / "2.tif";
    const Bytes kept = ReadWholeFile(frame);
    const ProgramResult refused = Hx({"measure", numbered, "--mask", frame, "--force"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.errors, HasSubstr("--mask must not be a file that the set reads"));
    EXPECT_EQ(ReadWholeFile(frame), kept);
}

TEST_F(CommandLineTest, AnOutputTakesNotThePlaceOfAFileThatItsSourceReads)
{
    const fs::path numbered = folder / "numbered";
    fs::create_directories(numbered);
    for (const char* name : {"1.tif", "2.tif"})
        Write(numbered / name, DrawImage({"9.", ".9"}));
    const fs::path first = numbered / "1.tif", second = numbered / "2.tif";
    // Each command has its own name for the output that is at fault, and the message has to use
    // it.
    const struct {
        std::vector<std::string> arguments;
        const char* told;
    } kCases[] = {
        {{"focus", numbered, first}, "OUT must not be a file that the set reads"},
        {{"focus", numbered, folder / "f.tif", "--topography", second},
         "--topography must not be a file that the set reads"},
        {{"align", numbered, second}, "OUT must not be a file that the set reads"},
        {{"tile", numbered, first, "--overlap", "20"}, "OUT must not be one of the tiles"},
    };
    // Both files are written from the same picture and hold the same bytes, so one copy serves to
    // check both.
    const Bytes kept = ReadWholeFile(first);
    for (const auto& [arguments, told] : kCases) {
        std::vector<std::string> forced = arguments;
        forced.push_back("--force");
        const ProgramResult refused = Hx(forced);
        EXPECT_EQ(refused.exitCode, 2) << arguments[0];
        EXPECT_THAT(refused.errors, HasSubstr(told));
    }
    EXPECT_EQ(ReadWholeFile(first), kept);
    EXPECT_EQ(ReadWholeFile(second), kept);
}

TEST_F(CommandLineTest, AnOutputTakesNotThePlaceOfAFileThatAStreamReadsBesideItsSource)
{
    // A Leica series reads each plane from the file of that name beside its description; a
    // volume its header and its data, whichever it is opened by; an image the key file of the
    // microscope beside it.
    const api::Image stack = NoiseImage(hxptGray8, 9, 6, 3);
    // The planes are the frames of the stack, one to a file. The vector must not grow after the
    // cases are set up, since they keep references to its elements.
    std::vector<fs::path> planes;
    for (int i = 0; i < 3; ++i)
        planes.push_back(
            Write(fmt::format("P{}.TIF", i), MakeImage(hxptGray8, 9, 6, Samples(stack, i))));
    const fs::path series =
        MakeFile("s.lei", LeiOf({.planes = 3, .dimensions = {{'z', 3, u"3e-06 m"}}}));
    // The sizes have to agree with the data file, whose 9 × 6 × 3 = 162 bytes come from the stack.
    const fs::path header = MakeFile(
        "v.dlb.dlh", AsBytes(std::string_view("[width - x] 9\r\n[height - y] 6\r\n[depth - z] 3\r\n"
                                              "[x-pixel size - micrometers] 0.5\r\n"
                                              "[y-pixel size - micrometers] 0.5\r\n"
                                              "[z-slice spacing - nanometers] 200\r\n"
                                              "[emission wavelength] 520\r\n"
                                              "[numerical aperature] 1.4\r\n"
                                              "[refractive index] 1.515\r\n")));
    const fs::path volume = MakeFile("v.dlb", PixelBytes(stack));
    const fs::path image = Write("sem.tif", MakeImage(hxptGray8, 9, 6, Samples(stack, 0)));
    const fs::path keys = MakeFile(
        "sem.txt",
        AsBytes(std::string_view("[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\n")));
    // Another writer's TIFF file, which takes its pixel size from the scale bar in a text beside
    // it.
    const fs::path scan = folder / "scan.tif";
    WritePlaneFile(scan, {{.width = 9, .height = 6}});
    const fs::path bar = MakeFile(
        "scan.txt", AsBytes(std::string_view("$SEM_DATA_VERSION 1\r\n$$SM_MICRON_BAR 200\r\n"
                                             "$$SM_MICRON_MARKER 10um\r\n")));
    // The source has to be the second argument in each case, since the expected message is built
    // from it. The volume occurs twice, opened by its data and by its header, and each time the
    // other file is the one to be kept.
    const struct {
        std::vector<std::string> arguments;
        std::string_view option;
        const fs::path& replaced;
    } kCases[] = {
        {{"measure", series, "--mask", planes[1]}, "--mask", planes[1]},
        {{"dump", series, planes[2]}, "OUT", planes[2]},
        {{"convert", series, planes[0]}, "DESTINATION", planes[0]},
        {{"align", series, planes[1]}, "OUT", planes[1]},
        {{"focus", series, planes[2]}, "OUT", planes[2]},
        {{"dump", volume, header}, "OUT", header},
        {{"measure", header, "--mask", volume}, "--mask", volume},
        {{"dump", image, keys}, "OUT", keys},
        {{"dump", scan, bar}, "OUT", bar},
    };
    // Read before any command runs. A file that occurs in several cases is kept once, under its
    // path.
    std::map<fs::path, Bytes> kept;
    for (const auto& each : kCases)
        kept[each.replaced] = ReadWholeFile(each.replaced);
    for (const auto& [arguments, option, replaced] : kCases) {
        SCOPED_TRACE(fmt::format("{} {}", arguments[0], arguments[1]));
        std::vector<std::string> forced = arguments;
        // With --force the refusal can only come from the rule about source files, not from the
        // file being there already.
        forced.push_back("--force");
        const ProgramResult refused = Hx(forced);
        EXPECT_EQ(refused.exitCode, 2);
        // The source is told by its file name alone, the file to be kept by its whole path.
        EXPECT_THAT(
            refused.errors,
            HasSubstr(fmt::format("{} must not be a file that {} reads: {}", option,
                                  fs::path(arguments[1]).filename().string(), replaced.string())));
    }
    // Checked after all commands, so damage done by any of them to any of the files is found.
    for (const auto& [file, bytes] : kept)
        EXPECT_EQ(ReadWholeFile(file), bytes) << file;
}

TEST_F(CommandLineTest, AFilledRegionTakesInWhatLayInItsHoles)
{
    // The frame has 16 pixels and encloses 9, among them a pixel of level 9 that would be a region
    // of its own. After filling there is one region of 16 + 9 = 25 pixels, and the inner one is no
    // longer listed.
    const std::string file =
        Write("a.png", DrawImage({"99999", "9...9", "9.9.9", "9...9", "99999"}));
    EXPECT_EQ(Output({"measure", file, "--range", "9:9", "--fill-holes", "--measures", "mRgnArea"}),
              "region,mRgnArea [pixel^2]\n0,25\n");
}

TEST_F(CommandLineTest, AllMeasuresAreThoseThatItLists)
{
    const ProgramResult listed = Hx({"measure", "--list"});
    const std::string& list = listed.output;
    EXPECT_THAT(listed.errors, HasSubstr(" measurements that give one number for each region;"));
    const std::string table = Output({"measure", cells, "--measures", "all"});
    const std::string header = table.substr(0, table.find('\n'));
    EXPECT_THAT(list, HasSubstr("mRgnPerimeter "));
    // In words that say what the number is, where its key would not.
    EXPECT_THAT(list, ContainsRegex("mRgnPerimeterRatio +Perimeter Ratio +convex perimeter over "
                                    "perimeter\n"));
    EXPECT_THAT(list, ContainsRegex("mRgnNumHoles +Num Holes +number of holes\n"));
    // The header has the region column and then one column for each measure, so its commas are as
    // many as the measures; the list has one line for each.
    EXPECT_EQ(std::ranges::count(header, ','), std::ranges::count(list, '\n'));
    // One line for the header and one for each of the 8 regions in the picture.
    EXPECT_EQ(std::ranges::count(table, '\n'), 1 + 8);
}

TEST_F(CommandLineTest, SaysInOneLineWhatItMeasured)
{
    const ProgramResult automatic = Hx({"measure", cells});
    // The summary goes to the errors, so that the output stays a plain table that can be piped on.
    EXPECT_EQ(automatic.errors, "8 regions; threshold 110:255, automatic\n");
    EXPECT_THAT(automatic.output,
                testing::StartsWith("region,mRgnArea [µm^2],mRgnPixelCentroidX [µm],"));

    const fs::path stack = Write("a.tif", NoiseImage(hxptGray8, 4, 4, 3));
    // The range lies above all 8-bit levels, and finding nothing is told like any other result.
    // For a stack the line also says which frame was measured.
    EXPECT_EQ(Hx({"measure", stack, "--range", "300:400"}).errors,
              "0 regions; threshold 300:400, given; frame 1 of 3\n");
}

TEST_F(CommandLineTest, CalibratesFromResolutionTagsWhenAsked)
{
    SKIP_WITHOUT_SAMPLES();
    const std::string file = Sample("tiff/grey8.tif");
    // Without the option the resolution is not taken for a calibration. With it the pixel is 0.01
    // inch wide, which is 100 pixels to the inch, and the measures follow in square inches.
    EXPECT_EQ(nlohmann::json::parse(Output({"info", file, "--json"}))["pixelSize"], nullptr);
    const auto calibrated =
        nlohmann::json::parse(Output({"info", file, "--json", "--calibrate-from-resolution"}));
    EXPECT_EQ(calibrated["pixelSize"], nlohmann::json::parse("[0.01, 0.01]"));
    EXPECT_EQ(calibrated["unit"], "in");
    EXPECT_THAT(Output({"measure", file, "--calibrate-from-resolution"}), HasSubstr("[in^2]"));
}

/// Starts hx, and gives its process.
/// Which of a child's standard streams cannot be written; its errors go nowhere otherwise.
enum class FullStreams { None, Output, OutputAndErrors };

// Returns at once with the id of the child, which the caller has to wait for with StatusOf. Unlike
// Hx, this lets a test send signals while the command runs.
pid_t StartHx(const std::vector<std::string>& arguments, FullStreams full = FullStreams::None,
              const fs::path& output = {})
{
    std::vector<char*> argv;
    std::string program = CommandLineTest::Program();
    argv.push_back(program.data());
    // execv wants pointers to writable characters. The copies are complete before their addresses
    // are taken, because a vector that grows could move its strings and leave argv pointing at
    // nothing.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // /dev/full can be opened, but each write to it fails as on a full disk.
        if (full != FullStreams::None)
            freopen("/dev/full", "w", stdout);
        else if (!output.empty())
            freopen(output.c_str(), "w", stdout);
        freopen(full == FullStreams::OutputAndErrors ? "/dev/full" : "/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and the buffered output that
        // the child has inherited from the test program, which exit would run and write a second
        // time. 127 is what a shell gives for a command it cannot run.
        _exit(127);
    }
    return child;
}

// Gives the exit code, or the negated number of the signal that ended the child, so -SIGINT
// differs from any exit code. If the child has already been collected by a polling loop, waitpid
// fails, status stays 0 and the result is 0, which a test that expects a signal reports as a
// failure.
int StatusOf(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

/// The hidden folder in which hx writes, once it holds files.
std::optional<fs::path> StagingFolderIn(const fs::path& folder, std::size_t files)
{
    // The folder may not exist yet when polling begins. With an error code the iterator is then
    // simply at its end, where it would otherwise throw.
    std::error_code ignored;
    for (const fs::path& entry : fs::directory_iterator(folder, ignored)) {
        // Counts the entries of the hidden folder and accepts it once there are enough, so the
        // caller knows that work is under way and not merely begun.
        if (entry.filename().string().starts_with(".hx-") &&
            std::distance(fs::directory_iterator(entry, ignored), {}) >= std::ptrdiff_t(files))
            return entry;
    }
    return std::nullopt;
}

struct CancelTest : CommandLineTest {
    // Enough files that a signal sent after the first few still finds the conversion at work.
    static constexpr int kFiles = 3000;

    CancelTest()
    {
        // The paths are declared further down, but members are initialized before the
        // constructor's body runs, so they can be used here.
        fs::create_directory(sources);
        // The image is encoded once and its bytes are copied, which is much quicker than encoding
        // it for each file.
        const Bytes png = ReadWholeFile(Write("one.png", NoiseImage(hxptGray8, 16, 16)));
        for (int i = 0; i < kFiles; ++i)
            WriteWholeFile(sources / fmt::format("{:04}.png", i), png);
    }

    /// Converts the folder, and interrupts the conversion once some files are written.
    int ConvertWithSignals(int signals, std::chrono::milliseconds gap = {}) const
    {
        const pid_t child = StartHx({"convert", sources, out});
        // Also stops when the child has ended by itself, as the wait would otherwise never end;
        // waitpid gives 0 only while it is running.
        while (!StagingFolderIn(out, 21) && waitpid(child, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < signals; ++i) {
            // The first signal goes out without delay; the gap lies between one signal and the
            // next.
            std::this_thread::sleep_for(i > 0 ? gap : std::chrono::milliseconds());
            kill(child, SIGINT);
        }
        return StatusOf(child);
    }

    const fs::path sources = folder / "sources";
    const fs::path out = folder / "out";

    /// Whatever a signal cut short, what is left is whole, and nothing hidden is.
    void ExpectOnlyWholeFiles(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names) {
            // Ends this helper at the first hidden name, since that would be a folder and not an
            // image to open.
            ASSERT_FALSE(name.starts_with(".")) << name;
            EXPECT_EQ(Open(out / name).Width(), 16) << name;
        }
    }
};

TEST_F(CommandLineTest, CountsEveryFileOfABatchThatCouldNotBeConverted)
{
    // More than the engine's log holds: each failed file leaves the reason and the file's name.
    constexpr int kFiles = 1100;
    const fs::path junk = folder / "junk";
    fs::create_directory(junk);
    for (int i = 0; i < kFiles; ++i)
        WriteWholeFile(junk / fmt::format("f{}.png", i), Bytes{'j', 'u', 'n', 'k'});
    const ProgramResult result = Hx({"convert", junk, folder / "out"});
    EXPECT_EQ(result.exitCode, 1);
    // The log drops its oldest entries, so hx has to say how many names are lost, while the total
    // on the last line still counts every file.
    EXPECT_THAT(result.errors, ContainsRegex("^hx: [0-9]+ earlier files could not be converted, "
                                             "whose names and reasons the log no longer holds"));
    EXPECT_THAT(result.errors, testing::EndsWith("\nhx: 0 converted, 1100 failed\n"));
}

TEST_F(CancelTest, ACancelledFolderConversionKeepsTheFilesFinishedBeforeIt)
{
    EXPECT_EQ(ConvertWithSignals(1), -SIGINT) << "ended by the signal, as a shell expects";
    const std::vector<std::string> kept = NamesIn(out);
    // The signal was sent when there were at least 21 entries in the hidden folder; one of them
    // may have been unfinished, which leaves 20.
    EXPECT_GE(kept.size(), 20);
    EXPECT_LT(kept.size(), kFiles) << "the conversion ended before the signal";
    ExpectOnlyWholeFiles(kept);
}

TEST_F(CancelTest, ASecondSignalDuringTheCleanUpLeavesNoHiddenFolder)
{
    // The gaps spread the second signal over different moments of the clean-up, from its start to
    // after its likely end.
    for (const int gap : {0, 1, 5, 20}) {
        // The files kept from the round before would be in the way, and the conversion is run
        // without --force.
        fs::remove_all(out);
        EXPECT_EQ(ConvertWithSignals(2, std::chrono::milliseconds(gap)), -SIGINT) << gap;
        ExpectOnlyWholeFiles(NamesIn(out));
    }
}

TEST_F(CancelTest, ACancelledDescriptionOfManyFilesEndsWithTheFileInHand)
{
    std::vector<std::string> arguments{"info"};
    // Four rounds over the 3000 files give 12,000 paths, so the description takes long enough to
    // be interrupted.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < kFiles; ++i)
            arguments.push_back(sources / fmt::format("{:04}.png", i));
    }
    const fs::path text = folder / "info.txt";
    const pid_t child = StartHx(arguments, FullStreams::None, text);
    // Until the child has opened the file there is no size, and file_size then returns the largest
    // possible number, which would end the wait at once. Hence 0 in that case.
    const auto written = [&] {
        std::error_code notYet;
        const std::uintmax_t size = fs::file_size(text, notYet);
        return notYet ? 0 : size;
    };
    while (written() < 64 * 1024 && waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGINT);
    EXPECT_EQ(StatusOf(child), -SIGINT);
    std::size_t described = 0;
    std::istringstream lines(std::string(AsText(ReadWholeFile(text))));
    // Each description begins with a line that is the file's path and a colon, so counting those
    // lines counts the files.
    for (std::string line; std::getline(lines, line);)
        described += line.ends_with(".png:");
    EXPECT_GT(described, 0u);
    // The first argument is the command itself, which leaves 12,000 files.
    EXPECT_LT(described, arguments.size() - 1) << "every file was described after the signal";
}

TEST_F(CommandLineTest, ACancelledSaveOfASetFileLeavesNoneOfItsFiles)
{
    SKIP_WITHOUT_SAMPLES();
    // Three sets of 255 planes in all, each written as a file of its own beside the set file.
    const fs::path setFile = folder / "sweep.xml";
    const pid_t child = StartHx({"convert", Sample("lif/wavelength-sweep.lif"), setFile});
    // Counts the planes in the destination folder itself, first to find the moment for the signal
    // and later to see that none are left.
    const auto planeFiles = [&] {
        std::size_t count = 0;
        for (const fs::path& file : fs::directory_iterator(folder.Path()))
            count += file.extension() == ".tif";
        return count;
    };
    // Five planes out of 255 show that saving has begun and is far from done. The short pause
    // keeps the signal from coming too late.
    while (planeFiles() < 5 && waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGINT);
    EXPECT_EQ(StatusOf(child), -SIGINT);
    EXPECT_EQ(planeFiles(), 0u);
    EXPECT_FALSE(fs::exists(setFile));
}

TEST_F(CommandLineTest, RemovesWhatAKilledProcessLeftBehind)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    // Until it is waited for, an ended child still holds its process id and would look alive.
    // After this the id belongs to no process.
    waitpid(gone, nullptr, 0);
    const fs::path stale = folder / fmt::format(".hx-{}-abcdef", gone);
    // This folder bears the id of the test program, which is running, so it must be left alone.
    const fs::path live = folder / fmt::format(".hx-{}-abcdef", getpid());
    // The nested folder and the file in it make sure that the removal goes all the way down.
    fs::create_directories(stale / "x");
    fs::create_directories(live);
    MakeFile(fmt::format(".hx-{}-abcdef/a.tif", gone), Bytes{1});

    Output({"convert", cells, folder / "a.tif"});
    // The hidden folder of the ended process is gone after an ordinary conversion into the same
    // folder, and that of the living one is still there.
    EXPECT_THAT(NamesIn(folder.Path()), UnorderedElementsAre("a.tif", live.filename().string()));
}

TEST_F(CommandLineTest, AnOutputOrErrorsThatCannotBeWrittenEndInFailure)
{
    // A sweep over 2,000 wavelengths is described at far greater length than an output's buffer.
    LifTestElement sweep = LifStack("sweep", "MemBlock_1", 4, 3, 1, 1);
    // One plane has 4 × 3 = 12 bytes, which is the step from one wavelength to the next. The data
    // below has to cover all 2000 of them, 24,000 bytes.
    sweep.dimensions.push_back(
        {.id = 5, .count = 2000, .origin = "4e-07", .length = "3e-07", .bytesInc = 12});
    sweep.data.resize(12 * 2000);
    const fs::path file = MakeFile("sweep.lif", LifBytes(LifTestFile{.elements = {sweep}}));
    // With both streams full no message can be printed, and the exit code is the only sign of the
    // failure.
    for (const FullStreams full : {FullStreams::Output, FullStreams::OutputAndErrors}) {
        EXPECT_EQ(StatusOf(StartHx({"info", file}, full)), 1);
        EXPECT_EQ(StatusOf(StartHx({"info", "--json", file}, full)), 1);
    }
}

TEST_F(CommandLineTest, BadUsageIsToldFromFailure)
{
    // 0 is for help that was asked for, 1 for a command that was understood but failed, 2 for one
    // that was wrongly put. Scripts can tell the last two apart by this.
    const std::pair<std::vector<std::string>, int> kCases[] = {
        {{"dump", "--help"}, 0},
        {{"info", folder / "none.tif"}, 1},
        {{"dump", cells, "/dev/full"}, 1},
        {{"register", cells}, 1},
        {{}, 2},
        {{"measure"}, 2},
        {{"measure", cells, "--connect", "6"}, 2},
        {{"measure", cells, "--range", "7"}, 2},
        {{"measure", cells, "--measures", "mRgnBeauty"}, 2},
        {{"convert", cells, folder / "a.tif", "--compression", "best"}, 2},
        {{"convert", cells, folder / "a.png", "--format", "pgn"}, 2},
        {{"dump", cells, cells}, 2},
    };
    for (const auto& [arguments, exitCode] : kCases)
        EXPECT_EQ(Hx(arguments).exitCode, exitCode) << testing::PrintToString(arguments);
}

TEST_F(CommandLineTest, UsageErrorsSayHowItIsDone)
{
    // Each text must occur in the message, which names the option or argument and mostly shows the
    // right form. "nan" is tried in several places because it parses as a number but compares
    // false with any bound, so a check that only looks for values outside the limits would let it
    // pass.
    const std::pair<std::vector<std::string>, std::string_view> kCases[] = {
        {{"measure", cells, "--range", "7"}, "hx: --range: "},
        {{"measure", cells, "--range", "7"}, "(--range LOW:HIGH, e.g. 40:255)\n"},
        {{"measure", cells, "--range", "nan:255"}, "hx: --range: nan:255 is not a range of"},
        {{"measure", cells, "--range", "0:-nan"}, "hx: --range: 0:-nan is not a range of"},
        {{"measure", cells, "--connect", "6"}, "e.g. --connect 8"},
        {{"measure"}, "hx: FILE is required (hx measure "},
        {{"convert", cells}, "hx: SOURCE"},
        {{"info", cells, "--bogus"}, "(hx info "},
        {{"dump", cells, "-", "--set", "-1"}, "hx: --set: Value -1 not in range 0 to 2147483647 ("},
        {{"dump", cells, "-", "--region", "0,0,0,5"}, "hx: --region: W and H are at least 1 ("},
        {{"match", cells, cells, "--count", "0"}, "Value 0 not in range 1 to 2147483647 ("},
        {{"match", cells, cells, "--count", "2", "--min-score", "nan"},
         "hx: --min-score: Value nan not in range 0 to 1 ("},
        {{"tile", cells, folder / "m.tif", "--overlap", "nan"},
         "hx: --overlap: Value nan not in range 0 to 100 ("},
        {{"tile", cells, folder / "m.tif"}, "hx: --overlap is required (hx tile "},
        {{"tile", cells, folder / "m.tif", "--overlap", "20", "--prefilter", "blur"},
         "hx: --prefilter blur: no such filter; e.g. --prefilter none, sobel, "},
        {{"align", cells, folder / "a.tif", "--method", "best"}, "hx: --method: best not in"},
    };
    for (const auto& [arguments, message] : kCases) {
        const ProgramResult result = Hx(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.errors, HasSubstr(message)) << testing::PrintToString(arguments);
    }
    // The pattern has to match the whole output, so nothing but the name, three numbers and a line
    // break may be printed.
    EXPECT_THAT(Output({"--version"}), MatchesRegex("hx [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

} // namespace
} // namespace hx::test
