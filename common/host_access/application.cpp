/*
 * Reaches the host's application, engine, progress and settings, starting from the current thread
 * or from one of the host's objects. FindHostApplication gives the entry point, whose services
 * lead to the object registry, the main thread's record and the engine. GetHostApplication
 * remembers its answer for each thread, while GetHostEngine looks it up anew on each call.
 */
#include "common/host_access/application.h"

#include "interfaces/host/item.h"
#include "interfaces/host/object_link.h"
#include "interfaces/host/settings.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"

#include <unistd.h>

namespace HXU {

namespace api = hx::api;

namespace {

// Not counted, since the application lasts as long as the process: a thread-local object with a
// destructor would keep this library from being unloaded.
thread_local std::optional<IHxEngine*> threadApplication;

api::Engine EngineAt(const api::ObjMgrItem& item)
{
    return item ? item.Target().TryAs<api::Engine>() : nullptr;
}

// The object may be the application itself or an item that names its application; null means that
// it is neither, or that the item names none.
api::HostApplication ApplicationOf(IUnknown* object)
{
    if (auto application = api::HostApplication::TryQuery(object))
        return application;
    const auto item = api::ObjMgrItem::TryQuery(object);
    return item ? item.Application() : nullptr;
}

api::Engine EngineThroughLink(IUnknown* object)
{
    const auto link = api::HasObject::TryQuery(object);
    hx::ComPtr<IHxObjMgrItem> registry;
    // The last way to the host for an object that leads to no application: it must offer a link
    // that yields the registry, or the call fails with E_INVALIDARG.
    hx::Require(link && SUCCEEDED(link->get_ObjectRegistry(registry.Put())), E_INVALIDARG);
    return EngineAt(registry.Get());
}

} // namespace

api::HostApplication FindHostApplication() noexcept
{
    hx::ComPtr<IHxHostApplication> application;
    // The result needs no test, because a failed CoCreateInstance leaves the pointer null and the
    // caller then gets a null application.
    CoCreateInstance(CLSID_HxApplication, nullptr, CLSCTX_ALL, IID_IHxHostApplication,
                     application.PutVoid());
    return application.Get();
}

api::HostApplication CreateApplicationObject()
{
    const api::HostApplication application = FindHostApplication();
    hx::Require(application, E_POINTER, "No host application is registered.");
    const api::ObjMgrItem registry = application.GetService(hxhsObjectRegistry);
    // The registered object serves only to reach the registry, and the application returned is the
    // one that the registry names. A missing registry gives null, whereas a missing host throws.
    return registry ? registry.Application() : nullptr;
}

bool IsHostMainThread(const api::HostApplication& application)
{
    const api::ObjMgrItem record = application.GetService(hxhsMainThread);
    // The record holds a kernel thread number, so it is compared with gettid() and not with a
    // pthread handle. Without a record, no thread counts as the main one.
    return record && record.Value().As<LONG>() == gettid();
}

api::Engine GetHostApplication()
{
    // An empty optional means that this thread has not found the host yet; a null pointer inside
    // it means that the host was found but offers this thread no engine. Only the second is
    // remembered, so a host that starts later is still found.
    if (!threadApplication) {
        const api::HostApplication host = FindHostApplication();
        if (!host)
            return nullptr;
        threadApplication =
            IsHostMainThread(host) ? EngineAt(host.GetService(hxhsApplication)).Raw() : nullptr;
    }
    return *threadApplication;
}

api::Engine GetHostEngine(IUnknown* object, ThreadCheck check)
{
    const api::HostApplication application = object ? ApplicationOf(object) : FindHostApplication();
    // Without an object there is nothing else to try and the answer is null; with one, its link to
    // the registry is followed.
    if (!application)
        return object ? EngineThroughLink(object) : nullptr;
    if (check == ThreadCheck::Apply && !IsHostMainThread(application))
        return nullptr;
    return EngineAt(application.GetService(hxhsObjectRegistry));
}

api::Progress GetHostProgress(IUnknown* object)
{
    const api::Engine engine = GetHostEngine(object);
    return engine ? engine.Progress() : nullptr;
}

hx::Variant GetHostSetting(std::u16string_view group, std::u16string_view section,
                           std::u16string_view key, const hx::Variant& defaultValue)
{
    const api::Engine application = GetHostApplication();
    if (!application)
        return defaultValue;
    return application.Settings(group, section).GetValue(key, defaultValue);
}

void SetHostSetting(std::u16string_view group, std::u16string_view section, std::u16string_view key,
                    const hx::Variant& value)
{
    // On a thread without an application, the value is not stored and the caller is not told,
    // whereas reading gives the default.
    if (const api::Engine application = GetHostApplication())
        application.Settings(group, section).SetValue(key, value);
}

GUID GuidFromText(std::u16string_view text)
{
    // A leading brace selects parsing as a GUID, and any other text is looked up as a class name.
    // The error follows the same choice: "{12" gives E_INVALIDARG, an unknown name
    // CO_E_CLASSSTRING.
    const bool braced = text.starts_with(u'{');
    const std::optional<GUID> guid = braced ? hx::ParseGuid(hx::ToUtf8(text)) : hx::FindClass(text);
    hx::Require(guid, braced ? E_INVALIDARG : CO_E_CLASSSTRING);
    return *guid;
}

} // namespace HXU
