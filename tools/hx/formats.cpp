/*
 * Prints a table of the image formats with the access that each one allows. The stream's directory
 * gives the main part, asked once for each of three modes and joined by patterns; format classes
 * found only in the registry follow as read-only lines. The two parts do not overlap, since a
 * class that shares an extension with the directory is passed over.
 */
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "tools/hx/format_directory.h"
#include "tools/hx/image_files.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::cli {
namespace {

/// Format classes that the directory leaves out, such as that of flat files, which the stream
/// still reaches by their extension: description by patterns.
std::map<std::string, std::string>
UnlistedFormatClasses(const std::map<std::string, std::string>& listed)
{
    std::vector<std::string> known;
    for (const auto& [patterns, description] : listed) {
        for (std::string& extension : ExtensionsIn(patterns))
            known.push_back(std::move(extension));
    }
    std::map<std::string, std::string> unlisted;
    const auto root = Registry::System().Root();
    for (const RegistryKey& key : root->Subkeys()) {
        const RegistryKey* attributes = key.Find(u"Attributes");
        if (!key.Name().starts_with(u"HxStreamLib.HxStream") || !attributes)
            continue;
        // Both values are needed for a line of the table, so a class that lacks either is skipped.
        const auto description = attributes->Value(u"Format Description");
        const auto patterns = attributes->Value(u"Format Extensions");
        if (!description || !patterns)
            continue;
        const std::vector<std::string> extensions = ExtensionsIn(ToUtf8(*patterns));
        // One shared extension is enough to leave a class out: with "tif" known, a class for
        // "*.tif;*.xyz" is not added.
        if (std::ranges::none_of(extensions, [&](const std::string& extension) {
                return std::ranges::find(known, extension) != known.end();
            }))
            unlisted.emplace(ToUtf8(*patterns), ToUtf8(*description));
    }
    return unlisted;
}

} // namespace

void ListFormats()
{
    const Session session;
    const api::Stream stream = NewStream(session);
    const auto read = FormatsFor(stream, hxSTREAM_READ);
    const auto written = FormatsFor(stream, hxSTREAM_WRITE);

    // The widest of the three lists drives the table. It goes to UnlistedFormatClasses unfiltered,
    // so a format hidden below for want of a class still counts as listed.
    const auto all = FormatsFor(stream, hxSTREAM_READ_PROPERTIES);
    for (const auto& [patterns, description] : all) {
        // Writing is tested first, so patterns found in both maps show "read, write".
        const char* access = written.contains(patterns) ? "read, write"
                             : read.contains(patterns)  ? "read"
                                                        : "properties only";
        if (HasClass(patterns))
            fmt::print("{:<40} {:<28} {}\n", description, patterns, access);
    }
    for (const auto& [patterns, description] : UnlistedFormatClasses(all))
        fmt::print("{:<40} {:<28} {}\n", description, patterns, "read");
}

} // namespace hx::cli
