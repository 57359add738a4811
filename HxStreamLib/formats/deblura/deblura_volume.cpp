/*
 * Pairs the two files of a volume by name, copies them together and parses the header text. The
 * header is named after the whole data file, so cell.dlb belongs to cell.dlb.dlh, and each name
 * can be worked out from the other. The copies follow the same rule, so that a copied volume can
 * be opened by either name.
 */
#include "HxStreamLib/formats/deblura/deblura_volume.h"

#include "HxStreamLib/core/file_duplication.h"
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/messages.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr std::u16string_view kHeaderExtension = u".dlh";

// Cuts the length of the extension without looking at it, so the caller must make sure that the
// name is longer.
std::u16string WithoutHeaderExtension(std::u16string_view name)
{
    return std::u16string(name.substr(0, name.size() - kHeaderExtension.size()));
}

/// The rest of the text, from the end of the key on.
std::string_view ValueOf(std::string_view text, std::string_view key)
{
    // Each search starts at the top of the text, so the keys may stand in any order.
    const std::size_t found = text.find(key);
    if (found == text.npos)
        Throw(kInvalidSource, fmt::format("The header lacks {}.", key));
    return text.substr(found + key.size());
}

} // namespace

DebluraFiles DebluraFiles::NamedBy(const std::filesystem::path& path)
{
    const std::u16string name = PathText(path);
    // Any name without a data extension is taken as that of the header.
    if (EndsWithNoCase(name, u".dlb") || EndsWithNoCase(name, u".dlv"))
        return {ToPath(name + std::u16string(kHeaderExtension)), path};
    // A file called just .dlh would leave an empty name for the data.
    Require(HxFileNameFromPath(name).size() > kHeaderExtension.size(), E_INVALIDARG,
            "The name of the header implies no data file.");
    return {path, ToPath(WithoutHeaderExtension(name))};
}

void DebluraFiles::CopyTo(const std::filesystem::path& destination) const
{
    const DebluraFiles copy = NamedBy(destination);
    // The destination may name either file, so a copy could land crosswise: its header on this
    // data, or its data on this header. Both are refused before anything is written.
    Require(!IsSameFile(copy.header, data) && !IsSameFile(copy.data, header), E_INVALIDARG,
            "The copy would overwrite the volume.");
    CopyFileTo(header, copy.header);
    if (!IsSameFile(data, copy.data))
        CopyFileTo(data, copy.data);
}

void DebluraFiles::CopyTo(IStorage& destination) const
{
    // Both files are checked first, so a missing one leaves the storage untouched.
    Require(FileExists(header), kInvalidSource, "The header of the volume is gone.");
    Require(FileExists(data), kCorruptData, "The data of the volume is gone.");

    // However long the name is, the header keeps its extension and so still implies the data.
    const std::u16string headerName = HxMakeSafeName(PathText(data.filename()), kHeaderExtension);
    CopyFileToStorage(header, destination, headerName);
    const Storage root(&destination);
    // The data goes into a storage of its own, named after the header, and its stream takes the
    // header's name without the extension.
    const Storage dataFiles = root.CreateStorage(DataFilesName(headerName));
    CopyFileToStorage(data, *dataFiles.Get(), WithoutHeaderExtension(headerName));
    // The commit waits until both files are copied; a failure before it leaves the root
    // uncommitted.
    root.Commit();
}

DebluraHeader ParseDebluraHeader(std::string_view text)
{
    const DebluraHeader header{
        .width = LeadingInt(ValueOf(text, "[width - x]")),
        .height = LeadingInt(ValueOf(text, "[height - y]")),
        .depth = LeadingInt(ValueOf(text, "[depth - z]")),
        .pixelWidth = LeadingDouble(ValueOf(text, "[x-pixel size - micrometers]")),
        .pixelHeight = LeadingDouble(ValueOf(text, "[y-pixel size - micrometers]")),
    };
    // The spacing may be given in either unit. Its value is not used: ValueOf is called only
    // because it throws if the key is missing, as for the keys below.
    if (text.find("[z-slice spacing - nanometers]") == text.npos)
        ValueOf(text, "[z-slice spacing - micrometers]");
    // The files spell "aperature" so.
    for (const auto key : {"[emission wavelength]", "[numerical aperature]", "[refractive index]"})
        ValueOf(text, key);
    return header;
}

} // namespace hx::stream
