/*
 * Provides the one engine object of the process, which is also the registry that arranges objects
 * as a tree of items. Clients reach it through COM interfaces, and host code through the free
 * functions at the end, which go by way of Application::Instance(). Lookups and attachments are
 * passed to the ObjectTree, while lists, settings and the user folder live in a Session that Reset
 * replaces as a whole. The last error is kept apart from both, per thread.
 */
#include "host/objects/application.h"

#include "common/objects/operator.h"
#include "host/calibration/calibration_list.h"
#include "host/images/image_classes.h"
#include "host/objects/host_object.h"
#include "host/objects/object_tree.h"
#include "host/objects/services.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/typelib/type_info.h"

#include <cstdlib>
#include <unistd.h>

namespace hx::host {
namespace {

struct LastError {
    LONG code = 0;
    std::u16string text;
};

// One per thread, so that a failure on one thread does not replace the error another is about to
// read. Reset therefore clears only the calling thread's.
thread_local LastError lastError;

/// The user's configuration folder, as the XDG convention places it.
std::u16string DefaultUserFolder()
{
    const char* configuration = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as not set. With only HOME=/home/user, the result is
    // /home/user/.config/hx/.
    if (configuration && *configuration)
        return PathText(std::filesystem::path(configuration) / "hx/");
    if (home && *home)
        return PathText(std::filesystem::path(home) / ".config/hx/");
    // The last resort when neither variable helps. As in the other cases the path ends in a
    // separator, so a file name can be appended directly.
    return PathText(std::filesystem::current_path() / ".hx/");
}

/// What Reset replaces.
struct Session {
    using Sections = std::map<std::u16string, ComPtr<IHxSettings>, LessNoCase>;

    // The initialisers make a default Session complete, which is what lets Reset start over with
    // an empty pair of braces.
    ComPtr<IHxProgress> progress = MakeProgress();
    ComPtr<IHxErrorLog> errorLog = MakeErrorLog();
    ComPtr<IHxCalibrations> spatialCalibrations = MakeCalibrationList(IID_IHxSpatialCalib);
    ComPtr<IHxCalibrations> intensityCalibrations = MakeCalibrationList(IID_IHxIntensityCalib);
    // Null until get_Images is first called. Attaching the list goes through
    // Application::Instance(), which must not be entered again while the instance, and this
    // session with it, is still being constructed.
    ComPtr<IHxImages> images;
    // Group name first, then section name, both compared without regard to case.
    std::map<std::u16string, Sections, LessNoCase> settings;
    std::u16string userFolder = DefaultUserFolder();
};

/// The engine and the registry of items in one. The thread that first asks for it becomes the
/// host's main thread.
class Application final
    : public Implements<HXU::CHxOperator<IHxEngine>, IHxHostApplication, IHxEngineEx> {
public:
    Application() : Implements(CLSID_HxApplication) {}

    /// Never destroyed: the libraries keep uncounted pointers to it until the process ends.
    static Application& Instance()
    {
        // Detach gives up the smart pointer's hold without releasing it, so that reference is
        // never returned. Threads that call at the same time wait until the first has finished the
        // construction.
        static Application* const instance = Make<Application>().Detach();
        return *instance;
    }

    ObjectTree& Tree() { return tree_; }

    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override
    {
        return ToHResult([&] {
            // Cleared before the index is checked, so a caller with a bad index is left with null
            // and not an old pointer.
            Out(typeInfo) = nullptr;
            Require(index == 0, DISP_E_BADINDEX);
            tree_.Classes().EngineTypeInfo().CopyTo(typeInfo);
        });
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override
    {
        return iid == IID_IHxEngine || iid == IID_IHxHostApplication ? S_OK : S_FALSE;
    }

    // IHxEngine

    HRESULT get_Images(IHxImages** images) override
    {
        return Guarded(kIdImages, [&] {
            // The list is made on first request, and again on the first request after a Reset. The
            // null parent places it under the root.
            if (!session_.images) {
                session_.images = MakeImageList();
                AttachToTree(session_.images.Get(), CLSID_HxImages, nullptr);
            }
            session_.images.CopyTo(images);
        });
    }

    HRESULT get_SpatialCalibrations(IHxCalibrations** list) override
    {
        return Guarded(kIdSpatialCalibrations, [&] { session_.spatialCalibrations.CopyTo(list); });
    }

    HRESULT get_IntensityCalibrations(IHxCalibrations** list) override
    {
        return Guarded(kIdIntensityCalibrations,
                       [&] { session_.intensityCalibrations.CopyTo(list); });
    }

    HRESULT get_Progress(IHxProgress** progress) override
    {
        return Guarded(kNoMember, [&] { session_.progress.CopyTo(progress); });
    }

    HRESULT get_ErrorLog(IHxErrorLog** log) override
    {
        return Guarded(kIdErrorLog, [&] { session_.errorLog.CopyTo(log); });
    }

    HRESULT CreateObject(BSTR className, VARIANT parent, BSTR name, IUnknown** object) override
    {
        return Guarded(kIdCreateObject, [&] {
            tree_.CreateObject(View(className), *Owner(ObjectOf(parent)), View(name))
                .CopyTo(object);
        });
    }

    HRESULT MemberObject(VARIANT parent, BSTR name, IUnknown** object) override
    {
        return Guarded(kIdMemberObject, [&] {
            const ComPtr<Item> item = tree_.Find(*Owner(ObjectOf(parent)), {.name = View(name)});
            // An unknown name is an error here, whereas FindItem answers it with a null item.
            if (!item)
                Throw(DISP_E_MEMBERNOTFOUND, "There is no member \"" + ToUtf8(View(name)) + "\".");
            ComPtr(item->Target()).CopyTo(object);
        });
    }

    HRESULT ItemOf(IUnknown* object, IHxObjMgrItem** result) override
    {
        return Guarded(kIdItemOf, [&] {
            Require(object, hxheObjectRequired);
            // An object that already has an item keeps it. Any other is attached under the root on
            // the spot, with the class that describes it, so asking for an item can change the
            // tree.
            ComPtr<Item> item = Item::Of(object);
            if (!item)
                item = ObjectTree::AttachForCaller(*object, tree_.Classes().Describe(*object),
                                                   tree_.Root());
            item.CopyTo(result);
        });
    }

    HRESULT NextSequenceNumber(LONG* number) override
    {
        return Guarded(kIdNextSequenceNumber, [&] {
            // The first number is 1. The sum is checked before it is stored, so at the greatest
            // LONG the call fails and the counter keeps its value instead of wrapping to a
            // negative one.
            sequenceNumber_ = CheckedSum<LONG>(sequenceNumber_, 1);
            Out(number) = sequenceNumber_;
        });
    }

    HRESULT RegisterUserMeasure(BSTR name, IUnknown* measure, LONG allowedParent) override
    {
        return Guarded(kIdRegisterUserMeasure,
                       [&] { tree_.Measures().Register(View(name), measure, allowedParent); });
    }

    HRESULT Reset() override
    {
        return Guarded(kIdReset, [&] {
            // The tree lets go of its items first, while the session's objects still exist.
            tree_.Clear();
            // The new session is in place before the old one, the unused return value, is
            // destroyed at the end of the statement. Whatever the old objects call on the engine
            // as they go meets a complete session.
            std::exchange(session_, {});
            // The root outlives the clearing and is given the engine's class again, as in
            // FinalConstruct.
            tree_.Root().SetClass(DescribeEngine());
            lastError = {};
        });
    }

    HRESULT MessageText(BSTR text, BSTR, BSTR* shown) override
    {
        // The text comes back unchanged, and the second argument is ignored.
        return ToHResult([&] { Out(shown) = AllocBstr(View(text)); });
    }

    HRESULT HelpContext(BSTR, BSTR, LONG* context) override
    {
        return ToHResult([&] { Out(context) = 0; });
    }

    HRESULT get_UserFolder(BSTR* folder) override
    {
        return Guarded(kIdUserFolder, [&] { Out(folder) = AllocBstr(session_.userFolder); });
    }

    HRESULT put_UserFolder(BSTR folder) override
    {
        return Guarded(kIdUserFolder, [&] {
            // An empty path would become a relative one, so it is refused and the former folder
            // stays.
            Require(!View(folder).empty(), E_INVALIDARG);
            // Appending an empty name adds a closing separator where there is none: /data/hx
            // becomes /data/hx/, and /data/hx/ stays as it is. This matches the form of
            // DefaultUserFolder.
            session_.userFolder = PathText(ToPath(View(folder)) / "");
        });
    }

    HRESULT get_Settings(BSTR group, BSTR section, IHxSettings** result) override
    {
        return Guarded(kIdSettings, [&] {
            // Indexing creates group and section when they are first named, so asking for unknown
            // settings gives an empty object and no error. Later calls get the same object until
            // Reset.
            ComPtr<IHxSettings>& settings =
                session_.settings[std::u16string(View(group))][std::u16string(View(section))];
            if (!settings)
                settings = MakeSettings();
            settings.CopyTo(result);
        });
    }

    // IHxHostApplication

    HRESULT GetService(LONG id, IHxObjMgrItem* owner, IHxObjMgrItem** item) override
    {
        return Guarded(kNoMember, [&] { FindById(id, owner).CopyTo(item); });
    }

    HRESULT FindItem(BSTR name, IHxObjMgrItem* owner, IHxObjMgrItem** item) override
    {
        return Guarded(kNoMember,
                       [&] { tree_.Find(*Owner(owner), {.name = View(name)}).CopyTo(item); });
    }

    HRESULT CreateItem(BSTR category, BSTR name, IHxObjMgrItem* owner,
                       IHxObjMgrItem** item) override
    {
        return Guarded(kNoMember, [&] {
            tree_.FindOrCreate(*Owner(owner), View(name), View(category)).CopyTo(item);
        });
    }

    HRESULT CreateValueItem(hxValueType type, VARIANT value, IHxObjMgrItem* owner, BSTR name,
                            LONG id, BSTR category, IHxObjMgrItem** result) override
    {
        return Guarded(kNoMember, [&] {
            const ComPtr<Item> item = ObjectTree::ReplaceValueItem(
                *Owner(owner), {id, std::u16string(View(name)), std::u16string(View(category)),
                                Role::Value, type});
            // Set before the item is handed out, so if the value is refused, the error arrives
            // before `result` is written.
            item->SetValue(value);
            item.CopyTo(result);
        });
    }

    HRESULT CheckName(BSTR name, IHxObjMgrItem* owner, BSTR prefix, BSTR* checkedName,
                      hxNameCheck* answer) override
    {
        return Guarded(kNoMember, [&] {
            // A working copy, because MakeNameUnique may change the text and the caller's string
            // must stay as it is.
            std::u16string checked(View(name));
            Out(answer) = MakeNameUnique(checked, *Owner(owner), View(prefix));
            Out(checkedName) = AllocBstr(checked);
        });
    }

    HRESULT FindUserMeasure(BSTR name, IUnknown** measure) override
    {
        return Guarded(kNoMember, [&] {
            // No entry is not an error: the caller gets null.
            const UserMeasures::Entry* entry = tree_.Measures().Find({.name = View(name)});
            (entry ? entry->measure : nullptr).CopyTo(measure);
        });
    }

    HRESULT GetNextUserMeasure(LONG* cursor, BSTR* name, IUnknown** measure, LONG* allowedParent,
                               VARIANT_BOOL* found) override
    {
        return Guarded(kNoMember, [&] {
            // All pointers are checked before the cursor is used, so a call that is refused for a
            // null one does not move the enumeration on.
            Require(cursor && name && measure && allowedParent && found, E_POINTER);
            // At the end there is no entry, and the outputs become null, null, 0 and false.
            // Callers should go by `found`.
            const UserMeasures::Entry* entry = tree_.Measures().Next(*cursor);
            *name = entry ? AllocBstr(entry->member.name) : nullptr;
            (entry ? entry->measure : nullptr).CopyTo(measure);
            *allowedParent = entry ? entry->allowedParent : 0;
            *found = ToVariantBool(entry != nullptr);
        });
    }

    // The error reporter calls the next three, so they must not report.

    HRESULT RecordError(LONG code, BSTR text) override
    {
        // Replaces code and text together. Reading them does not clear them, so they stand until
        // the next error or Reset on this thread.
        return ToHResult([&] { lastError = {code, std::u16string(View(text))}; });
    }

    HRESULT get_LastErrorCode(LONG* code) override
    {
        return ToHResult([&] { Out(code) = lastError.code; });
    }

    HRESULT get_LastErrorText(BSTR* text) override
    {
        return ToHResult([&] { Out(text) = AllocBstr(lastError.text); });
    }

    HRESULT get_DataFactory(IHxDataFactory** factory) override
    {
        return Guarded(kNoMember, [&] { MakeDataFactory(*this).CopyTo(factory); });
    }

private:
    void FinalConstruct() override
    {
        // This runs on the thread that first called Instance(), and its id is the answer for
        // hxhsMainThread from then on.
        mainThread_->SetValue(Variant(static_cast<LONG>(gettid())));
        dispatch_->SetValue(Variant(static_cast<IDispatch*>(this)));
        // Ties the root item to the engine itself, so that lookups without an owner start from the
        // engine's own class.
        tree_.Root().Connect(*ControllingUnknown(), DescribeEngine());
    }

    std::shared_ptr<const ClassInfo> DescribeEngine()
    {
        return tree_.Classes().Describe(CLSID_HxApplication);
    }

    // Null means the root, which is how the callers' optional owner and parent arguments get their
    // default.
    ComPtr<Item> Owner(IUnknown* object) const { return tree_.ItemOrRoot(object); }

    ComPtr<Item> FindById(LONG id, IHxObjMgrItem* owner)
    {
        // The three services named here are the same for any owner. Other positive ids are looked
        // up among the owner's members, and 0 or a negative id gives null.
        switch (id) {
        case hxhsMainThread:
            return mainThread_;
        case hxhsObjectRegistry:
            return &tree_.Root();
        case hxhsApplication:
            return dispatch_;
        default:
            return id > 0 ? tree_.Find(*Owner(owner), {id}) : nullptr;
        }
    }

    ComPtr<Item> ServiceItem(hxHostService id, hxValueType type)
    {
        // Created on its own and not as a child of the root, so it is reached through FindById and
        // not by a search of the tree.
        return Item::Create(*this, {.id = id, .role = Role::Value, .valueType = type});
    }

    // Members are initialised from top to bottom, so the tree exists by the time ServiceItem
    // creates items that refer to this object as their root.
    ObjectTree tree_{*this};
    const ComPtr<Item> mainThread_ = ServiceItem(hxhsMainThread, hxvtLong);
    const ComPtr<Item> dispatch_ = ServiceItem(hxhsApplication, hxvtDispatch);
    Session session_;
    // Kept outside the session, so numbers given out before a Reset are not given out again after
    // it.
    LONG sequenceNumber_ = 0;
};

ObjectRoot& TheApplication()
{
    return Application::Instance();
}

} // namespace

// Supplies a function that returns the existing instance, where kPseudoColorClass supplies one
// that allocates. Creating this class thus leads to the engine that TheEngine returns.
const HXU::ClassEntry kApplicationClass{.clsid = CLSID_HxApplication,
                                        .progId = u"HxImageLib.HxApplication",
                                        .instance = TheApplication};

api::Engine TheEngine()
{
    // The object implements several interfaces, and the cast selects the one that the wrapper is
    // built on.
    return static_cast<IHxEngine*>(&Application::Instance());
}

void AttachToTree(IUnknown* object, REFCLSID coclass, IUnknown* parent)
{
    Require(object, E_POINTER);
    ObjectTree& tree = Application::Instance().Tree();
    // The class comes from the caller's `coclass`, whereas ItemOf has to ask the object itself.
    ObjectTree::AttachForCaller(*object, tree.Classes().Describe(coclass),
                                *tree.ItemOrRoot(parent));
}

void AttachToTree(IUnknown* object, REFCLSID coclass, IUnknown* parent,
                  const CompactText& displayName)
{
    Require(object, E_POINTER);
    ObjectTree& tree = Application::Instance().Tree();
    // The name is set on the item that the attachment returns, which saves a second lookup.
    ObjectTree::AttachForCaller(*object, tree.Classes().Describe(coclass), *tree.ItemOrRoot(parent))
        ->SetDisplayName(displayName);
}

namespace {

ComPtr<Item> AdoptedItem(IUnknown* object, REFCLSID coclass, IUnknown* parent)
{
    Require(object, E_POINTER);
    ObjectTree& tree = Application::Instance().Tree();
    // The child starts as a blank member, without name or id, and only Connect gives it its object
    // and class. Unlike AttachToTree, this adds the item to the parent directly and returns it to
    // the caller.
    const ComPtr<Item> item = tree.ItemOrRoot(parent)->AddChild(Member{});
    item->Connect(*object, tree.Classes().Describe(coclass));
    return item;
}

} // namespace

api::ObjMgrItem AdoptIntoTree(IUnknown* object, REFCLSID coclass, IUnknown* parent)
{
    return AdoptedItem(object, coclass, parent);
}

api::ObjMgrItem AdoptIntoTree(IUnknown* object, REFCLSID coclass, IUnknown* parent,
                              const CompactText& displayName)
{
    const ComPtr<Item> item = AdoptedItem(object, coclass, parent);
    item->SetDisplayName(displayName);
    // Returned after naming, so the caller never holds the item without its display name.
    return item;
}

api::ObjMgrItem MemberItem(IUnknown* object, DISPID id)
{
    // Only objects with an item of the host, and only positive ids, are looked up in the tree.
    if (const ComPtr<Item> owner = Item::Of(object); owner && id > 0) {
        if (const ComPtr<Item> member = Application::Instance().Tree().Find(*owner, {id}))
            return member.Get();
    }
    // Reached for foreign objects, and also when the host's own tree has no such member.
    return HXU::GetExtendedPropertyObject(object, id);
}

bool LinkMemberWhenLookedAt(const ComPtr<Item>& owner, DISPID id, Item& linked)
{
    // As ObjectTree::Find would find the member: not a user's measurement, declared by the
    // object's own class.
    ObjectTree& tree = Application::Instance().Tree();
    const ClassInfo* info = owner ? owner->Class() : nullptr;
    // A user's measurement with this id takes precedence over the class's member, so the short cut
    // is not taken. A result of false means that nothing was linked here.
    if (!info || id <= 0 || tree.Measures().Find({id}))
        return false;
    // The images of a set are linked to it one after the other, each by the same member of the
    // same class. The member kept holds its class, so another cannot take the class's place.
    static Item::SharedMember last;
    // Goes with `last`: the two form a cache of one entry and must change together.
    static const ClassInfo* lastClass = nullptr;
    // For a set of 500 images linked by the same member of one class, the search below runs once
    // and the other 499 calls reuse its result.
    if (!last || lastClass != info || last->id != id) {
        const Member* member = info->Find({id});
        if (!member)
            return false;
        // Assigned before `lastClass`. If ClassMember throws, both keep their former values and
        // still belong together.
        last = owner->ClassMember(*member);
        lastClass = info;
    }
    return owner->LinkWhenLookedAt(last, &linked);
}

void SetDisplayName(const api::ObjMgrItem& item, std::u16string_view name)
{
    // The host's own items are named directly and foreign ones through their interface. With a
    // null item nothing happens.
    if (const ComPtr<Item> own = Item::Of(item.Raw()))
        own->SetDisplayName(name);
    else if (item)
        item.SetDisplayName(name);
}

void SetDisplayName(const api::ObjMgrItem& item, const CompactText& name)
{
    // The raw pointer selects the overload below, which keeps the compact form of the text for the
    // host's own items.
    SetDisplayName(item.Raw(), name);
}

void SetDisplayName(IHxObjMgrItem* item, const CompactText& name)
{
    // Only a foreign item needs the name expanded to plain text, since its interface does not take
    // the compact form.
    if (const ComPtr<Item> own = Item::Of(item))
        own->SetDisplayName(name);
    else if (item)
        api::ObjMgrItem(item).SetDisplayName(name.View());
}

ComPtr<IUnknown> MemberObject(IHxObjMgrItem* item, std::u16string_view name)
{
    const ComPtr<Item> owner = Item::Of(item);
    // Foreign and null items give null, as does an unknown name below. The engine's method of the
    // same name raises an error for the latter.
    if (!owner)
        return nullptr;
    const ComPtr<Item> member = Application::Instance().Tree().Find(*owner, {.name = name});
    return member ? ComPtr<IUnknown>(member->Target()) : nullptr;
}

} // namespace hx::host
