#include "platform/com/activation.h"

#include "platform/com/shared_library.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace hx {
namespace {

std::optional<std::u16string> ClassValue(REFCLSID clsid, std::u16string_view subkey)
{
    std::u16string path = u"CLSID\\" + FromUtf8(ToString(clsid)) + u'\\';
    return Registry::System().Root()->ValueAt(path.append(subkey));
}

/// The servers that are loaded, by the name under which the registry records them.
class LoadedServers {
public:
    /// Never destroyed: objects may outlive every static, and their code must outlive them.
    static LoadedServers& Instance()
    {
        static auto* servers = new LoadedServers;
        return *servers;
    }

    std::shared_ptr<const SharedLibrary> Load(const std::u16string& recordedPath)
    {
        const std::lock_guard lock(mutex_);
        auto found = servers_.find(recordedPath);
        if (found == servers_.end()) {
            const auto path = Registry::System().ResolvePath(recordedPath);
            found = servers_.emplace(recordedPath, std::make_shared<SharedLibrary>(path)).first;
        }
        return found->second;
    }

    /// Null if the class is not registered. Small objects are made by the thousand, so each class
    /// is looked up once in each state of the registry, and the last one asked for is at hand.
    std::shared_ptr<const SharedLibrary> OfClass(REFCLSID clsid)
    {
        const std::lock_guard lock(mutex_);
        if (const std::uint64_t revision = Registry::System().Revision(); revision != revision_) {
            classes_.clear();
            last_ = {};
            revision_ = revision;
            registry_ = Registry::System().Root();
        }
        if (last_.server && last_.clsid == clsid)
            return last_.server;
        std::shared_ptr<const SharedLibrary> server = classes_[clsid].lock();
        if (!server) {
            const std::optional<std::u16string> recordedPath = ClassValue(clsid, u"InprocServer32");
            server = recordedPath ? Load(*recordedPath) : nullptr;
            classes_[clsid] = server;
        }
        last_ = {clsid, server};
        return server;
    }

    void FreeUnused()
    {
        const std::lock_guard lock(mutex_);
        // The last class's server is not in use for that.
        last_ = {};
        std::erase_if(servers_, [](const auto& entry) { return IsUnused(entry.second); });
    }

private:
    static bool IsUnused(const std::shared_ptr<const SharedLibrary>& server)
    {
        const bool isCreatingAnObject = server.use_count() > 1;
        return !isCreatingAnObject &&
               ToHResult([&] { return server->Function<HRESULT()>("DllCanUnloadNow")(); }) == S_OK;
    }

    std::recursive_mutex mutex_;
    std::map<std::u16string, std::shared_ptr<const SharedLibrary>> servers_;
    /// The state of the registry that `classes_` was looked up in; none at first.
    std::uint64_t revision_ = ~std::uint64_t{0};
    /// Kept, as this is, to the end of the process, which need not take the registry apart then.
    std::shared_ptr<const RegistryKey> registry_;
    std::unordered_map<CLSID, std::weak_ptr<const SharedLibrary>> classes_;
    /// The class asked for last, whose server it keeps until unused servers are let go.
    struct {
        CLSID clsid;
        std::shared_ptr<const SharedLibrary> server;
    } last_{};
};

std::optional<CLSID> ClassOfProgId(const RegistryKey& root, std::u16string_view progId)
{
    const RegistryKey* key = root.Find(progId);
    if (!key)
        return std::nullopt;

    std::optional<std::u16string> text = key->ValueAt(u"CLSID");
    if (const auto current = key->ValueAt(u"CurVer"); !text && current)
        text = root.ValueAt(*current + u"\\CLSID");
    return text ? ParseGuid(ToUtf8(*text)) : std::nullopt;
}

/// The classes of ProgIDs, looked up once in each state of the registry, since a stream creates a
/// format object by its ProgID for every file. Only registered names are kept, each in one entry
/// whatever its case, so that names read from files cannot fill the memory.
class KnownClasses {
public:
    /// Never destroyed, like the servers.
    static KnownClasses& Instance()
    {
        static auto* classes = new KnownClasses;
        return *classes;
    }

    std::optional<CLSID> Find(std::u16string_view progId)
    {
        const std::uint64_t revision = Registry::System().Revision();
        const std::lock_guard lock(mutex_);
        if (revision != revision_) {
            classes_.clear();
            last_ = {};
            revision_ = revision;
            registry_ = Registry::System().Root();
        }
        // A caller that makes many objects names their class the same way each time.
        if (last_ && progId == last_->first)
            return last_->second;
        if (const auto known = classes_.find(progId); known != classes_.end()) {
            last_ = &*known;
            return known->second;
        }
        const std::optional<CLSID> clsid = ClassOfProgId(*registry_, progId);
        if (clsid)
            last_ = &*classes_.emplace(progId, *clsid).first;
        return clsid;
    }

private:
    using Classes = std::unordered_map<std::u16string, CLSID, HashNoCase, EqualNoCase>;

    std::mutex mutex_;
    /// The state of the registry that `classes_` was looked up in; none at first.
    std::uint64_t revision_ = ~std::uint64_t{0};
    /// Kept, as this is, to the end of the process, which need not take the registry apart then.
    std::shared_ptr<const RegistryKey> registry_;
    Classes classes_;
    /// The entry found last, or null.
    const Classes::value_type* last_ = nullptr;
};

std::shared_ptr<const SharedLibrary> ServerOf(REFCLSID clsid, DWORD context)
{
    const bool inProcess = (context & CLSCTX_INPROC_SERVER) != 0;
    auto server = inProcess ? LoadedServers::Instance().OfClass(clsid) : nullptr;
    if (!server)
        Throw(REGDB_E_CLASSNOTREG, "The class " + ToString(clsid) + " is not registered.");
    return server;
}

HRESULT GetClassObject(const SharedLibrary& server, REFCLSID clsid, REFIID iid, void** object)
{
    return server.ClassObjectEntry()(clsid, iid, object);
}

HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    Out(object) = nullptr;
    const auto server = ServerOf(clsid, context);
    ComPtr<IClassFactory> factory;
    Check(GetClassObject(*server, clsid, IID_IClassFactory, factory.PutVoid()));
    return factory->CreateInstance(outer, iid, object);
}

void CallEntryPoint(const std::filesystem::path& library, const char* name)
{
    const auto server = LoadedServers::Instance().Load(Registry::System().RecordedPath(library));
    Check(server->Function<HRESULT()>(name)());
}

} // namespace

std::optional<CLSID> FindClass(std::u16string_view progId)
{
    if (progId.empty() || progId.find(u'\\') != progId.npos)
        return std::nullopt;
    return KnownClasses::Instance().Find(progId);
}

std::u16string ProgIdOf(REFCLSID clsid)
{
    return ClassValue(clsid, u"ProgID").value_or(u"");
}

ComPtr<IUnknown> CreateObject(REFCLSID clsid, IUnknown* outer)
{
    ComPtr<IUnknown> object;
    Check(CreateInstance(clsid, outer, CLSCTX_ALL, IID_IUnknown, object.PutVoid()));
    return object;
}

ComPtr<IUnknown> CreateObject(std::u16string_view progId, IUnknown* outer)
{
    const std::optional<CLSID> clsid = FindClass(progId);
    if (!clsid)
        Throw(CO_E_CLASSSTRING, "No class is registered as \"" + ToUtf8(progId) + "\".");
    return CreateObject(*clsid, outer);
}

void RegisterServer(const std::filesystem::path& library)
{
    CallEntryPoint(library, "DllRegisterServer");
}

void UnregisterServer(const std::filesystem::path& library)
{
    CallEntryPoint(library, "DllUnregisterServer");
}

} // namespace hx

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) noexcept
{
    return hx::ToHResult([&] {
        hx::Require(progId, E_INVALIDARG);
        const std::optional<CLSID> found = hx::FindClass(progId);
        hx::Out(clsid) = found.value_or(CLSID_NULL);
        return found ? S_OK : CO_E_CLASSSTRING;
    });
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) noexcept
{
    return hx::ToHResult([&] {
        hx::Out(object) = nullptr;
        return hx::GetClassObject(*hx::ServerOf(clsid, context), clsid, iid, object);
    });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) noexcept
{
    return hx::ToHResult([&] { return hx::CreateInstance(clsid, outer, context, iid, object); });
}

HRESULT OleRun(IUnknown* object) noexcept
{
    if (!object)
        return E_INVALIDARG;
    const hx::ComPtr<IRunnableObject> runnable = hx::TryQuery<IRunnableObject>(object);
    return runnable ? runnable->Run(nullptr) : S_OK;
}

void CoFreeUnusedLibraries() noexcept
{
    hx::LoadedServers::Instance().FreeUnused();
}
