/*
 * Holds the class objects, texts and paths of one library. The constructor makes a factory for
 * each entry of the object map, and FindClassObject relies on both lists having the same order.
 */
#include "common/module/module.h"

#include "common/registration/operators.h"
#include "platform/base/library_folder.h"

#include <algorithm>

namespace HXU {

CHxModule::CHxModule(ModuleDescription description)
    : description_(std::move(description)), path_(hx::ModulePathOf(&hx::moduleLockCount))
{
    // Entries that cannot be created get a factory too; skipping them would shift the indexes that
    // FindClassObject uses.
    for (const ClassEntry& entry : description_.classes)
        classObjects_.emplace_back(entry.allocate, hx::moduleLockCount, entry.instance);
}

IClassFactory* CHxModule::FindClassObject(REFCLSID clsid)
{
    const auto classes = Classes();
    const auto found = std::ranges::find(classes, clsid, &ClassEntry::clsid);
    if (found == classes.end() || (!found->allocate && !found->instance))
        return nullptr;
    return &classObjects_[found - classes.begin()];
}

std::u16string_view CHxModule::FindString(LONG id) const
{
    for (const auto& table : description_.strings) {
        for (const StringResource& resource : table) {
            // Only the stored identifier is cut to its low word: an entry 0x8C400005 is found by
            // 5, but not by 0x8C400005.
            if (static_cast<WORD>(resource.id) == id)
                return resource.text;
        }
    }
    return {};
}

std::filesystem::path CHxModule::TypeLibraryPath() const
{
    const std::filesystem::path server(path_);
    if (description_.typeLibraryName.empty())
        return std::filesystem::path(server).replace_extension(".tlb");
    return server.parent_path() / (std::string(description_.typeLibraryName) + ".tlb");
}

std::filesystem::path OperatorLibraryPath()
{
    return ThisModule().Folder() / kOperatorLibraryFile;
}

} // namespace HXU
