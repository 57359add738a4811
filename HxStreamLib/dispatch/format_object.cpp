#include "HxStreamLib/dispatch/format_object.h"

#include "HxStreamLib/dispatch/format_directory.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/flf.h"
#include "platform/com/activation.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

#include <mutex>
#include <unordered_map>

namespace hx::stream {
namespace {

/// A shorter value does not redirect the format.
constexpr std::size_t kShortestReplacementProgId = 10;

std::optional<CLSID> ClassOfFormat(std::u16string_view formatKey, const HXU::VirtualKey& identifier)
{
    const std::u16string replacement = identifier.QueryText(u"ProgID").value_or(u"");
    return FindClass(replacement.size() >= kShortestReplacementProgId
                         ? replacement
                         : FormatIdentifier(formatKey));
}

struct FormatClass {
    HXU::VirtualKey identifier;
    std::optional<CLSID> clsid;
};

/// What the registry says of each format key, looked up once for each state of the registry: a
/// dispatcher that reads many small files would otherwise search it again for every one.
class FormatClasses {
public:
    /// Of this library, which may be unloaded and loaded again, so it goes with it.
    static FormatClasses& Instance()
    {
        static FormatClasses classes;
        return classes;
    }

    FormatClass Find(std::u16string_view formatKey)
    {
        const HXU::VirtualKey root =
            HXU::HxVirtualRegistry::OfThisLibrary().OpenKey(HXU::Hive::ClassesRoot);
        const std::lock_guard lock(mutex_);
        if (!(root == registry_)) {
            classes_.clear();
            registry_ = root;
        }
        if (const auto known = classes_.find(formatKey); known != classes_.end())
            return known->second;
        const HXU::VirtualKey identifier = OpenIdentifierKey(formatKey);
        FormatClass found{identifier, ClassOfFormat(formatKey, identifier)};
        classes_.emplace(formatKey, found);
        return found;
    }

private:
    std::mutex mutex_;
    /// Keeps the state that the classes were found in, so that no other can take its place.
    HXU::VirtualKey registry_;
    std::unordered_map<std::u16string, FormatClass, HashNoCase, EqualNoCase> classes_;
};

void PassDescriptor(IUnknown& inner, const HXU::VirtualKey& identifier)
{
    const std::u16string name = identifier.QueryText(u"Descriptor").value_or(u"");
    const auto flatFile = name.empty() ? nullptr : TryQuery<IHxStreamflf>(&inner);
    if (!flatFile)
        return;
    const bool isBareName = name.find_first_of(u"/\\") == name.npos;
    const Bstr path = isBareName ? PathText(HXU::ThisModule().Folder() / ToPath(name)) : name;
    flatFile->put_Descriptor(path.Get());
}

} // namespace

FormatObject FormatObject::Create(std::u16string_view formatKey, IUnknown& outer)
{
    const auto [identifier, clsid] = FormatClasses::Instance().Find(formatKey);
    // The empty key names the dispatcher itself.
    if (!clsid || *clsid == CLSID_HxStream)
        return {};

    FormatObject format;
    if (FAILED(CoCreateInstance(*clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                format.owner_.PutVoid())))
        return {};
    PassDescriptor(*format.owner_, identifier);
    format.stream_ = format.owner_.As<IHxStream>().Get();
    format.formatKey_ = formatKey;
    return format;
}

} // namespace hx::stream
