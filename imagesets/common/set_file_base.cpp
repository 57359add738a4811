#include "imagesets/common/set_file_base.h"

#include "common/host_access/application.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/image_set.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace hx::imagesets {
namespace {

constexpr std::u16string_view kCollectionClass = u"HxImageSetLib.HxImageSets";
constexpr std::u16string_view kCollectionName = u"ImageSets";

/// The object of a value, which may have to be converted to one first.
ComPtr<IUnknown> ObjectOfValue(const VARIANT& value)
{
    if (IUnknown* object = ObjectOf(value))
        return ComPtr<IUnknown>(object);
    for (const VARTYPE type : {VARTYPE(VT_DISPATCH), VARTYPE(VT_UNKNOWN)}) {
        Variant converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, type)))
            return ComPtr<IUnknown>(ObjectOf(converted));
    }
    return nullptr;
}

std::filesystem::path PathOf(BSTR name)
{
    return ToPath(View(name));
}

/// The collection or the set that a value holds; a host that cannot answer is treated as one whose
/// object lacks the interface.
std::pair<api::ImageSets, api::ImageSet> SetsOf(const VARIANT& value)
{
    Require(!IsMissing(value), E_INVALIDARG, "No image set is given.");
    const ComPtr<IUnknown> object = ObjectOfValue(value);
    api::ImageSets sets;
    ToHResult([&] { sets = api::ImageSets::TryQuery(object.Get()); });
    if (sets) {
        Require(sets.Count() > 0, E_INVALIDARG, "The collection holds no image set.");
        return {sets, nullptr};
    }
    api::ImageSet set;
    ToHResult([&] { set = api::ImageSet::TryQuery(object.Get()); });
    Require(set, E_INVALIDARG, "The object is no image set.");
    return {nullptr, set};
}

} // namespace

api::ImageSet FindImageSet(const VARIANT& value)
{
    const auto [sets, set] = SetsOf(value);
    return sets ? sets.Item(Variant(LONG{0})) : set;
}

std::vector<api::ImageSet> FindImageSets(const VARIANT& value)
{
    const auto [sets, set] = SetsOf(value);
    if (!sets)
        return {set};
    std::vector<api::ImageSet> all;
    for (LONG i = 0; i < sets.Count(); ++i)
        all.push_back(sets.Item(Variant(i)));
    return all;
}

SetCollection::SetCollection(api::ImageSets given, IDispatch* parent, const api::Engine& engine)
    : sets_(std::move(given)), parent_(parent), engine_(engine)
{
}

api::ImageSets SetCollection::Get()
{
    if (!sets_) {
        Require(parent_, E_POINTER, "The object has no parent.");
        const Variant parent{ComPtr<IUnknown>(parent_)};
        sets_ =
            engine_.CreateObject(kCollectionClass, parent, kCollectionName).As<api::ImageSets>();
        made_ = true;
    }
    return sets_;
}

SetFileBody::~SetFileBody() = default;

void SetFileBody::OpenSets(BSTR fileName, IHxImageSets** imageSets)
{
    Require(imageSets, E_POINTER);
    SetCollection sets(api::ImageSets(*imageSets), parent_.Get(), engine_);
    // The plug-in reads the name while it opens; a failed Open leaves the earlier file's sets
    // loadable.
    std::u16string previous = std::exchange(openedName_, std::u16string(View(fileName)));
    try {
        OpenFile(PathOf(fileName), sets);
    } catch (...) {
        openedName_ = std::move(previous);
        throw;
    }
    if (sets.WasMade())
        sets.Get().CopyTo(imageSets);
}

void SetFileBody::LoadSets(const VARIANT& imageSet, LONG flags)
{
    const api::ImageSet set = FindImageSet(imageSet);
    RequireOpenedSet(set);
    LoadSet(set, flags);
}

void SetFileBody::RequireOpenedSet(const api::ImageSet& set) const
{
    Require(EqualsNoCase(set.FileName(), openedName_), kForeignImageSet);
}

void SetFileBody::SetParent(IDispatch* parent)
{
    parent_ = parent;
    engine_ = nullptr;
    progress_.SetProgressObject(nullptr);
    Require(parent, E_POINTER, "No parent is given.");
    engine_ = HXU::GetHostEngine(parent);
    progress_.SetProgressObject(engine_.Progress());
}

HRESULT SetFileBody::Probe(BSTR fileName, bool& canOpen)
{
    return ProbeFile(PathOf(fileName), canOpen);
}

HRESULT SetFileBody::ProbeFile(const std::filesystem::path& path, bool& canOpen)
{
    canOpen = CanOpenFile(path);
    return S_OK;
}

const api::Engine& SetFileBody::Engine() const
{
    Require(engine_, E_POINTER, "The object has no parent.");
    return engine_;
}

void LogLeftOutSet(const api::Engine& engine, std::u16string_view file, std::u16string_view set,
                   HRESULT code, std::u16string_view reason)
{
    const std::string why = reason.empty() ? std::string(SystemMessage(code)) : ToUtf8(reason);
    std::string text =
        fmt::format("Image set \"{}\" of {} was left out: {}", ToUtf8(set), ToUtf8(file), why);
    // A plug-in puts what it adds to its message on a line of its own; an entry is one line.
    std::ranges::replace(text, '\n', ' ');
    engine.ErrorLog().AddEntry(FromUtf8(text), hxlsWarning, code, hxlaUser);
}

void RefuseToSave()
{
    Throw(kSetNotSupported);
}

std::string PluginAppIdScript(std::string_view appId, std::string_view libraryName,
                              std::string_view moduleFile)
{
    return fmt::format(R"(
HKCR {{
    NoRemove AppID {{
        '{0}' = s '{1}'
        '{2}' {{
            val AppID = s '{0}'
        }}
    }}
}})",
                       appId, libraryName, moduleFile);
}

} // namespace hx::imagesets
