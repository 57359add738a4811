/*
 * Cuts names out of a path as views into the caller's text, and builds element names as new
 * strings. EndOfBaseName settles where a base name ends, so BaseName and Extension agree.
 * "a.tar.gz" gives "a.tar" and "gz", while ".profile" is all base name.
 */
#include "HxStreamLib/core/file_names.h"

#include <algorithm>

namespace hx::stream {
namespace {

constexpr std::size_t kLongestElementName = 31;

/// The position of the dot before the extension, or the length of the name.
std::size_t EndOfBaseName(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    return dot == 0 || dot == name.npos ? name.size() : dot;
}

} // namespace

std::u16string_view HxFileNameFromPath(std::u16string_view path)
{
    const std::size_t separator = path.rfind(u'/');
    return separator == path.npos ? path : path.substr(separator + 1);
}

std::u16string_view BaseName(std::u16string_view path)
{
    const std::u16string_view name = HxFileNameFromPath(path);
    return name.substr(0, EndOfBaseName(name));
}

std::u16string_view Extension(std::u16string_view path)
{
    const std::u16string_view name = HxFileNameFromPath(path);
    // Without an extension the end is the whole length, and one more would make substr throw; min
    // gives an empty view instead.
    return name.substr(std::min(EndOfBaseName(name) + 1, name.size()));
}

std::u16string HxMakeSafeName(std::u16string_view name, std::u16string_view suffix)
{
    constexpr std::u16string_view kForbidden = u"!/\\*";
    suffix = suffix.substr(0, kLongestElementName);
    std::u16string safe(name.substr(0, kLongestElementName - suffix.size()));
    safe += suffix;
    std::ranges::replace_if(
        safe, [&](char16_t c) { return kForbidden.find(c) != kForbidden.npos; }, u'_');
    return safe;
}

std::u16string DataFilesName(std::u16string_view mainName)
{
    constexpr std::u16string_view kSuffix = u" Data Files";
    const std::u16string name = HxMakeSafeName(std::u16string(mainName).append(kSuffix));
    // A main name of 31 characters loses the whole suffix to the cut and comes back unchanged, so
    // this call keeps its first 20 characters and adds the 11 of the suffix.
    return name == mainName ? HxMakeSafeName(mainName, kSuffix) : name;
}

} // namespace hx::stream
