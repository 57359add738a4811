#pragma once

#include "host/objects/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/registry/registry_key.h"
#include "platform/typelib/library_view.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

struct ITypeInfo;

namespace hx::host {

/// The class of a ProgID, of a CLSID in braces, or of a ProgID without its library's name.
/// Throws CO_E_CLASSSTRING when none is registered.
CLSID ResolveClass(std::u16string_view className);

/// The registered class whose programmatic identifier ends in this name, of whatever library.
std::optional<CLSID> FindBareClass(std::u16string_view name);

/// What the operator type library says about classes. It follows registrations made meanwhile.
class ClassCatalog {
public:
    std::shared_ptr<const ClassInfo> Describe(REFCLSID clsid);

    /// Goes by the object's type information; null when that leads to no class.
    std::shared_ptr<const ClassInfo> Describe(IUnknown& object);

    /// The engine's interface with its extended properties and with the measurements of all other
    /// interfaces, for that is where a collection learns which measurements exist.
    ComPtr<ITypeInfo> EngineTypeInfo();

private:
    void Refresh();
    const typelib::TypeView* FindType(REFGUID guid) const;
    ClassInfo Read(REFCLSID clsid) const;

    /// Null until a library has registered.
    const typelib::LibraryView* operators_ = nullptr;
    std::map<CLSID, std::shared_ptr<const ClassInfo>> classes_;
    /// The two described last, most recent first: a file of many sets makes a set and an image in
    /// turn, and each is described when it joins the tree.
    std::array<std::shared_ptr<const ClassInfo>, 2> recent_;
    std::shared_ptr<typelib::LibraryView> engineLibrary_;
    /// The registry's when the library was last looked for; none before the first look.
    std::optional<std::uint64_t> revision_;
};

} // namespace hx::host
