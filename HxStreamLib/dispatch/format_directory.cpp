#include "HxStreamLib/dispatch/format_directory.h"

#include "common/module/module.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

using HXU::VirtualKey;

/// Every entry has CLSID and Class beside its signatures.
constexpr std::size_t kFixedValuesOfEntry = 2;

VirtualKey OpenClassesKey(std::u16string_view name)
{
    return HXU::HxVirtualRegistry::OfThisLibrary().OpenKey(HXU::Hive::ClassesRoot, name);
}

VirtualKey OpenVersionKey(std::u16string_view formatKey)
{
    const auto version = OpenIdentifierKey(formatKey).OpenKey(u"CurVer").QueryText();
    return version && !version->empty() ? OpenClassesKey(*version) : VirtualKey();
}

/// The empty format key leads to the dispatcher's own class, which holds the entries.
VirtualKey OpenReadableFormats()
{
    return OpenVersionKey(u"").OpenKey(u"FILEFORMATS\\READ");
}

VirtualKey OpenWritableFormats()
{
    return OpenVersionKey(u"").OpenKey(u"FILEFORMATS\\WRITE");
}

bool HasBytesAt(const File& file, LONG offset, std::string_view expected)
{
    Bytes found(expected.size());
    return offset >= 0 && file.ReadSomeAt(offset, found) == found.size() &&
           AsText(found) == expected;
}

/// Nothing for a damaged entry.
std::optional<bool> HasSignatureOf(const File& file, const VirtualKey& entry)
{
    const std::size_t values = std::max(entry.QueryInfoKey().valueCount, kFixedValuesOfEntry);
    for (std::size_t i = 0; i < (values - kFixedValuesOfEntry) / 2; ++i) {
        const auto offset = entry.QueryText(u"ByteOffset" + FormatInteger(i));
        const auto token = entry.QueryText(u"Token" + FormatInteger(i));
        if (!entry.QueryValue(u"Class") || !offset || !token)
            return std::nullopt;
        if (HasBytesAt(file, LeadingInt(*offset), ToWindows1252(*token)))
            return true;
    }
    return false;
}

std::u16string FirstMatchingEntry(const File& file, const VirtualKey& entries)
{
    for (const std::u16string& formatKey : entries.EnumKeys()) {
        const std::optional<bool> matches = HasSignatureOf(file, entries.OpenKey(formatKey));
        if (!matches.has_value())
            break;
        if (*matches)
            return formatKey;
    }
    return {};
}

bool IsPropertiesOnly(const VirtualKey& entry)
{
    const std::u16string mark = entry.QueryText(u"PropertiesOnly").value_or(u"");
    return !mark.empty() && mark.front() != u'0';
}

TextList LookupAttribute(std::span<const std::u16string> formatKeys, std::u16string_view name)
{
    TextList texts;
    for (const std::u16string& formatKey : formatKeys) {
        if (!OpenIdentifierKey(formatKey))
            continue;
        std::optional<std::u16string> text = OpenFormatAttributesKey(formatKey).QueryText(name);
        if (!text)
            break;
        std::erase(texts, *text);
        texts.push_back(std::move(*text));
    }
    return texts;
}

} // namespace

void LoadOverlayFiles()
{
    HXU::HxVirtualRegistry& registry = HXU::HxVirtualRegistry::OfThisLibrary();
    if (!registry.IsLoaded())
        registry.LoadFiles(HXU::ThisModule().Folder() / "HxStream*.vreg");
}

std::u16string FormatIdentifier(std::u16string_view formatKey)
{
    return std::u16string(u"HxStreamLib.HxStream").append(formatKey);
}

VirtualKey OpenIdentifierKey(std::u16string_view formatKey)
{
    return OpenClassesKey(FormatIdentifier(formatKey));
}

VirtualKey OpenFormatAttributesKey(std::u16string_view formatKey)
{
    return OpenVersionKey(formatKey).OpenKey(u"Attributes");
}

VirtualKey OpenSaveOptionsKey(std::u16string_view formatKey)
{
    return OpenVersionKey(formatKey).OpenKey(u"Save Options");
}

std::u16string ProbeFormatSignature(const std::filesystem::path& path, hxfmFileMode mode)
{
    const bool writes = mode == hxSTREAM_WRITE || mode == hxSTREAM_READ_WRITE;
    const File file = File::TryOpen(path);
    if (!file || !(writes || IsReadMode(mode)))
        return {};
    try {
        return FirstMatchingEntry(file, writes ? OpenWritableFormats() : OpenReadableFormats());
    } catch (const Error&) {
        return {};
    }
}

TextList EnumerateFormatKeys(hxfmFileMode mode)
{
    TextList formatKeys;
    if (IsReadMode(mode)) {
        const VirtualKey entries = OpenReadableFormats();
        if (!entries)
            return {};
        for (std::u16string& formatKey : entries.EnumKeys()) {
            if (mode == hxSTREAM_READ_PROPERTIES || !IsPropertiesOnly(entries.OpenKey(formatKey)))
                formatKeys.push_back(std::move(formatKey));
        }
    }
    if (mode == hxSTREAM_WRITE || mode == hxSTREAM_READ_WRITE) {
        const VirtualKey entries = OpenWritableFormats();
        if (!entries)
            return {};
        for (std::u16string& formatKey : entries.EnumKeys())
            formatKeys.push_back(std::move(formatKey));
    }
    return formatKeys;
}

TextList LookupFormatDescriptions(std::span<const std::u16string> formatKeys)
{
    return LookupAttribute(formatKeys, u"Format Description");
}

TextList LookupFormatExtensions(std::span<const std::u16string> formatKeys)
{
    return LookupAttribute(formatKeys, u"Format Extensions");
}

std::u16string UsualExtension(const std::u16string& formatKey)
{
    const TextList patterns = LookupFormatExtensions({&formatKey, 1});
    if (patterns.empty())
        return formatKey;
    const std::vector<std::u16string_view> extensions = Tokenize(patterns.front(), u"*.,;");
    return extensions.empty() ? formatKey : std::u16string(extensions.front());
}

} // namespace hx::stream
