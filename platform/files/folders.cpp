#include "platform/files/folders.h"

#include "platform/files/paths.h"
#include "platform/files/system_error.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx {
namespace {

namespace fs = std::filesystem;

/// Only the latest '*' is ever tried again, which keeps the cost at name length x pattern length.
bool MatchesWildcards(std::u16string_view name, std::u16string_view pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t afterStar = 0;
    std::size_t starEnd = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            afterStar = ++p;
            starEnd = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || ToLower(pattern[p]) == ToLower(name[n]))) {
            ++p;
            ++n;
        } else if (afterStar != 0) {
            p = afterStar;
            n = ++starEnd;
        } else {
            return false;
        }
    }
    return TrimLeft(pattern.substr(p), u"*").empty();
}

std::vector<fs::path> List(const fs::path& folder, std::u16string_view pattern,
                           bool (*accept)(const fs::directory_entry&, std::error_code&))
{
    std::vector<std::pair<std::u16string, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::u16string name = PathText(entry->path().filename());
        std::error_code ignored;
        if (MatchesPattern(name, pattern) && accept(*entry, ignored))
            found.emplace_back(ToLower(name), folder / entry->path().filename());
    }
    std::ranges::sort(found);

    std::vector<fs::path> paths;
    for (auto& [key, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern)
{
    constexpr std::u16string_view kAnyExtension = u".*";
    if (pattern.ends_with(kAnyExtension) && name.find(u'.') == name.npos)
        pattern.remove_suffix(kAnyExtension.size());
    return MatchesWildcards(name, pattern);
}

bool HasWildcards(std::u16string_view text)
{
    return text.find_first_of(u"*?") != text.npos;
}

std::vector<fs::path> ListEntries(const fs::path& folder, std::u16string_view pattern)
{
    return List(folder, pattern, [](const fs::directory_entry&, std::error_code&) { return true; });
}

std::vector<fs::path> ListFiles(const fs::path& folder, std::u16string_view pattern)
{
    return List(folder, pattern, [](const fs::directory_entry& entry, std::error_code& error) {
        return entry.is_regular_file(error);
    });
}

std::vector<fs::path> ListSubfolders(const fs::path& folder)
{
    return List(folder, u"*", [](const fs::directory_entry& entry, std::error_code& error) {
        return !entry.is_symlink(error) && entry.is_directory(error);
    });
}

void CreateFolders(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        ThrowFileError(error.value(), "create", folder);
}

} // namespace hx
