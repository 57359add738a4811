/*
 * Reads tables of file formats from a virtual registry key and finds the format that fits a file
 * name. ReadFormatTable walks the subkeys and lets ReadFormat accept or drop each one, so one
 * incomplete entry does not spoil the rest. The records are plain copies of the registry's texts,
 * and JoinedExtensions and FindFormat work on them without going back to the registry.
 */
#include "HxVLIFilesLib/service/format_table.h"

#include "platform/base/error.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::vli {
namespace {

/// Subkey names are read into a buffer of this many characters, terminator included.
constexpr std::size_t kNameBuffer = 20;
/// Texts are read into a buffer of this many characters, terminator included.
constexpr std::size_t kTextBuffer = 260;

using HXU::RegistryType;

// Gives nothing for a missing value, for another type, or for a text of 260 characters or more.
// Long texts are not cut: the value counts as missing, and ReadFormat then drops the format or
// ends its list of extensions.
std::optional<std::u16string> TextValue(const HXU::VirtualKey& key, std::u16string_view name)
{
    const std::optional<HXU::HxVirtualRegistryValue> value = key.QueryValue(name);
    if (!value ||
        (value->type != RegistryType::Text && value->type != RegistryType::ExpandableText))
        return std::nullopt;
    const std::u16string* text = value->Text();
    if (!text || text->size() + 1 > kTextBuffer)
        return std::nullopt;
    return *text;
}

std::optional<ULONG> DwordValue(const HXU::VirtualKey& key, std::u16string_view name)
{
    const std::optional<HXU::HxVirtualRegistryValue> value = key.QueryValue(name);
    if (!value || value->type != RegistryType::Dword)
        return std::nullopt;
    // The declared type and the data held are checked separately, so a mismatch gives nothing
    // instead of an exception.
    const auto* number = std::get_if<std::uint32_t>(&value->data);
    return number ? std::optional<ULONG>(*number) : std::nullopt;
}

std::optional<VLIFormatRecord> ReadFormat(const HXU::VirtualKey& key, bool saveTable, ULONG mask)
{
    VLIFormatRecord format;
    if (saveTable) {
        const std::optional<ULONG> compatibility = DwordValue(key, u"Compatibility");
        // Every bit of the mask must be present. With mask 0x11FF, a compatibility of 0x01FF lacks
        // 0x1000 and the format is dropped; extra bits do no harm.
        if (!compatibility || (mask & *compatibility) != mask)
            return std::nullopt;
        format.compatibility = *compatibility;
    }
    const std::optional<std::u16string> name = TextValue(key, {});
    const std::optional<std::u16string> description = TextValue(key, u"Format Description");
    const std::optional<std::u16string> progId = TextValue(key, u"ProgID");
    const std::optional<ULONG> count = DwordValue(key, u"Number of Extensions");
    if (!name || !description || !progId || !count || *count == 0)
        return std::nullopt;
    format.name = *name;
    format.description = *description;
    format.progId = *progId;
    // The record has room for five, however many the key declares.
    format.extensionCount = static_cast<LONG>(std::min<ULONG>(*count, format.extensions.size()));

    // Values are numbered from Extension0 and reading stops at the first gap. With a count of 3
    // but no Extension1, one extension is stored and `extensionCount` stays 3. A format without
    // Extension0 is dropped.
    LONG found = 0;
    for (; found < format.extensionCount; ++found) {
        const auto extension = TextValue(key, u"Extension" + FormatInteger(found));
        if (!extension)
            break;
        format.extensions[found] = *extension;
    }
    if (found == 0)
        return std::nullopt;
    return format;
}

/// From the dot of "*.tif", else from the last dot.
std::u16string_view ComparedPart(std::u16string_view extension)
{
    // "*.tif" becomes ".tif". "*.ome.tif" becomes ".ome.tif", which matches no file, because
    // FindFormat compares from the file name's last dot.
    if (extension.size() > 1 && extension[1] == u'.')
        return extension.substr(1);
    // A text without a dot is kept whole and cannot match either, since the file's part begins
    // with one.
    const std::size_t dot = extension.rfind(u'.');
    return dot == extension.npos ? extension : extension.substr(dot);
}

} // namespace

std::vector<VLIFormatRecord> ReadFormatTable(const HXU::VirtualKey& table, bool saveTable,
                                             ULONG mask)
{
    std::vector<VLIFormatRecord> formats;
    if (!table)
        return formats;
    // Names of up to 19 characters fit. A longer one hides the subkeys after it as well, while a
    // subkey that cannot be opened is merely skipped.
    for (const std::u16string& name : table.EnumKeys()) {
        // A name that does not fit the buffer ends the enumeration.
        if (name.size() + 1 > kNameBuffer)
            break;
        const HXU::VirtualKey key = table.OpenKey(name);
        if (!key)
            continue;
        if (std::optional<VLIFormatRecord> format = ReadFormat(key, saveTable, mask))
            formats.push_back(std::move(*format));
    }
    return formats;
}

std::u16string JoinedExtensions(const VLIFormatRecord& format)
{
    std::u16string joined;
    // Runs over the declared count, so an extension that was not found still adds its separator.
    for (LONG i = 0; i < format.extensionCount; ++i) {
        if (i > 0)
            joined += u';';
        joined += format.extensions[i];
    }
    return joined;
}

std::optional<std::size_t> FindFormat(std::span<const VLIFormatRecord> formats,
                                      std::u16string_view fileName)
{
    const std::size_t dot = fileName.rfind(u'.');
    if (dot == fileName.npos)
        return std::nullopt;
    const std::u16string_view extension = fileName.substr(dot);
    // Table order decides between formats that share an extension. The check for an empty entry
    // comes just before its comparison, so a match found earlier returns without reaching it.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        for (LONG j = 0; j < formats[i].extensionCount; ++j) {
            const std::u16string& listed = formats[i].extensions[j];
            Require(!listed.empty(), E_INVALIDARG, "A format lists an empty extension.");
            if (EqualsNoCase(ComparedPart(listed), extension))
                return i;
        }
    }
    return std::nullopt;
}

} // namespace hx::vli
