/*
 * Builds small AVI files with the muxer, reads them back through the HxStreamLib.HxStreamavi
 * stream and compares samples, error codes and frame times. A test describes a Movie, Make turns
 * it into made.avi in the test's folder, and Open or Read takes it from there. Where a test needs
 * bytes that the muxer does not produce, it edits or cuts the finished file and stores the result
 * under another name. ExpectRandomAccessAgrees checks frames that are fetched singly against a
 * read of the whole movie.
 */
#include "common/values/arrays.h"
#include "interfaces/HxStreamLib/stream_info.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/settings.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/video/avi_muxer.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using std::filesystem::path;
using testing::ElementsAre;
using video::MakeFourCc;

// Tests fill this by position, so the order of the fields matters: {{16, 16, 24, code}, {}, 0, 3}
// gives a format, no frames yet, handler 0 and a key interval of 3.
struct Movie {
    video::FrameFormat format;
    // Chunks as they are stored, with the padding of their rows. An empty one stands for a frame
    // that repeats the one before.
    std::vector<Bytes> frames;
    // Written to the stream header, apart from the compression code inside the format. Either of
    // them can make a movie unsupported.
    video::FourCc handler = 0;
    /// Of the frames from 1 on, every such is a key frame.
    std::size_t keyInterval = 1;
    // Puts a second stream between the frames, so the reader has to tell the chunks of the two
    // apart.
    bool withSound = false;
    std::uint64_t segmentBytes = video::AviMuxer::kUsualSegmentBytes;
};

// Keeps the byte order of memory. On a little-endian machine 0x010203 becomes 3, 2, 1, 0, which a
// bitmap's colour table reads as blue, green, red and a spare byte.
Bytes ColorTable(std::span<const std::uint32_t> colors)
{
    const ByteSpan bytes = AsBytes(colors);
    return {bytes.begin(), bytes.end()};
}

Bytes FromHex(std::string_view digits)
{
    Bytes bytes;
    // Takes two digits a byte, so "0f10" gives 15 and 16. The digits must be valid and even in
    // number.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(*ParseInteger(digits.substr(i, 2), 16));
    return bytes;
}

/// Frames of one grey pixel, whose value is the number of the frame.
Movie Counter(int frames)
{
    Movie movie{{1, 1, 8}, {}};
    // A row of one 8-bit pixel is padded to four bytes, hence four copies of the number. Numbers
    // above 255 would not fit in a byte.
    for (int i = 0; i < frames; ++i)
        movie.frames.push_back(Bytes(4, i));
    return movie;
}

struct AviReadingTest : StreamTest {
    AviReadingTest() : StreamTest(u"HxStreamLib.HxStreamavi") {}

    // The file is made.avi in the test's folder each time, and several tests open it again by that
    // name.
    path Make(const Movie& movie) const
    {
        std::vector<video::StreamDescription> streams{{
            .handler = movie.handler,
            .rate = 25,
            .name = "",
            .chunkKind = "dc",
            .format = EncodeFrameFormat(movie.format),
        }};
        if (movie.withSound)
            streams.push_back({video::kAudioStream, 0, 1, 1, 0, "", "wb", {}});
        File file(folder / "made.avi", File::Mode::Create);
        video::AviMuxer muxer(file, streams, movie.format.width, 1, movie.segmentBytes);
        for (std::size_t i = 0; i < movie.frames.size(); ++i) {
            // With a key interval of 3 the frames 0, 1, 4 and 7 are marked as keys: the first by
            // itself, then those where i - 1 is a multiple of 3.
            muxer.WriteSample(0, movie.frames[i], i == 0 || (i - 1) % movie.keyInterval == 0);
            if (movie.withSound)
                muxer.WriteSample(1, Bytes(3, 0xEE), true);
        }
        // The muxer has to finish before the path is handed out, since the caller reads the file
        // at once.
        muxer.Finish();
        return file.Path();
    }

    /// Expects frames that are fetched backwards and at a stride to be those of a whole read.
    void ExpectRandomAccessAgrees(const path& file) const
    {
        const api::Image whole = Read(file);
        const api::Stream stream = Open(file);
        const LONG count = whole.FrameCount();
        for (LONG i = 0; i < std::min(2 * count, 16); ++i) {
            // Odd steps walk back from the end and even ones jump about. Six frames are fetched in
            // the order 0, 5, 2, 4, 4, 3 and so on, so a decoder must go back as well as skip
            // forward. Being below twice the count, i / 2 never passes the first frame.
            const LONG frame = i % 2 ? count - 1 - i / 2 : i * 37 % count;
            api::Image one;
            stream.ReadFrames(0, frame, hxlfNoFlags, one);
            EXPECT_TRUE(PixelBytes(one) == PixelBytes(whole, frame)) << "frame " << frame;
        }
    }
};

TEST_F(AviReadingTest, ReadsTheSamples)
{
    SKIP_WITHOUT_SAMPLES();
    const std::pair<std::string_view, std::string_view> samples[] = {
        {"avi/rgb24.avi", ""},
        {"avi/cinepak.avi", ""},
        {"avi/mpeg4.avi", ""},
        // The manifest has the indices; this is of their colours.
        {"avi/rle8.avi", "1daf8cd27b2604e7d4d7fc831456a0e4fb29cf118f1c3f61993915249c7d2936"},
    };
    for (const auto& [name, colors] : samples) {
        SCOPED_TRACE(name);
        const api::Image image = Read(Sample(name));
        EXPECT_EQ(image.FrameCount(), FactsOf(name).frames);
        // An empty hash means that the manifest's own one applies.
        EXPECT_EQ(Sha256(PixelBytes(image)), colors.empty() ? FactsOf(name).pixelSha256 : colors);
        ExpectRandomAccessAgrees(Sample(name));
    }
    ExpectPartialReadsAgree(Sample("avi/rle8.avi"));
}

TEST_F(AviReadingTest, ReadsEveryKindOfUncompressedPixel)
{
    video::Palette inverted = video::GreyRamp();
    std::ranges::reverse(inverted);
    video::Palette tinted = video::GreyRamp();
    // One entry that is not grey is enough to make the whole movie read as three channels.
    tinted[200] = 0x010203;
    const std::uint32_t twoGreys[] = {0x111111, 0x222222};
    // Two rows of one pixel, index 1 and then index 200. A positive height puts the first stored
    // row at the bottom, so the inverted ramp gives 255 - 200 = 55 on top and 254 below; a
    // negative height swaps them.
    const Bytes indices = {1, 0, 0, 0, 200, 0, 0, 0};
    const struct {
        const char* kind;
        video::FrameFormat format;
        Bytes rows;
        // Index 200 lies beyond the short table and reads as black, while index 1 gives 0x22 = 34.
        // In the 5-5-5 case the upper pixel is 0x7C20, with red 31 and green 1, each times 8: 248
        // and 8. The top bit of 0x801F is ignored, as is the fourth byte of a 32-bit pixel.
        std::vector<double> topToBottom;
    } cases[] = {
        {"grey", {1, 2, 8, 0, 256, ColorTable(inverted)}, indices, {55, 254}},
        {"table without a count", {1, -2, 8, 0, 0, ColorTable(inverted)}, indices, {254, 55}},
        {"one colour", {1, 2, 8, 0, 256, ColorTable(tinted)}, indices, {1, 2, 3, 1, 1, 1}},
        {"short table", {1, 2, 8, 0, 2, ColorTable(twoGreys)}, indices, {0, 0, 0, 34, 34, 34}},
        {"5-5-5", {1, 2, 16}, {0x1F, 0x80, 0, 0, 0x20, 0x7C, 0, 0}, {248, 8, 0, 0, 0, 248}},
        {"24 bits", {1, 2, 24}, {1, 2, 3, 9, 4, 5, 6, 9}, {6, 5, 4, 3, 2, 1}},
        {"32 bits", {1, -2, 32}, {10, 20, 30, 255, 1, 2, 3, 4}, {30, 20, 10, 3, 2, 1}},
    };
    for (const auto& [kind, format, rows, expected] : cases)
        EXPECT_EQ(Samples(Read(Make({format, {rows}}))), expected) << kind;
}

TEST_F(AviReadingTest, RefusesWhatItCannotDecode)
{
    // Sixteen bytes are ample for one pixel in the formats below, so those refusals are not due to
    // missing data.
    const Bytes frame(16, 0xFF);
    // The compression code "none" and the handler "LAGS" are refused separately, so both fields
    // are looked at. A picture of 2^30 by 2^30 pixels at four bytes claims 2^62 bytes and must be
    // turned down without an attempt to hold it.
    const std::pair<Movie, HRESULT> cases[] = {
        {{{1, 1, 1}, {frame}}, stream::kNotSupported},
        {{{1, 1, 4}, {frame}}, stream::kNotSupported},
        {{{1, 1, 48}, {frame}}, stream::kNotSupported},
        {{{1, 1, 24, MakeFourCc("none")}, {frame}}, stream::kNotSupported},
        {{{1, 1, 24}, {frame}, MakeFourCc("LAGS")}, stream::kNotSupported},
        {{{0, 1, 24}, {frame}}, stream::kCorruptHeader},
        {{{1 << 30, 1 << 30, 32}, {frame}}, stream::kInvalidSource},
        {{{8, 8, 24, MakeFourCc("MJPG")}, {frame}}, stream::kInvalidSource},
        {{{1, 1, 24}, {}}, stream::kInvalidSource},
    };
    for (const auto& test : cases)
        EXPECT_REPORTED(test.second, Open(Make(test.first)));
    EXPECT_REPORTED(stream::kCannotOpenMedia, Open(folder / "absent.avi"));
    EXPECT_REPORTED(stream::kCorruptHeader, Open(MakeFile("a.avi", Bytes(64, 'R'))));
    EXPECT_REPORTED(stream::kCorruptData,
                    Open(MakeFile("a.avi", FromHex("524946460400000041564920"))));
    EXPECT_REPORTED(stream::kInvalidSource, Open(Make(Counter(1)), hxSTREAM_READ_WRITE));

    // A row of one 24-bit pixel takes four bytes, and the second frame has only two.
    const path shortFrame = Make({{1, 1, 24}, {frame, Bytes(2)}});
    EXPECT_REPORTED(stream::kReadFailed, Read(shortFrame));
    // On demand the read itself succeeds, because the bad frame is not decoded until its samples
    // are asked for.
    const api::Image deferred = Open(shortFrame).Read(hxicfFramesOnDemand);
    EXPECT_THROW(Samples(deferred, 1), Error);
}

TEST_F(AviReadingTest, FindsTheFramesOfEveryKindOfContainer)
{
    Movie movie = Counter(6);
    // The empty chunk still counts as a frame and shows frame 2 again, so the movie reads 0, 1, 2,
    // 2, 4, 5.
    movie.frames[3].clear();
    movie.withSound = true;
    const std::vector<double> all = {0, 1, 2, 2, 4, 5};
    Bytes file = ReadWholeFile(Make(movie));
    EXPECT_EQ(Samples(Read(folder / "made.avi")), all);
    // The last sound chunk takes 8 + 3 + 1 = 12 bytes. Cutting 14 before the index also removes
    // two of the four bytes of frame 5, so that frame is dropped and the rest must be found
    // without an index.
    file.resize(AsText(file).rfind("idx1") - 14);
    EXPECT_THAT(Samples(Read(MakeFile("cut.avi", file))), ElementsAre(0, 1, 2, 2, 4));

    movie.segmentBytes = 64;
    file = ReadWholeFile(Make(movie));
    ASSERT_NE(AsText(file).find("AVIX"), std::string_view::npos);
    EXPECT_EQ(Samples(Read(folder / "made.avi")), all);
    // Drops the last segment's index but none of the frames before it, so all six must still come
    // back.
    file.resize(AsText(file).rfind("ix00"));
    EXPECT_EQ(Samples(Read(MakeFile("cut.avi", file))), all);
}

TEST_F(AviReadingTest, FollowsChangesOfThePalette)
{
    // The second chunk is made a change, which gives index 7 the colour (1, 2, 3).
    const Bytes frame(4, 7);
    // First entry, number of entries, two bytes of flags, then red, green, blue and a spare byte.
    const Bytes change = {7, 1, 0, 0, 1, 2, 3, 0};
    Bytes bytes = ReadWholeFile(Make({{1, 1, 8}, {frame, change, frame}}));
    // Searching from "movi" on skips the headers, so the first match is the chunk of frame 0 and
    // the next one is the change.
    const std::size_t first = AsText(bytes).find("00dc", AsText(bytes).find("movi"));
    Store(&bytes[AsText(bytes).find("00dc", first + 1)], MakeFourCc("00pc"));
    // The stream's flags follow its type and its handler, four bytes each.
    Store<std::uint32_t>(&bytes[AsText(bytes).find("vids") + 8], 0x10000);

    const path file = MakeFile("changing.avi", bytes);
    // The change is no frame of its own, so two frames remain. The first is grey 7 but comes as
    // three channels, since the movie has a colour later on.
    EXPECT_THAT(Samples(Read(file)), ElementsAre(7, 7, 7, 1, 2, 3));
    ExpectRandomAccessAgrees(file);
}

TEST_F(AviReadingTest, FindsFramesThatAreStoredOutOfOrder)
{
    // MPEG-4, stored as I I B B I B B. The luma of the frames shown is 16, 28, 40 and so on.
    const std::string key = "000001b0f1000001b5a913000001000000012008d48d0800cd00840214183f"
                            "000001b3001007000001b6";
    Movie movie{{16, 16, 24, MakeFourCc("FMP4")}, {}, 0, 3};
    for (const std::string& chunk : std::initializer_list<std::string>{
             key + "106051823db7ef", key + "11e05182cdb7ef",
             "000001b690e0449f307c0ffac1f03feb07c0ffac1f03feb7",
             "000001b69160449f307c0805c1f0201707c0805c1f020177", key + "1360518576dfbf",
             "000001b69260449f307c0ffac1f03feb07c0ffac1f03feb7",
             "000001b692e0449f307c0805c1f0201707c0805c1f020177"})
        movie.frames.push_back(FromHex(chunk));
    const path file = Make(movie);
    const api::Image image = Read(file);
    // Luma 16 is black and 235 white, so frame 6 with luma 88 gives 72 * 255 / 219, about 84. The
    // margin of 3 is for rounding in the decoder.
    for (int frame = 0; frame < 7; ++frame)
        EXPECT_NEAR(PixelAt(image, 8, 8, frame)[1], 12 * frame * 255 / 219.0, 3);
    ExpectRandomAccessAgrees(file);
}

TEST_F(AviReadingTest, FramesHaveTheirTimeInTheFile)
{
    const path file = Make(Counter(60));
    const DATE start = Read(file).Frame(0).Time();
    // A DATE counts days, so a value this large shows that a time was set at all.
    EXPECT_GT(start, 40000);
    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_READ_PROPERTIES}) {
        const api::Stream stream = Open(file, mode);
        stream.SetStartFrame(45);
        const api::Image image = stream.Read();
        // Frame 5 after a start at 45 is frame 50 of the file, which at 25 a second comes 2
        // seconds after the first. Reading only the properties gives the same time but leaves the
        // pixels zero.
        EXPECT_NEAR((image.Frame(5).Time() - start) * 86400, 2, 1e-4);
        EXPECT_EQ(Samples(image, 5)[0], mode == hxSTREAM_READ ? 50 : 0);
        EXPECT_EQ(GetProperty(image.Raw(), u"FramesPerSecond").As<double>(), 25);
    }
}

TEST_F(AviReadingTest, ServesFramesOnDemandUnlessASettingForbidsIt)
{
    const path file = Make(Counter(9));
    const api::Stream stream = Open(file);
    stream.SetStartFrame(2);
    const api::Image image = stream.Read(hxicfFramesOnDemand);
    // The image goes on serving frames after its stream is closed. It keeps the file in use, so
    // the stream can open it again only once the image is closed too.
    stream.Close();
    EXPECT_THAT(Samples(image, 5), ElementsAre(7));
    EXPECT_REPORTED(stream::kResourceInUse, stream.Open(PathText(file)));
    image.Close();
    stream.Open(PathText(file));

    // With the setting at 0 the frames are read at once even if asked for on demand, so reopening
    // works while the image is still alive.
    engine.Settings(u"Application", u"FileOpenAVI").SetValue(u"SupportODL", u"0");
    const api::Stream eager = Open(file);
    const api::Image whole = eager.Read(hxicfFramesOnDemand);
    eager.Open(PathText(file));
    EXPECT_EQ(whole.FrameCount(), 9);
}

TEST_F(AviReadingTest, DescribesItself)
{
    EXPECT_TRUE(NewStream().IsMovie());
    // A single frame is no movie, though a stream with nothing open says that it is one.
    EXPECT_FALSE(Open(Make(Counter(1))).IsMovie());
    const api::Stream stream = Open(Make(Counter(2)));
    EXPECT_TRUE(stream.IsMovie());
    EXPECT_EQ(stream.As<api::StreamInfo>().HxStreamCapabilities(), 0x273);
    stream.Read();
    EXPECT_EQ(stream.Flags() & hxsfCanSave, 0);

    // With the ending gone, the dispatcher has to know the format by the content.
    std::filesystem::rename(folder / "made.avi", folder / "movie.dat");
    const auto dispatcher = api::Stream::Create(u"HxStreamLib.HxStream");
    dispatcher.Open(PathText(folder / "movie.dat"));
    EXPECT_EQ(dispatcher.TotalFrames(), 2);
}

TEST_F(AviReadingTest, SurvivesDamagedFiles)
{
    Movie withSound = Counter(3), inSegments = Counter(4);
    withSound.withSound = true;
    inSegments.segmentBytes = 64;
    const std::uint32_t colors[] = {0x111111, 0x0000FF};
    constexpr video::FourCc kRunLength = 1;
    // Two pixels of index 1, end of the row, two pixels of index 0, end of the bitmap.
    const Bytes runs = {2, 1, 0, 0, 2, 0, 0, 1};
    // The same key frame as the first one of FindsFramesThatAreStoredOutOfOrder.
    const Bytes mpeg4 = FromHex("000001b0f1000001b5a913000001000000012008d48d0800cd00840214183f"
                                "000001b3001007000001b6106051823db7ef");
    ReadDamagedCopies({
        Make(withSound),
        Make(inSegments),
        Make({{1, -2, 24}, {Bytes(8, 5)}}),
        Make({{2, 2, 8, kRunLength, 2, ColorTable(colors)}, {runs, runs}}),
        Make({{16, 16, 24, MakeFourCc("FMP4")}, {mpeg4, mpeg4}}),
    });
}

} // namespace
} // namespace hx::test
