/*
 * Registers and unregisters a whole module by running the steps for its classes, type libraries
 * and operators in turn. The main type library supplies the GUID that the class entries refer to.
 * A step that throws ends the sequence, so the order decides what has been done by then.
 */
#include "common/registration/registration.h"

#include "common/registration/class_registration.h"
#include "common/registration/operators.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace HXU {
namespace {

using hx::typelib::LibraryView;

void RegisterTypeLibWithHelp(const LibraryView& library)
{
    // For a library in "bin" the help folder is "bin/Help"; its existence is not checked here.
    const std::filesystem::path helpFolder = library.File().parent_path() / "Help";
    hx::Check(RegisterTypeLib(TypeLibOf(library).Get(), hx::PathText(library.File()).c_str(),
                              hx::PathText(helpFolder).c_str()));
}

// Differs from the system's UnRegisterTypeLib, which it calls, only in the case of one letter.
// GUID, version and locale together select the registration to remove.
void UnregisterTypeLib(const hx::typelib::Library& library)
{
    hx::Check(UnRegisterTypeLib(library.guid, library.majorVersion, library.minorVersion,
                                library.locale, SYS_WIN64));
}

/// That tool only records what a registration writes, for an installer to repeat elsewhere.
bool IsCapturingRegistration()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return hx::EqualsNoCase(hx::PathText(program.filename()), u"regcap.exe");
}

} // namespace

void RegisterServerWithHelp(const CHxModule& module)
{
    const LibraryView& library = hx::typelib::OpenLibrary(module.TypeLibraryPath());
    RegisterClasses(module, library.Model().guid);
    RegisterTypeLibWithHelp(library);
    // Companions are named relative to the module's folder.
    for (const std::filesystem::path& file : module.CompanionLibraries())
        RegisterTypeLibWithHelp(hx::typelib::OpenLibrary(module.Folder() / file));
    // RegisterOperators returns a failure as a code instead of throwing, so it has to be checked
    // here.
    if (module.RegistersOperators() && !IsCapturingRegistration())
        hx::Check(RegisterOperators(module.TypeLibraryPath(), true));
}

void UnregisterServer(const CHxModule& module)
{
    // The classes go even if the operator library cannot be rewritten.
    if (module.RegistersOperators())
        RegisterOperators(module.TypeLibraryPath(), false);

    // The model gives the GUID for the class scripts, and then the version and locale for removing
    // the library itself.
    const hx::typelib::Library& library =
        hx::typelib::OpenLibrary(module.TypeLibraryPath()).Model();
    UnregisterClasses(module, library.guid);
    UnregisterTypeLib(library);
    for (const std::filesystem::path& file : module.CompanionLibraries())
        UnregisterTypeLib(hx::typelib::OpenLibrary(module.Folder() / file).Model());
}

} // namespace HXU
