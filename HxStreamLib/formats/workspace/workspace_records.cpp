/*
 * Translates between the byte layouts of a workspace's streams and the structs that describe an
 * image, its texts and how its channels are shown. The reading functions take fields in the order
 * and widths in which the encoding ones put them, so both sides must change together. The version
 * decides between a 16-byte record built on a type code and a 52-byte record with explicit fields.
 * ReadImageRecord must come before ReadImageTexts on the same ByteReader, because the texts start
 * where the record ends.
 */
#include "HxStreamLib/formats/workspace/workspace_records.h"

#include "platform/base/numeric.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::stream::workspace {
namespace {

constexpr std::string_view kVersionText = "LMW Version ";
constexpr std::size_t kVersionTextBytes = 32;

struct VersionNumber {
    Version version;
    std::uint16_t major;
    std::uint16_t minor;
};

// EncodeContents dereferences its match without a check, so a new Version needs an entry here.
// ReadContents accepts no other pair of numbers: 1.2 is refused.
constexpr VersionNumber kVersionNumbers[] = {
    {Version::SingleFrame, 1, 0},
    {Version::Sequence, 1, 1},
    {Version::Extended, 2, 0},
};

struct ShortType {
    hxPixelTypeCode code;
    std::uint32_t bitsPerChannel;
    hxColorClass colorClass;
    std::uint32_t channels;
};

/// The types of versions 1.x.
constexpr ShortType kShortTypes[] = {
    {hxptGray8, 8, hxpcGray, 1},   {hxptPalette, 8, hxpcPalette, 1}, {hxptRGB8, 8, hxpcRGB, 3},
    {hxptGray12, 12, hxpcGray, 1}, {hxptGrayFloat, 32, hxpcGray, 1}, {hxptGray16, 16, hxpcGray, 1},
    {hxptRGB12, 12, hxpcRGB, 3},   {hxptRGB16, 16, hxpcRGB, 3},
};

constexpr std::size_t kShortRecordBytes = 16;
constexpr std::size_t kExtendedRecordBytes = 52;
/// Between the channels and the resolution of the extended record.
constexpr std::size_t kReservedBytes = 20;

constexpr std::size_t kLongestWrittenText = 1022;
constexpr std::size_t kLongestReadText = 4095;

constexpr double kGammaSteps[] = {
    0.103,  0.1207, 0.14,   0.1611, 0.184,  0.209,  0.2362, 0.2657, 0.2978, 0.3326, 0.3706,
    0.4118, 0.4567, 0.5055, 0.5587, 0.6168, 0.6802, 0.7495, 0.8254, 0.9086, 1.0,    1.1005,
    1.2115, 1.3341, 1.47,   1.6211, 1.7895, 1.9779, 2.1895, 2.428,  2.6981, 3.0057, 3.3577,
    3.7632, 4.2336, 4.7836, 5.4325, 6.2061, 7.1394, 8.2813, 9.7015};

constexpr double kFullContrast = 100;
constexpr double kFullStoredContrast = 90;

// Every response record has these.
constexpr std::uint16_t kFixedWords[] = {0,   0,   255, 255, 0,   0,   63, 63,
                                         127, 127, 191, 191, 255, 255, 0,  0};
constexpr std::uint32_t kFixedLongs[] = {0,   31,  31,  63,  63,  95,  95,  127, 127,
                                         159, 159, 191, 191, 223, 223, 255, 255};

const ShortType* FindShortType(LONG code)
{
    const auto* type = std::ranges::find_if(kShortTypes, [&](auto& t) { return t.code == code; });
    return type == std::end(kShortTypes) ? nullptr : type;
}

void ReadShortType(ByteReader& in, ImageRecord& image)
{
    const LONG code = in.U16();
    // A code above hxptRGB16 is read as 8-bit gray, while an unlisted code below it fails with
    // E_FAIL.
    const ShortType* type = FindShortType(code > hxptRGB16 ? hxptGray8 : code);
    Require(type, E_FAIL, "The workspace has an invalid image type.");
    image.typeCode = type->code;
    image.bitsPerChannel = type->bitsPerChannel;
    image.colorClass = type->colorClass;
    image.channels = type->channels;
}

ByteWriter ShortRecordStart(const ImageRecord& image)
{
    ByteWriter out;
    out.U16(image.width).U16(image.height).U16(image.typeCode);
    return out;
}

// A text is a 32-bit byte count and that many Windows-1252 bytes, which end early at a NUL. One of
// 5000 bytes is passed over and gives an empty string, so the next text is still found. A count
// that goes beyond the record uses up the rest, and the texts after it come out empty too.
std::u16string ReadText(ByteReader& in)
{
    if (in.Remaining() < sizeof(std::uint32_t))
        return {};
    const std::size_t length = in.U32();
    const ByteSpan text = in.Take(std::min(length, in.Remaining()));
    const bool usable = text.size() == length && length <= kLongestReadText;
    return usable ? FromWindows1252(UpToNul(AsText(text))) : u"";
}

/// The first step that is not below the gamma, or else the last.
std::uint16_t GammaStep(double gamma)
{
    // Leaving the last step out of the search keeps the index valid for a gamma above all steps. A
    // gamma of 1 gives step 20, 1.05 gives 21 (1.1005) and 12 gives 40.
    return std::lower_bound(kGammaSteps, std::end(kGammaSteps) - 1, gamma) - kGammaSteps;
}

} // namespace

std::u16string FrameStorageName(LONG frame)
{
    return u"ImageFrame" + FormatInteger(frame, 10);
}

ByteReader RecordReader(ByteSpan bytes)
{
    return ByteReader(bytes, ByteOrder::Little, STG_E_READFAULT);
}

Version VersionFor(const ImageRecord& image, LONG frames)
{
    if (!FindShortType(image.typeCode) || std::max(image.width, image.height) > UINT16_MAX)
        return Version::Extended;
    return frames > 1 ? Version::Sequence : Version::SingleFrame;
}

Contents ReadContents(ByteReader in)
{
    const std::uint16_t major = in.U16();
    const std::uint16_t minor = in.U16();
    const std::string_view text = in.Skip(2).FixedText(kVersionTextBytes);
    const auto* number = std::ranges::find_if(
        kVersionNumbers, [&](auto& known) { return known.major == major && known.minor == minor; });
    Require(number != std::end(kVersionNumbers) && text.find(kVersionText) != text.npos,
            STG_E_READFAULT, "The file is no workspace of a known version.");

    // Version 1.0 stores no count, 1.1 must have one, and 2.0 may end without one, which means a
    // single frame.
    const bool hasCount = number->version == Version::Sequence ||
                          (number->version == Version::Extended && !in.AtEnd());
    return {number->version, hasCount ? in.I32() : 1};
}

Bytes EncodeContents(const Contents& contents)
{
    const auto& [version, major, minor] =
        *std::ranges::find(kVersionNumbers, contents.version, &VersionNumber::version);
    ByteWriter out;
    out.U16(major).U16(minor).Zeros(2);
    out.FixedText(fmt::format("{}{:03}.{:03}", kVersionText, major, minor), kVersionTextBytes);
    // A Sequence must come with more than one frame, as it does from VersionFor, or ReadContents
    // would look for a count that was not written.
    if (contents.frames > 1)
        out.I32(contents.frames);
    return out.Release();
}

ImageRecord ReadImageRecord(ByteReader& in, Version version)
{
    const bool extended = version == Version::Extended;
    // Checked up front so that a short record is E_FAIL; a reader from RecordReader would
    // otherwise fail midway with STG_E_READFAULT.
    Require(in.Remaining() >= (extended ? kExtendedRecordBytes : kShortRecordBytes), E_FAIL,
            "The image record of the workspace is cut short.");
    ImageRecord image;
    if (extended) {
        image.width = in.U32();
        image.height = in.U32();
        image.bitsPerChannel = in.Skip(4).U32();
        image.colorClass = in.U32();
        image.channels = in.U32();
        in.Skip(kReservedBytes);
    } else {
        image.width = in.U16();
        image.height = in.U16();
        ReadShortType(in, image);
        // This word holds the bits per pixel, 36 for hxptRGB12. It is not needed, since the type
        // code has settled depth and channels.
        in.Skip(2);
    }
    image.dotsPerInchX = in.U32();
    image.dotsPerInchY = in.U32();
    return image;
}

ImageTexts ReadImageTexts(ByteReader& in)
{
    // The braces guarantee evaluation from left to right, which the shared reader depends on. As
    // arguments of a function call, the three reads could run in any order.
    return {.title = ReadText(in), .artist = ReadText(in), .description = ReadText(in)};
}

Bytes EncodeImageInfo(const ImageRecord& image, const ImageTexts& texts, Version version)
{
    ByteWriter out;
    if (version == Version::Extended) {
        out.U32(image.width).U32(image.height).Zeros(4);
        out.U32(image.bitsPerChannel).U32(image.colorClass).U32(image.channels);
        out.Zeros(kReservedBytes);
    } else {
        out = ShortRecordStart(image);
        out.U16(image.bitsPerChannel * image.channels);
    }
    out.U32(image.dotsPerInchX).U32(image.dotsPerInchY);
    for (const std::u16string* text : {&texts.title, &texts.artist, &texts.description}) {
        // Cut after the conversion, so the limit counts stored bytes. It lies below the limit of
        // ReadText, so a text written here is not refused for its length.
        const std::string stored = ToWindows1252(*text).substr(0, kLongestWrittenText);
        out.U32(stored.size()).Text(stored);
    }
    return out.Release();
}

Bytes EncodeFrameInfo(const ImageRecord& image)
{
    ByteWriter out = ShortRecordStart(image);
    return out.Zeros(kShortRecordBytes - out.Size()).Release();
}

Response ReadResponse(ByteReader& in)
{
    ByteReader record = in.Sub(kResponseBytes);
    Response response;
    response.brightness = record.U16();
    // Full contrast is 90 in the file: a stored 45 becomes 50 here.
    response.contrast = record.U16() * kFullContrast / kFullStoredContrast;
    if (const std::size_t step = record.U16(); step < std::size(kGammaSteps))
        response.gamma = kGammaSteps[step];
    return response;
}

void WriteResponse(ByteWriter& out, const Response& response, std::span<const SHORT> curve,
                   ByteSpan lookupTable)
{
    out.U16(Saturate<std::uint16_t>(response.brightness));
    out.U16(Saturate<std::uint16_t>(response.contrast * kFullStoredContrast / kFullContrast));
    out.U16(GammaStep(response.gamma.value_or(1)));
    for (const std::uint16_t word : kFixedWords)
        out.U16(word);
    for (const std::uint32_t number : kFixedLongs)
        out.U32(number);
    // The curve is kept as its distance from a straight line: 12 at level 10 is stored as 2.
    // Levels past the end of the curve get 0. With 6 + 32 + 68 bytes before it, 512 here and 256
    // for the table, the record comes to kResponseBytes, 874.
    for (std::size_t level = 0; level < kLevelCount; ++level)
        out.I16(level < curve.size() ? curve[level] - int(level) : 0);
    out.FixedText(AsText(lookupTable), kLevelCount);
}

} // namespace hx::stream::workspace
