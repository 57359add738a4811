/*
 * Writes and deletes the registry keys through which COM finds the module's classes. One script
 * template serves every class, filled in from its ClassEntry; a class may add a script of its own,
 * which gets the same replacements. Each direction runs as a single Update over all classes, and
 * removal takes the two scripts in reverse order.
 */
#include "common/registration/class_registration.h"

#include "common/registration/operator_member.h"
#include "platform/registry/registrar.h"
#include "platform/registry/registry.h"

namespace HXU {
namespace {

// NoRemove keeps the shared CLSID key when a class is unregistered, while ForceRemove clears the
// class's own key before writing it, so that nothing stale survives a new registration.
constexpr std::string_view kClassScript = R"(
HKCR {
    %PROGID%.1 = s '%NAME% Class' {
        CLSID = s '%CLSID%'
    }
    %PROGID% = s '%NAME% Class' {
        CLSID = s '%CLSID%'
        CurVer = s '%PROGID%.1'
    }
    NoRemove CLSID {
        ForceRemove %CLSID% = s '%NAME% Class' {
            ProgID = s '%PROGID%.1'
            VersionIndependentProgID = s '%PROGID%'
            Programmable
            InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
            TypeLib = s '%LIBID%'
        }
    }
})";

// The name is what follows the first dot: "Vesl.Image" gives "Image". Without a dot, find returns
// npos, adding 1 wraps to 0, and the whole ProgID is used.
hx::ScriptReplacements ReplacementsFor(const ClassEntry& entry, const CHxModule& module,
                                       REFGUID typeLibrary)
{
    return {
        {"PROGID", std::u16string(entry.progId)},
        {"NAME", std::u16string(entry.progId.substr(entry.progId.find(u'.') + 1))},
        {"CLSID", GuidText(entry.clsid)},
        {"LIBID", GuidText(typeLibrary)},
        {"MODULE", hx::Registry::System().RecordedPath(module.Path())},
    };
}

/// The categories lie below the class's key, and so are removed with it.
void RecordCategories(hx::RegistryKey& root, const ClassEntry& entry)
{
    const std::u16string classKey = u"CLSID\\" + GuidText(entry.clsid);
    for (const GUID& category : entry.implementedCategories)
        root.Create(classKey + u"\\Implemented Categories\\" + GuidText(category));
    for (const GUID& category : entry.requiredCategories)
        root.Create(classKey + u"\\Required Categories\\" + GuidText(category));
}

} // namespace

void RegisterClasses(const CHxModule& module, REFGUID typeLibrary)
{
    hx::Registry::System().Update([&](hx::RegistryKey& root) {
        for (const ClassEntry& entry : module.Classes()) {
            const auto replacements = ReplacementsFor(entry, module, typeLibrary);
            hx::RegisterScript(root, kClassScript, replacements);
            if (entry.script)
                hx::RegisterScript(root, entry.script(), replacements);
            // Comes after the scripts, because ForceRemove would delete categories written
            // earlier.
            RecordCategories(root, entry);
        }
    });
}

void UnregisterClasses(const CHxModule& module, REFGUID typeLibrary)
{
    hx::Registry::System().Update([&](hx::RegistryKey& root) {
        for (const ClassEntry& entry : module.Classes()) {
            const auto replacements = ReplacementsFor(entry, module, typeLibrary);
            if (entry.script)
                hx::UnregisterScript(root, entry.script(), replacements);
            hx::UnregisterScript(root, kClassScript, replacements);
        }
    });
}

} // namespace HXU
