#include "HxStreamLib/core/properties_only.h"

#include "HxStreamLib/core/format_registration.h"
#include "platform/files/file.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

std::string ReadUpToNul(const std::filesystem::path& path)
{
    File file(path);
    std::string text;
    std::uint8_t block[16384];
    for (;;) {
        const std::string_view read = UpToNul(AsText({block, file.ReadSome(block)}));
        text += read;
        if (read.size() < sizeof block)
            return text;
    }
}

} // namespace

std::int32_t PlausiblePlaneCount(std::int32_t claimed, const std::filesystem::path& evidence)
{
    constexpr std::int64_t kAlwaysBelieved = 1 << 16;
    constexpr std::int64_t kMostPlanes = 1 << 22;
    const std::int64_t bytes = File(evidence).Size();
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

std::vector<std::string> ReadHeaderLines(const std::filesystem::path& path)
{
    std::string text = ReadUpToNul(path);
    text.resize(text.find_last_of("\r\n") + 1);
    const std::vector<std::string_view> lines = SplitLines(text);
    return {lines.begin(), lines.end()};
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    return Tokenize(line, "\t ,;");
}

} // namespace hx::stream
