// The types of the platform that other libraries refer to. Their members are not described:
// late-bound callers reach none of them through type information.

#include "platform/automation/vartype.h"
#include "platform/typelib/library_view.h"

namespace hx::typelib {
namespace {

// Describes a type by its identity and base alone. The zero library in the reference means the
// library being built, so `base` has to name another type in the list of Describe. An empty `base`
// makes a root, at which TypeView::Base() ends its walk.
Type Interface(TYPEKIND kind, std::u16string name, const GUID& iid, std::u16string base)
{
    Type type{.kind = kind, .name = std::move(name), .guid = iid};
    if (!base.empty())
        type.implemented.push_back({{GUID_NULL, std::move(base)}});
    return type;
}

// The fields take 4 + 2 + 2 + 8 = 16 bytes. Their order is part of the layout, since offsets
// follow from it. Data4 is eight bytes within the record, which is why it uses extents and not a
// SafeArray indirection.
Type GuidRecord()
{
    return {.kind = TKIND_RECORD,
            .name = u"GUID",
            .variables = {{.name = u"Data1", .id = 1, .type = {VT_UI4}},
                          {.name = u"Data2", .id = 2, .type = {VT_UI2}},
                          {.name = u"Data3", .id = 3, .type = {VT_UI2}},
                          {.name = u"Data4", .id = 4, .type = {.vt = VT_UI1, .extents = {8}}}}};
}

Library Describe()
{
    Library library{.guid = kOleLibraryId, .name = u"stdole", .majorVersion = 2};
    library.doc = u"OLE Automation";
    // References go by name, so the order of the entries doesn't matter for resolving them; it
    // does set the index that GetContainingTypeLib reports. OLE_COLOR and GUID have no GUID of
    // their own and can be found by name only.
    library.types = {
        Interface(TKIND_INTERFACE, u"IUnknown", Guid("00000000-0000-0000-C000-000000000046"), u""),
        Interface(TKIND_INTERFACE, u"IDispatch", Guid("00020400-0000-0000-C000-000000000046"),
                  u"IUnknown"),
        Interface(TKIND_INTERFACE, u"IEnumVARIANT", Guid("00020404-0000-0000-C000-000000000046"),
                  u"IUnknown"),
        Interface(TKIND_INTERFACE, u"IFont", Guid("BEF6E002-A874-101A-8BBA-00AA00300CAB"),
                  u"IUnknown"),
        Interface(TKIND_DISPATCH, u"IFontDisp", Guid("BEF6E003-A874-101A-8BBA-00AA00300CAB"),
                  u"IDispatch"),
        Interface(TKIND_INTERFACE, u"IPicture", Guid("7BF80980-BF32-101A-8BBB-00AA00300CAB"),
                  u"IUnknown"),
        Interface(TKIND_DISPATCH, u"IPictureDisp", Guid("7BF80981-BF32-101A-8BBB-00AA00300CAB"),
                  u"IDispatch"),
        {.kind = TKIND_ALIAS, .name = u"OLE_COLOR", .aliased = {VT_UI4}},
        GuidRecord(),
    };
    return library;
}

} // namespace

// Built by the first call, and the language lets just one thread do so. The view is held by a
// shared_ptr because type and record descriptions call shared_from_this on the library of their
// type.
const LibraryView& OleLibrary()
{
    // Never destroyed: objects that are released at exit may still refer to it.
    static const auto& view = *new auto(std::make_shared<const LibraryView>(Describe(), ""));
    return *view;
}

} // namespace hx::typelib
