/*
 * Turns the table of a format class into a registry script in the syntax of the ATL registrar.
 * FormatScript joins two parts: the identifier keys, of which the versioned one carries attributes
 * and save options, and the directory entries for reading and writing. Both are built as nested
 * text by helpers that pass names and texts through Quoted, while key names and class identifiers
 * go in as they stand. The result is only a string; nothing here touches the registry.
 */
#include "HxStreamLib/core/format_registration.h"

#include "platform/base/error.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::stream {
namespace {

// A row of the table that serves both as the list of valid attribute names and as the order in
// which Attributes writes them.
struct Attribute {
    std::string_view name;
    /// Whether a format states it even when it is "0".
    bool isCommon = true;
};

// The order is that in which compressions are offered to the user.
constexpr Attribute kAttributes[] = {
    {"Format Properties Only", false},
    {"ColorSpace RGB"},
    {"ColorSpace YUV"},
    {"ColorSpace HSI"},
    {"ColorSpace CMYK"},
    {"ColorSpace Mono"},
    {"ColorSpace Palette"},
    {"Bounds Black"},
    {"Bounds White"},
    {"DataTypes 1Bit Unsigned"},
    {"DataTypes 8Bit Unsigned"},
    {"DataTypes 8Bit Signed"},
    {"DataTypes 16Bit Unsigned"},
    {"DataTypes 16Bit Signed"},
    {"DataTypes 32Bit Unsigned"},
    {"DataTypes 32Bit Signed"},
    {"DataTypes 32Bit Float"},
    {"DataTypes 64Bit Float"},
    {"PixelTypes 1Bit"},
    {"PixelTypes 2Bit"},
    {"PixelTypes 4Bit"},
    {"PixelTypes 6Bit"},
    {"PixelTypes 8Bit"},
    {"PixelTypes 10Bit"},
    {"PixelTypes 12Bit"},
    {"PixelTypes 16Bit"},
    {"PixelTypes 24Bit"},
    {"PixelTypes 32Bit", false},
    {"PixelTypes 36Bit"},
    {"PixelTypes 48Bit"},
    {"PixelTypes 64Bit", false},
    {"Compression None"},
    {"Compression LZW"},
    {"Compression LZW and Differencing"},
    {"Compression JPEG"},
    {"Compression Zip"},
    {"Compression RLE"},
    {"Compression Other", false},
    {"Compression JPEG2000 Lossless", false},
    {"Byte Order RGB"},
    {"Byte Order BGR"},
    {"Byte Order RRR"},
    {"Thumbnail"},
    {"Support Sequence"},
    {"Sequence Only"},
    {"Requires Sequence", false},
    {"Color Index"},
    {"Alpha Transparency"},
    {"Transparency", false},
    {"TiffTags"},
    {"NonInterlaced"},
    {"Interlaced", false},
    {"NonUniform Width", false},
    {"Date/Time"},
    {"Artist"},
    {"XYZ Position"},
};

bool Contains(const std::vector<std::string_view>& names, std::string_view name)
{
    return std::ranges::find(names, name) != names.end();
}

// A single quote would end a string of the script, and percent signs enclose the registrar's
// replacement names, so both are doubled to be taken literally: 100% 'raw' becomes '100%%
// ''raw'''.
std::string Quoted(std::string_view text)
{
    return fmt::format("'{}'", ReplaceAll(ReplaceAll(text, "'", "''"), "%", "%%"));
}

std::string Value(std::string_view name, std::string_view text)
{
    return fmt::format("val {} = s {}\n", Quoted(name), Quoted(text));
}

std::string Value(std::string_view name, LONG number)
{
    return Value(name, std::to_string(number));
}

std::string Identifier(std::string_view name)
{
    return fmt::format("HxStreamLib.HxStream{}", name);
}

std::string Attributes(const FormatRegistration& format)
{
    // The names are checked before the return for an empty description, so a misspelling throws
    // even for a format that writes no attributes.
    for (const auto* names : {&format.supports, &format.omits, &format.denies}) {
        for (const std::string_view name : *names) {
            if (std::ranges::find(kAttributes, name, &Attribute::name) == std::end(kAttributes))
                Throw(E_INVALIDARG, fmt::format("\"{}\" is no format attribute.", name));
        }
    }
    if (format.description.empty())
        return {};

    std::string values = Value("Format Description", format.description) +
                         Value("Format Extensions", format.extensions);
    for (const auto& [name, isCommon] : kAttributes) {
        // If supports holds only "ColorSpace RGB", that one is "1" and "ColorSpace YUV" is "0",
        // while "PixelTypes 64Bit", which is not common, is left out unless denies names it. If
        // supports is empty, only denied names are written.
        const bool implied = isCommon && !format.supports.empty() && !Contains(format.omits, name);
        // A name in supports wins over the same name in omits or denies, and a denied name is
        // written as "0" even if omits holds it too.
        if (Contains(format.supports, name))
            values += Value(name, "1");
        else if (implied || Contains(format.denies, name))
            values += Value(name, "0");
    }
    return fmt::format("Attributes {{ {} }}\n", values);
}

std::string SaveOptions(const FormatRegistration& format)
{
    std::string options;
    int number = 0;
    for (const SaveOption& option : format.saveOptions) {
        // The keys of the options are numbered from 1 in the order of the table, and their numbers
        // are stored as strings.
        options += fmt::format(
            "{} {{ {} }}\n", ++number,
            Value("Description", option.description) + Value("Type", "int") +
                Value("GUI Representation", "Slider") + Value("ValueMin", option.minimum) +
                Value("ValueMax", option.maximum) + Value("ValueDefault", option.defaultValue) +
                Value("DISPID", option.property));
    }
    return options.empty() ? "" : fmt::format("'Save Options' {{ {} }}\n", options);
}

/// The key of one of the format's identifiers.
std::string IdentifierKey(const FormatRegistration& format, std::string_view name,
                          std::string_view content)
{
    return fmt::format("ForceRemove {} = s 'HxStream{} Class' {{ CLSID = s '{}' {} }}\n",
                       Identifier(name), format.name, format.clsid, content);
}

std::string Identifiers(const FormatRegistration& format)
{
    const std::string versioned = fmt::format("{}.1", format.name);
    // The version key holds the content; the plain name and the aliases hold only this link to it
    // and the descriptor, if any. For the name "Foo" the link is "HxStreamLib.HxStreamFoo.1".
    std::string link = fmt::format("CurVer = s '{}' ", Identifier(versioned));
    if (!format.descriptor.empty())
        link += Value("Descriptor", format.descriptor);

    std::string keys = IdentifierKey(format, versioned, Attributes(format) + SaveOptions(format));
    if (!format.aliasesOnly)
        keys += IdentifierKey(format, format.name, link);
    for (const std::string_view alias : format.aliases)
        keys += IdentifierKey(format, alias, link);
    return keys;
}

std::string Entry(const FormatRegistration& format, const DirectoryEntry& entry)
{
    // The class identifier bypasses Quoted, because doubled percent signs would keep the registrar
    // from replacing the default %CLSID%.
    std::string values =
        fmt::format("val CLSID = s '{}' {}", format.clsid, Value("Class", Identifier(format.name)));
    int number = 0;
    for (const auto& [offset, token] : entry.signatures) {
        values += Value(fmt::format("ByteOffset{}", number), offset);
        // An offset and its token share a number, counted from 0, so it is raised only after the
        // second of the two. Token bytes above 127 become UTF-8 sequences, which keeps the script
        // valid text.
        values += Value(fmt::format("Token{}", number++), ToUtf8(FromWindows1252(token)));
    }
    if (format.propertiesOnly)
        values += Value("PropertiesOnly", "1");
    return fmt::format("ForceRemove {} {{ {} }}\n", entry.key, values);
}

} // namespace

SaveOption JpegQualityOption(DISPID property)
{
    return {.description = "JPEG Quality Factor (100 is best quality, lowest compression)",
            .minimum = 1,
            .maximum = 100,
            .defaultValue = 25,
            .property = property};
}

std::string FormatScript(const FormatRegistration& format)
{
    std::string readable;
    std::string writable;
    for (const DirectoryEntry& entry : format.entries) {
        readable += Entry(format, entry);
        if (entry.writable)
            writable += Entry(format, entry);
    }
    // NoRemove stands on the keys that formats share, so that unregistering one class does not
    // delete the entries of others. The ForceRemove keys within belong to one format and are made
    // anew on registration.
    return fmt::format(R"(
HKCR {{
    {}
    NoRemove HxStreamLib.HxStream.1 {{
        NoRemove FILEFORMATS {{
            NoRemove READ {{ {} }}
            NoRemove WRITE {{ {} }}
        }}
    }}
}})",
                       Identifiers(format), readable, writable);
}

} // namespace hx::stream
