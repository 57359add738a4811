#include "tests/support/streams.h"

#include "platform/files/paths.h"
#include "platform/files/replacement.h"

#include <random>

namespace hx::test {
namespace {

using PlaceInWhole = std::function<SamplePlace(SamplePlace)>;

/// Whether each sample of `part` is that of `whole` at the mapped place, or 0 outside of it.
testing::AssertionResult IsTakenFrom(const api::Image& part, const api::Image& whole,
                                     const PlaceInWhole& placeInWhole)
{
    const std::vector<double> samples = Samples(whole);
    const std::size_t width = whole.Width(), height = whole.Height(), channels = whole.Channels();
    const auto valueAt = [&](const SamplePlace& place) -> double {
        const auto [x, y, channel, frame] = placeInWhole(place);
        if (std::size_t(x) >= width || std::size_t(y) >= height)
            return 0;
        return samples[((frame * height + y) * width + x) * channels + channel];
    };
    return SameImage(part,
                     PaintImage(whole, part.Width(), part.Height(), part.FrameCount(), valueAt));
}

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
            const int y =
                bottomUp ? height - 1 - (rows - 1 - p.y) * height / rows : p.y * height / rows;
            return SamplePlace{p.x * width / columns, y, p.channel, 0};
        });
    };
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

} // namespace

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
    stream.Write(image);
    stream.Close();
    return folder / name;
}

std::filesystem::path StreamTest::MakeFile(const std::filesystem::path& name, ByteSpan bytes) const
{
    WriteWholeFile(folder / name, bytes);
    return folder / name;
}

void StreamTest::ExpectPartialReadsAgree(const std::filesystem::path& file) const
{
    SCOPED_TRACE(file.string());
    const api::Stream stream = Open(file);
    const api::Image whole = stream.Read();
    EXPECT_TRUE(SameImage(stream.Read(), whole)) << "in a second read";

    const int width = whole.Width(), height = whole.Height(), lastFrame = whole.FrameCount() - 1;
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

void StreamTest::ReadDamagedCopies(const std::filesystem::path& file, int copies) const
{
    // Headers hold what is dangerous to trust, so most changes go there.
    constexpr std::size_t kHeaderBytes = 256;
    const Bytes intact = ReadWholeFile(file);
    std::mt19937 random;
    for (int copy = 0; copy < copies; ++copy) {
        Bytes bytes = intact;
        const std::size_t reach = copy % 2 ? bytes.size() : std::min(bytes.size(), kHeaderBytes);
        const std::size_t place = random() % reach;
        if (copy % 3 == 0)
            bytes.resize(place);
        else
            bytes[place] = static_cast<std::uint8_t>(random());

        const auto damaged = MakeFile("damaged" + file.extension().string(), bytes);
        ToHResult([&] { Read(damaged); });
        ToHResult([&] { Read(damaged, [](auto& s) { SetPreview(s, 8); }); });
    }
}

} // namespace hx::test
