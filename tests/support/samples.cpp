/*
 * Checks images against a tab-separated manifest that lists a size, a sample type and a pixel hash
 * for each file. Each lookup reads the manifest anew and searches its rows by file name. A
 * comparison takes the size first, then hashes either the pixels as delivered or, for signed
 * types, the values that the calibration gives back.
 */
#include "tests/support/samples.h"

#include "platform/files/file.h"
#include "platform/graphics/color.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "tests/support/images.h"

#include <fmt/format.h>
#include <sha2.h>

#include <map>

namespace hx::test {
namespace {

// Positions in a manifest line, counted from 0. The unnumbered ones follow on from kWidth, which
// puts kPixelSha256 at 10.
enum Column { kFile = 0, kWidth = 5, kHeight, kFrames, kChannels, kDtype, kPixelSha256 };

std::string SizeText(int width, int height, int frames)
{
    return fmt::format("{} frames of {} x {}", frames, width, height);
}

/// The fields of each line after the heading.
std::vector<std::vector<std::string_view>> ManifestRows(const Bytes& manifest)
{
    // The fields are views into `manifest`, so the caller has to keep those bytes alive while it
    // uses the rows.
    std::vector<std::vector<std::string_view>> rows;
    for (const std::string_view line : SplitLines(AsText(manifest))) {
        // kPixelSha256 is the highest column, so a row that passes this test can be indexed by
        // every Column. Shorter lines, blank ones included, are dropped.
        if (auto fields = Split(line, '\t');
            fields.size() > kPixelSha256 && fields[kFile] != "file")
            rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace

// Undoes the shift of signed samples: an int16 value of -5, raised by 32768, is delivered as
// 32763, and the calibration turns it into -5 again.
Bytes SignedValueBytes(const api::Image& image, std::string_view dtype, int frame)
{
    const api::IntensityCalib calibration = image.IntensityCalibration();
    // Each value is converted once: images have far fewer values than samples.
    std::map<double, double> converted;
    const auto valueOf = [&](double raw) {
        // One lookup both finds a known value and makes room for a new one, which is filled in
        // just below.
        const auto [at, isNew] = converted.try_emplace(raw);
        if (isNew)
            at->second = calibration.ConvertValues(Variant(raw)).As<double>();
        return at->second;
    };
    // The argument only selects the type to store; its value is not used.
    const auto bytesOf = [&]<class Value>(Value) {
        std::vector<Value> stored;
        for (const double raw : Samples(image, frame))
            stored.push_back(static_cast<Value>(valueOf(raw)));
        return Bytes(AsBytes(stored).begin(), AsBytes(stored).end());
    };
    if (dtype == "int8")
        return bytesOf(std::int8_t{});
    if (dtype == "int16")
        return bytesOf(std::int16_t{});
    return bytesOf(std::int32_t{});
}

SampleFacts FactsOf(std::string_view name)
{
    const Bytes manifest = ReadWholeFile(Sample("manifest.tsv"));
    for (const auto& fields : ManifestRows(manifest)) {
        if (fields[kFile] == name) {
            return {LeadingInt(fields[kWidth]),        LeadingInt(fields[kHeight]),
                    LeadingInt(fields[kFrames]),       LeadingInt(fields[kChannels]),
                    std::string(fields[kPixelSha256]), std::string(fields[kDtype])};
        }
    }
    Throw(E_INVALIDARG, fmt::format("The manifest does not list {}.", name));
}

std::vector<std::string> SampleNames()
{
    const Bytes manifest = ReadWholeFile(Sample("manifest.tsv"));
    std::vector<std::string> names;
    for (const auto& fields : ManifestRows(manifest))
        names.emplace_back(fields[kFile]);
    return names;
}

std::string Sha256(ByteSpan bytes)
{
    char digest[SHA256_DIGEST_STRING_LENGTH];
    // SHA256Data returns `digest` itself, and the returned string copies it before the array goes
    // out of scope.
    return SHA256Data(bytes.data(), bytes.size(), digest);
}

std::string ColorSha256(const api::Image& image)
{
    const Variant palette = image.PixelType().Palette();
    Bytes colors;
    for (const std::uint8_t index : PixelBytes(image)) {
        // A COLORREF keeps red in its lowest byte, so 0x00332211 adds the bytes 0x11, 0x22, 0x33.
        const COLORREF color = palette.Elements<LONG>()[index];
        colors.insert(colors.end(), {GetRValue(color), GetGValue(color), GetBValue(color)});
    }
    return Sha256(colors);
}

testing::AssertionResult MatchesSample(const api::Image& image, std::string_view name,
                                       std::string_view pixelSha256)
{
    const SampleFacts facts = FactsOf(name);
    const std::string size = SizeText(image.Width(), image.Height(), image.FrameCount());
    const std::string expectedSize = SizeText(facts.width, facts.height, facts.frames);
    if (size != expectedSize)
        return testing::AssertionFailure() << name << " gave " << size << ", not " << expectedSize;

    // A hash given by the caller is compared with the pixels as delivered, even for a signed type.
    // "uint8" does not start with "int", so unsigned types are not converted either.
    const bool isSigned = pixelSha256.empty() && facts.dtype.starts_with("int");
    // Checked before SignedValueBytes, which calls the calibration for its values.
    if (isSigned && !image.IntensityCalibration())
        return testing::AssertionFailure() << name << " has no intensity calibration";
    const std::string hash =
        Sha256(isSigned ? SignedValueBytes(image, facts.dtype) : PixelBytes(image));
    if (hash != (pixelSha256.empty() ? facts.pixelSha256 : pixelSha256)) {
        return testing::AssertionFailure() << name << " gave other pixels, of " << image.Channels()
                                           << " channels and with the hash " << hash;
    }
    return testing::AssertionSuccess();
}

} // namespace hx::test
