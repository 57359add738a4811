/*
 * Opens, reads and writes image files through automation streams, and checks partial reads against
 * a whole read of the same file. The checks map each sample's place in the part to its place in
 * the whole, paint the expected image from that and compare the two. A second group of functions
 * sends files, intact or damaged, through the dispatcher in one of several ways. Settings such as
 * the area or the start frame are made after Open and before Read.
 */
#include "tests/support/streams.h"

#include "interfaces/HxStreamLib/stream_info.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tests/support/mutations.h"

#include <numeric>

namespace hx::test {
namespace {

using PlaceInWhole = std::function<SamplePlace(SamplePlace)>;

/// Whether each sample of `part` is that of `whole` at the mapped place, or 0 outside of it.
testing::AssertionResult IsTakenFrom(const api::Image& part, const api::Image& whole,
                                     const PlaceInWhole& placeInWhole)
{
    // The whole is fetched once as a flat array, from which `valueAt` picks the expected samples.
    const std::vector<double> samples = Samples(whole);
    const std::size_t width = whole.Width(), height = whole.Height(), channels = whole.Channels();
    const auto valueAt = [&](const SamplePlace& place) -> double {
        const auto [x, y, channel, frame] = placeInWhole(place);
        // A negative coordinate becomes a huge unsigned number, so one comparison catches both
        // sides of the image.
        if (std::size_t(x) >= width || std::size_t(y) >= height)
            return 0;
        // Channels vary fastest, then columns, rows and frames. In an image of 10 x 8 with 3
        // channels, x 2, y 1, channel 1 of frame 1 is at ((1 * 8 + 1) * 10 + 2) * 3 + 1 = 277.
        return samples[((frame * height + y) * width + x) * channels + channel];
    };
    return SameImage(part,
                     PaintImage(whole, part.Width(), part.Height(), part.FrameCount(), valueAt));
}

// The lambda captures by value because it outlives this call.
PlaceInWhole MovedBy(int x, int y, int frames = 0)
{
    return [=](SamplePlace p) {
        return SamplePlace{p.x + x, p.y + y, p.channel, p.frame + frames};
    };
}

/// Bottom-up files count a preview's rows from the bottom.
testing::AssertionResult IsPreviewOf(const api::Image& preview, const api::Image& whole)
{
    const int width = whole.Width(), height = whole.Height();
    const int columns = preview.Width(), rows = preview.Height();
    const auto sampled = [&](bool bottomUp) {
        return IsTakenFrom(preview, whole, [&](SamplePlace p) {
            // The division rounds down, so the two directions pick different rows. For 10 rows
            // reduced to 4, counting from the top takes rows 0, 2, 5 and 7, and counting from the
            // bottom takes 2, 4, 7 and 9.
            const int y =
                bottomUp ? height - 1 - (rows - 1 - p.y) * height / rows : p.y * height / rows;
            return SamplePlace{p.x * width / columns, y, p.channel, 0};
        });
    };
    // Either direction passes. If neither fits, the message is that of the top-down comparison.
    return sampled(true) ? testing::AssertionSuccess() : sampled(false);
}

void SetArea(const api::Stream& stream, int x, int y, int width, int height)
{
    stream.SetOriginX(x);
    stream.SetOriginY(y);
    stream.SetWidth(width);
    stream.SetHeight(height);
}

void SetPreview(const api::Stream& stream, int side)
{
    stream.SetPreviewMode(true);
    SetArea(stream, 0, 0, side, side);
}

enum class Way { Properties, Thumbnail, Crop, Whole };
// ReadDamagedCopies indexes this with a byte sum modulo 5. A sum of 257 gives 2, a crop;
// remainders 3 and 4 both give a whole read, which is thus chosen twice as often as each other
// way.
constexpr Way kWays[] = {Way::Properties, Way::Thumbnail, Way::Crop, Way::Whole, Way::Whole};

void ReadThroughDispatcher(const std::filesystem::path& file, hxfmFileMode mode, Way way)
{
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(file), way == Way::Properties ? hxSTREAM_READ_PROPERTIES : mode);
    if (way == Way::Thumbnail) {
        // This way returns without reaching Read. A refusal by GetThumbnail is let pass here,
        // while one by Open still reaches the caller.
        LONG width = 4, height = 4;
        return AllowRefusal([&] { stream.As<api::StreamInfo>().GetThumbnail(-1, width, height); });
    }
    if (way == Way::Crop) {
        // The frame count and the size come from the opened file. In a small image the area can
        // pass the edge: with a width of 4 it starts at column 2 and asks for columns 2 to 4.
        stream.SetStartFrame(stream.TotalFrames() - 1);
        SetArea(stream, stream.Width() / 2, stream.Height() / 2, 3, 2);
    }
    stream.Read();
}

} // namespace

// `file` is declared before `bytes` and so is initialized first; the contents are read through it
// because `path` has been moved from.
Specimen::Specimen(std::filesystem::path path) : file(std::move(path)), bytes(ReadWholeFile(file))
{
}

api::Stream StreamTest::NewStream() const
{
    return api::Stream::Create(progId_);
}

api::Stream StreamTest::Open(const std::filesystem::path& file, hxfmFileMode mode) const
{
    api::Stream stream = NewStream();
    stream.Open(PathText(file), mode);
    return stream;
}

api::Image StreamTest::Read(const std::filesystem::path& file, const Configure& configure) const
{
    const api::Stream stream = Open(file);
    if (configure)
        configure(stream);
    api::Image image = stream.Read();
    stream.Close();
    return image;
}

std::filesystem::path StreamTest::Write(const std::filesystem::path& name, const api::Image& image,
                                        const Configure& configure) const
{
    const api::Stream stream = Open(folder / name, hxSTREAM_WRITE);
    if (configure)
        configure(stream);
    // The stream is closed before the path is returned, so that a caller can open the finished
    // file.
    stream.Write(image);
    stream.Close();
    return folder / name;
}

std::filesystem::path StreamTest::MakeFile(const std::filesystem::path& name, ByteSpan bytes) const
{
    WriteWholeFile(folder / name, bytes);
    return folder / name;
}

// Apart from the second read, each partial read opens a stream of its own, so no area or start
// frame carries over from one check to the next.
void StreamTest::ExpectPartialReadsAgree(const std::filesystem::path& file) const
{
    SCOPED_TRACE(file.string());
    const api::Stream stream = Open(file);
    const api::Image whole = stream.Read();
    EXPECT_TRUE(SameImage(stream.Read(), whole)) << "in a second read";

    const int width = whole.Width(), height = whole.Height(), lastFrame = whole.FrameCount() - 1;
    // For an image of 12 x 8 this is the place (4, 2), and the crop takes 7 columns and 5 rows,
    // all inside. The read padded below starts at row 2 and has 10 rows, of which the last 4 lie
    // outside and must be 0.
    const int x = width / 3, y = height / 4;
    const auto area = [&](int left, int top, int columns, int rows) {
        return Read(file, [&](auto& s) { SetArea(s, left, top, columns, rows); });
    };
    EXPECT_TRUE(IsTakenFrom(area(x, y, width / 2 + 1, height / 2 + 1), whole, MovedBy(x, y)))
        << "in a crop";
    EXPECT_TRUE(IsTakenFrom(area(0, y, width, height + 2), whole, MovedBy(0, y))) << "padded below";
    EXPECT_TRUE(IsTakenFrom(area(x, 0, width + 2, height), whole, MovedBy(x, 0)))
        << "padded at the right";

    const api::Image last = Read(file, [&](auto& s) { s.SetStartFrame(lastFrame); });
    EXPECT_EQ(last.FrameCount(), 1);
    EXPECT_TRUE(IsTakenFrom(last, whole, MovedBy(0, 0, lastFrame))) << "in the last frame";

    // An image of 12 x 8 gives 12 * 2 / 5 + 1 = 5. IsPreviewOf goes by the size that the preview
    // really has, which need not be this square.
    const int side = std::max(width, height) * 2 / 5 + 1;
    EXPECT_TRUE(IsPreviewOf(Read(file, [&](auto& s) { SetPreview(s, side); }), whole))
        << "in a preview";
}

void StreamTest::ExpectReadsSamples(std::span<const SampleVariant> variants) const
{
    for (const auto& [name, type, pixelSha256] : variants) {
        const api::Image image = Read(Sample(name));
        EXPECT_EQ(image.TypeCode(), type) << name;
        EXPECT_TRUE(MatchesSample(image, name, pixelSha256));
        ExpectPartialReadsAgree(Sample(name));
    }
}

void StreamTest::ReadInEveryWay(const std::filesystem::path& file) const
{
    // Each way has its own AllowRefusal, so a refusal of one does not keep the next from being
    // tried.
    for (const Way way : {Way::Properties, Way::Thumbnail, Way::Crop})
        AllowRefusal([&] { ReadThroughDispatcher(file, ReadingMode(), way); });
    ReadThroughDispatcher(file, ReadingMode(), Way::Whole);
}

// `variants` must not be empty, as its first entry names the copies.
void StreamTest::ReadDamagedCopies(const std::vector<Specimen>& variants,
                                   const std::filesystem::path& opened) const
{
    std::vector<Bytes> intact;
    for (const Specimen& variant : variants)
        intact.push_back(variant.bytes);
    ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        // The copy is written even where `opened` is read, since the damage is then in the file
        // that goes with it.
        const auto file = MakeFile(variants.front().file.filename(), bytes);
        // One way for each copy leaves time for more copies. Its bytes choose, so that it repeats.
        const Way way = kWays[std::reduce(bytes.begin(), bytes.end(), 0U) % std::size(kWays)];
        ReadThroughDispatcher(opened.empty() ? file : opened, ReadingMode(), way);
    });
}

} // namespace hx::test
