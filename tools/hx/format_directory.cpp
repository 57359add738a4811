/*
 * Turns the stream's format directory into answers about extensions: which format takes one,
 * whether it is written, and what to tell the user if not. FormatsFor asks the stream anew at each
 * call, and the lookups build on its map, whose pattern lists also identify a format. FindFormat
 * does the matching and passes over formats whose class cannot be created.
 */
#include "tools/hx/format_directory.h"

#include "platform/text/encoding.h"
#include "platform/text/strings.h"
#include "tools/hx/arrays.h"

#include <fmt/format.h>

namespace hx::cli {

std::map<std::string, std::string> FormatsFor(const api::Stream& stream, hxfmFileMode mode)
{
    Variant patternArray;
    Variant descriptionArray;
    stream.GetAllFileFormats(mode, patternArray, descriptionArray);
    const std::vector<std::string> patterns = TextsOf(patternArray);
    const std::vector<std::string> descriptions = TextsOf(descriptionArray);

    std::map<std::string, std::string> formats;
    // The arrays are parallel, so an entry without a partner is left out; where patterns repeat,
    // emplace keeps the first description.
    for (std::size_t i = 0; i < std::min(patterns.size(), descriptions.size()); ++i)
        formats.emplace(patterns[i], descriptions[i]);
    return formats;
}

std::vector<std::string> ExtensionsIn(std::string_view patterns)
{
    std::vector<std::string> extensions;
    // Without a dot, rfind gives npos and npos + 1 wraps to 0, so a bare "tiff" comes out whole,
    // just as "*.tiff" gives "tiff". HasClass can therefore be given a plain extension.
    for (const std::string_view pattern : Split(patterns, ';'))
        extensions.emplace_back(pattern.substr(pattern.rfind('.') + 1));
    return extensions;
}

bool HasClass(std::string_view patterns)
{
    // The first extension stands for the format: "*.tif;*.tiff" asks for the class
    // HxStreamLib.HxStreamtif.
    const std::u16string extension = FromUtf8(ExtensionsIn(patterns).at(0));
    return SUCCEEDED(ToHResult([&] { api::Stream::Create(u"HxStreamLib.HxStream" + extension); }));
}

namespace {

std::optional<std::string> FindFormat(const api::Stream& stream, hxfmFileMode mode,
                                      std::string_view extension)
{
    for (const auto& [patterns, description] : FormatsFor(stream, mode)) {
        if (!HasClass(patterns))
            continue;
        for (const std::string& known : ExtensionsIn(patterns)) {
            if (!extension.empty() && EqualsNoCase(known, extension))
                return patterns;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FormatOf(const api::Stream& stream, std::string_view extension)
{
    return FindFormat(stream, hxSTREAM_READ_PROPERTIES, extension);
}

bool IsWritten(const api::Stream& stream, std::string_view extension)
{
    return FindFormat(stream, hxSTREAM_WRITE, extension).has_value();
}

std::string NotWrittenNotice(const api::Stream& stream, std::string_view extension)
{
    std::vector<std::string> writable;
    for (const auto& [patterns, description] : FormatsFor(stream, hxSTREAM_WRITE))
        writable.push_back(ExtensionsIn(patterns).front());
    const auto read = FindFormat(stream, hxSTREAM_READ_PROPERTIES, extension);
    // Same mode as the lookup above, so the patterns it found are a key here.
    const std::map<std::string, std::string> all = FormatsFor(stream, hxSTREAM_READ_PROPERTIES);
    const std::string what = read ? fmt::format("{} (.{}): read only", all.at(*read), extension)
                                  : fmt::format(".{}: no format is registered for it", extension);
    return fmt::format("cannot write {}; writable: {}", what, fmt::join(writable, ", "));
}

} // namespace hx::cli
