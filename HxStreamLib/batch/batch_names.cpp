/*
 * Works out the names that a batch reads and writes. A source path is expanded into files, each
 * with the path to open and a stem relative to the search root, so that subfolders reappear below
 * the output path. Further functions choose the extension of a copy and form the numbers that tell
 * frames and outputs apart.
 */
#include "HxStreamLib/batch/batch_names.h"

#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/dispatch/format_directory.h"
#include "HxStreamLib/formats/tiff/layout_description.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <limits>

namespace hx::stream {
namespace {

struct Search {
    /// Empty, or ends in a separator.
    std::u16string root;
    // A view into the caller's source text, which must outlive the search.
    std::u16string_view name;
    bool recursive;

    BatchFile FileAt(const std::u16string& folder, std::u16string_view fileName) const
    {
        // With root "in/", folder "a/" and file "x.tif", the source is "in/a/x.tif" and the stem
        // "a/x".
        return {root + folder + std::u16string(fileName),
                folder + std::u16string(BaseName(fileName))};
    }
};

void CollectFolder(const Search& search, const std::u16string& folder,
                   std::vector<BatchFile>& files)
{
    const std::filesystem::path path = ToPath(search.root + folder);
    for (const std::filesystem::path& entry : ListEntries(path, search.name)) {
        std::error_code error;
        // With an error code this call does not throw. An entry whose status can't be read, such
        // as a broken link, is neither folder nor regular file; it stays in the list with `isFile`
        // false, and the converter reports it.
        const std::filesystem::file_status status = std::filesystem::status(entry, error);
        if (std::filesystem::is_directory(status))
            continue;
        BatchFile file = search.FileAt(folder, PathText(entry.filename()));
        file.isFile = std::filesystem::is_regular_file(status);
        files.push_back(std::move(file));
    }
    if (!search.recursive)
        return;
    // The name pattern applies to files only; subfolders are entered whatever they are called,
    // after the files of their parent.
    for (const std::filesystem::path& below : ListSubfolders(path))
        CollectFolder(search, folder + PathText(below.filename()) + u'/', files);
}

/// Whether files of the format may have the extension.
bool IsExtensionOf(std::u16string_view extension, const std::u16string& formatKey)
{
    const std::u16string pattern = u"*." + std::u16string(extension);
    const std::u16string keys[] = {formatKey};
    for (const std::u16string& patterns : LookupFormatExtensions(keys)) {
        for (const std::u16string_view registered : Split(patterns, u';')) {
            // Registered patterns such as "*.tif; *.tiff" are split and trimmed, then compared
            // whole and without regard to case.
            if (EqualsNoCase(Trim(registered), pattern))
                return true;
        }
    }
    return false;
}

} // namespace

std::vector<BatchFile> ListBatchFiles(std::u16string_view source, bool recursive)
{
    const std::u16string_view name = HxFileNameFromPath(source);
    const Search search{std::u16string(source.substr(0, source.size() - name.size())), name,
                        recursive};
    // Without wildcards the one file is listed without a look at the disk, so a missing file only
    // fails on reading.
    if (!HasWildcards(source))
        return {search.FileAt({}, name)};
    std::vector<BatchFile> files;
    CollectFolder(search, {}, files);
    return files;
}

std::u16string CopyExtension(std::u16string_view source, std::u16string_view description,
                             const std::u16string& formatKey)
{
    const std::u16string_view own = Extension(source);
    // Reading the description costs more than the format's extensions.
    if (!own.empty() && IsExtensionOf(own, formatKey) &&
        NamesOtherFiles(description, HxFileNameFromPath(source)))
        return u'.' + std::u16string(own);
    return u'.' + formatKey;
}

std::u16string FrameSuffix(LONG frame, LONG frameCount)
{
    constexpr int kMostShortDigits = 4;
    constexpr int kLongDigits = 9;
    // All frames of a file share one width: 12 frames use 2 digits, 9999 use 4, and 10000, which
    // has five digits, uses 9.
    const int digits = static_cast<int>(FormatInteger(frameCount).size());
    return FormatInteger(frame, digits <= kMostShortDigits ? digits : kLongDigits);
}

std::u16string NextOutputNumber(std::u16string_view number)
{
    const std::int64_t value = ScanInteger(number).value;
    // The largest value restarts at 0, as adding 1 would overflow. Otherwise the width is kept:
    // "007" becomes "008".
    const bool isLast = value == std::numeric_limits<std::int64_t>::max();
    return FormatInteger(isLast ? 0 : value + 1, static_cast<int>(number.size()));
}

} // namespace hx::stream
