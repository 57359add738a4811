#pragma once

// Names made from the text of a path. A dot at the start of a file name begins no extension.

#include <string>
#include <string_view>

namespace hx::stream {

/// What follows the last separator.
std::u16string_view HxFileNameFromPath(std::u16string_view path);

/// The file name without its extension.
std::u16string_view BaseName(std::u16string_view path);

/// What follows the last dot of the file name; empty if there is none.
std::u16string_view Extension(std::u16string_view path);

/// A name that a storage accepts for an element: '!', '/', '\' and '*' become '_', and the name is
/// cut to 31 characters. A `suffix` is kept whole, at the cost of the name.
std::u16string HxMakeSafeName(std::u16string_view name, std::u16string_view suffix = {});

/// The name of the storage that holds the companions of the file in the element `mainName`. A name
/// that is too long loses its end or, where that would leave `mainName` itself, its middle.
std::u16string DataFilesName(std::u16string_view mainName);

} // namespace hx::stream
