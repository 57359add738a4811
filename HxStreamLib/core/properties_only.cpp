/*
 * Supports formats that describe a file without delivering its pixels: it bounds the plane count a
 * header claims, builds the registry script and reads text headers line by line. HeaderLines::Next
 * searches the text at hand and calls ReadMore for another block only when no complete line is
 * there. Take repeats Next and copies each line.
 */
#include "HxStreamLib/core/properties_only.h"

#include "HxStreamLib/core/format_registration.h"
#include "platform/files/file.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

constexpr std::size_t kBlockBytes = 16384;

} // namespace

std::int32_t PlausiblePlaneCount(std::int32_t claimed, const std::filesystem::path& evidence)
{
    constexpr std::int64_t kAlwaysBelieved = 1 << 16;
    constexpr std::int64_t kMostPlanes = 1 << 22;
    const std::int64_t bytes = File(evidence).Size();
    // A file of 1000 bytes may claim up to 65536 + 1000 = 66536 planes. However long the file is,
    // a claim above 4194304 fails.
    Require(claimed <= std::min(kAlwaysBelieved + bytes, kMostPlanes), kInvalidSource,
            "The header claims more planes than there can be.");
    return claimed;
}

std::string PropertiesOnlyScript(std::string_view name, std::string_view description)
{
    const std::string extensions = "*." + ToLower(name);
    return FormatScript({
        .name = name,
        .description = description,
        .extensions = extensions,
        .entries = {{.key = name}},
        .supports = {"Format Properties Only"},
        .omits = {"Compression None", "Compression LZW", "Compression LZW and Differencing",
                  "Compression JPEG", "Compression Zip", "Compression RLE", "Sequence Only"},
        .propertiesOnly = true,
    });
}

std::optional<std::string_view> HeaderLines::Next()
{
    for (;;) {
        const std::string_view rest = std::string_view(text_).substr(start_);
        const std::size_t end = rest.find_first_of("\r\n", scanned_);
        // A carriage return that ends what has been read may be followed by its line feed.
        if (end != rest.npos && (rest[end] == '\n' || end + 1 < rest.size() || ended_)) {
            start_ += end + (rest.substr(end).starts_with("\r\n") ? 2 : 1);
            scanned_ = 0;
            return rest.substr(0, end);
        }
        if (ended_ || std::min(end, rest.size()) > longestLine_)
            return std::nullopt;
        // The next search resumes here, not at the start of the line. A carriage return at the
        // very end is searched again, once it is known what follows it.
        scanned_ = std::min(end, rest.size());
        ReadMore();
    }
}

std::vector<std::string> HeaderLines::Take(std::size_t count)
{
    std::vector<std::string> lines;
    while (lines.size() < count) {
        const std::optional<std::string_view> line = Next();
        if (!line)
            break;
        // The copy is needed because the next call may move the text that the view points into.
        lines.emplace_back(*line);
    }
    return lines;
}

void HeaderLines::ReadMore()
{
    // Lines already handed out are dropped here, and start_ returns to 0 to match the shortened
    // text.
    text_.erase(0, std::exchange(start_, 0));
    std::uint8_t block[kBlockBytes];
    const std::string_view read = UpToNul(AsText({block, file_.ReadSome(block)}));
    text_ += read;
    // A block comes out short at the end of the file or at a zero byte, and both end the header.
    ended_ = read.size() < sizeof block;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    return Tokenize(line, "\t ,;");
}

} // namespace hx::stream
