#include "HxStreamLib/dispatch/format_object.h"

#include "HxStreamLib/dispatch/format_directory.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/flf.h"
#include "platform/com/activation.h"
#include "platform/files/paths.h"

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
    const HXU::VirtualKey identifier = OpenIdentifierKey(formatKey);
    const std::optional<CLSID> clsid = ClassOfFormat(formatKey, identifier);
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
