#include "platform/text/encoding.h"
#include "tools/hx/arrays.h"
#include "tools/hx/image_files.h"

#include <fmt/format.h>

#include <map>

namespace hx::cli {
namespace {

/// The description of each format that can be opened in a mode, by its patterns: "*.tif;*.tiff".
std::map<std::string, std::string> FormatsFor(const api::Stream& stream, hxfmFileMode mode)
{
    Variant patternArray;
    Variant descriptionArray;
    stream.GetAllFileFormats(mode, patternArray, descriptionArray);
    const std::vector<std::string> patterns = TextsOf(patternArray);
    const std::vector<std::string> descriptions = TextsOf(descriptionArray);

    std::map<std::string, std::string> formats;
    for (std::size_t i = 0; i < std::min(patterns.size(), descriptions.size()); ++i)
        formats.emplace(patterns[i], descriptions[i]);
    return formats;
}

/// The directory also lists formats that no installed library serves.
bool HasClass(std::string_view patterns)
{
    const std::string_view first = patterns.substr(0, patterns.find(';'));
    const std::u16string extension = FromUtf8(first.substr(first.rfind('.') + 1));
    return SUCCEEDED(ToHResult([&] { api::Stream::Create(u"HxStreamLib.HxStream" + extension); }));
}

} // namespace

void ListFormats()
{
    const Session session;
    const api::Stream stream = NewStream(session);
    const auto read = FormatsFor(stream, hxSTREAM_READ);
    const auto written = FormatsFor(stream, hxSTREAM_WRITE);

    for (const auto& [patterns, description] : FormatsFor(stream, hxSTREAM_READ_PROPERTIES)) {
        const char* access = written.contains(patterns) ? "read, write"
                             : read.contains(patterns)  ? "read"
                                                        : "properties only";
        if (HasClass(patterns))
            fmt::print("{:<40} {:<28} {}\n", description, patterns, access);
    }
}

} // namespace hx::cli
