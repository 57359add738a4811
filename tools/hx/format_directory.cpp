#include "tools/hx/format_directory.h"

#include "platform/text/strings.h"
#include "tools/hx/arrays.h"

namespace hx::cli {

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

std::vector<std::string> ExtensionsIn(std::string_view patterns)
{
    std::vector<std::string> extensions;
    for (const std::string_view pattern : Split(patterns, ';'))
        extensions.emplace_back(pattern.substr(pattern.rfind('.') + 1));
    return extensions;
}

bool IsWritten(const api::Stream& stream, std::string_view extension)
{
    for (const auto& [patterns, description] : FormatsFor(stream, hxSTREAM_WRITE)) {
        for (const std::string& written : ExtensionsIn(patterns)) {
            if (EqualsNoCase(written, extension))
                return true;
        }
    }
    return false;
}

} // namespace hx::cli
