#pragma once

#include "common/errors/codes.h"
#include "platform/com/class_factory.h"

#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace HXU {

/// A creatable class. Its own source file defines the entry, and the library's module lists it:
///
///     const ClassEntry kThresholdClass{CLSID_HxThreshold, u"HxRegionLib.HxThreshold",
///                                      hx::Allocate<CHxThreshold>};
struct ClassEntry {
    CLSID clsid;
    /// Without the version; registration adds the versioned form, which ends in ".1".
    std::u16string_view progId;
    hx::Allocator allocate = nullptr;
    /// Gives a registry script for whatever the class registers beyond what every class does. It
    /// may use %PROGID%, %NAME%, %CLSID%, %LIBID% and %MODULE%.
    std::string (*script)() = nullptr;
    std::span<const GUID> implementedCategories = {};
    std::span<const GUID> requiredCategories = {};
    /// In place of `allocate`, for a class that has only one object.
    hx::SoleInstance instance = nullptr;
};

/// An entry of a library's string table.
struct StringResource {
    /// The identifier, or an error code that carries it in its low word.
    LONG id;
    std::u16string_view text;
};

struct ModuleDescription {
    /// The object map, in the order of registration.
    std::vector<ClassEntry> classes;
    std::vector<std::span<const StringResource>> strings = {};
    /// Where the library's own codes lie: HxStreamLib, HxVLIFilesLib and the image-set plug-ins
    /// raise their messages as 0x8C400000 plus their identifier (Files), HxRegionLib and HxAlignLib
    /// as 0x8C000000 plus it (General).
    Facility messageFacility = Facility::General;
    /// False for the host's own server, whose types are what the other libraries add to.
    bool registersOperators = true;
    /// The name of the server's type library, where it differs from the server's.
    std::string_view typeLibraryName = {};
    /// The files of type libraries beside the server that are registered with its own.
    std::vector<std::filesystem::path> companionLibraries = {};
};

/// What one server is made of: its classes, their class objects and its string table.
class CHxModule {
public:
    explicit CHxModule(ModuleDescription description);

    std::span<const ClassEntry> Classes() const { return description_.classes; }
    bool RegistersOperators() const { return description_.registersOperators; }
    Facility MessageFacility() const { return description_.messageFacility; }

    /// The class object of a class in the object map, or null.
    IClassFactory* FindClassObject(REFCLSID clsid);

    /// The text with this identifier; empty when the table has none.
    std::u16string_view FindString(LONG id) const;

    /// The library's own file.
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Folder() const { return path_.parent_path(); }
    std::filesystem::path TypeLibraryPath() const;
    std::span<const std::filesystem::path> CompanionLibraries() const
    {
        return description_.companionLibraries;
    }

private:
    ModuleDescription description_;
    std::deque<hx::ClassFactory> classObjects_;
    std::filesystem::path path_;
};

/// The module of the library that the calling code is compiled into. Each library defines it.
CHxModule& ThisModule();

/// The type library, shared by all libraries in a folder, that lists what they add to host objects.
std::filesystem::path OperatorLibraryPath();

} // namespace HXU
