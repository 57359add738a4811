#pragma once

// What a format class puts into the format directory of the registry, as a table.

#include "platform/base/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace hx::stream {

/// The bytes by which a file is recognised whatever its name.
struct FormatSignature {
    int offset;
    std::string_view token;
};

/// An entry of FILEFORMATS\READ and, if it is writable, of FILEFORMATS\WRITE.
struct DirectoryEntry {
    /// An extension in capitals.
    std::string_view key;
    bool writable = false;
    std::vector<FormatSignature> signatures;
};

/// An integer property of the format class that a save dialog shows as a slider.
struct SaveOption {
    std::string_view description;
    LONG minimum;
    LONG maximum;
    LONG defaultValue;
    DISPID property;
};

/// The quality slider that the JPEG formats share: 1 to 100, 25 at first.
SaveOption JpegQualityOption(DISPID property);

struct FormatRegistration {
    /// The format's identifier is "HxStreamLib.HxStream" and this name.
    std::string_view name;
    /// Further names that lead to it.
    std::vector<std::string_view> aliases;
    /// The name itself is no identifier, and only names the version key.
    bool aliasesOnly = false;
    std::string_view description;
    /// As in "*.tif;*.tiff".
    std::string_view extensions;
    std::vector<DirectoryEntry> entries;

    /// The attributes that are "1". If there is any, all other common attributes are "0" ...
    std::vector<std::string_view> supports;
    /// ... except these, which are left out, so that readers take them for supported.
    std::vector<std::string_view> omits;
    /// Attributes that are "0" though most formats leave them out, such as "PixelTypes 64Bit".
    std::vector<std::string_view> denies;

    std::vector<SaveOption> saveOptions;
    /// The format is listed only for hxSTREAM_READ_PROPERTIES.
    bool propertiesOnly = false;
    /// The descriptor file that the dispatcher hands to the format object.
    std::string_view descriptor;
    /// In braces, for a format that is listed although the library has no class for it.
    std::string_view clsid = "%CLSID%";
};

/// The registry script for a class's ClassEntry. A class with several identifiers joins the scripts
/// of all. An attribute that is unknown throws, so a misspelling fails the build.
std::string FormatScript(const FormatRegistration& format);

} // namespace hx::stream
