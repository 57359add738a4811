#include "HxStreamLib/dispatch/property_cache.h"

#include "interfaces/HxStreamLib/stream_attributes.h"

namespace hx::stream {
namespace {

using S = IHxStream;

/// A getter that fails gives 0.
template <class T>
Variant ValueFrom(IHxStream& format, HRESULT (IHxStream::*getter)(T*))
{
    T value{};
    return SUCCEEDED((format.*getter)(&value)) ? value : T{};
}

/// An empty text gives no value.
Variant ValueFrom(IHxStream& format, HRESULT (IHxStream::*getter)(BSTR*))
{
    Bstr text;
    (format.*getter)(text.Put());
    return text.Empty() ? Variant() : Variant(std::move(text));
}

template <auto getter>
Variant Take(IHxStream& format)
{
    return ValueFrom(format, getter);
}

constexpr std::pair<DISPID, Variant (*)(IHxStream&)> kSnapshot[] = {
    {S::kIdHeight, Take<&S::get_Height>},
    {S::kIdWidth, Take<&S::get_Width>},
    {S::kIdChannels, Take<&S::get_Channels>},
    {S::kIdLineSize, Take<&S::get_LineSize>},
    {S::kIdDateTime, Take<&S::get_DateTime>},
    {S::kIdColorSpace, Take<&S::get_ColorSpace>},
    {S::kIdEndFrame, Take<&S::get_EndFrame>},
    {S::kIdStartFrame, Take<&S::get_StartFrame>},
    {S::kIdOriginX, Take<&S::get_OriginX>},
    {S::kIdOriginY, Take<&S::get_OriginY>},
    {S::kIdBestFitMode, Take<&S::get_BestFitMode>},
    {S::kIdLoadMethod, Take<&S::get_LoadMethod>},
    {S::kIdWarningLevel, Take<&S::get_WarningLevel>},
    {S::kIdDataTypeString, Take<&S::get_DataTypeString>},
    {S::kIdIsMovie, Take<&S::get_IsMovie>},
    {S::kIdSizeOfDataType, Take<&S::get_SizeOfDataType>},
    {S::kIdTitle, Take<&S::get_Title>},
    {S::kIdComments, Take<&S::get_Comments>},
    {S::kIdArtist, Take<&S::get_Artist>},
    {S::kIdSoftware, Take<&S::get_Software>},
    {S::kIdShowProgressMeter, Take<&S::get_ShowProgressMeter>},
    {S::kIdReadOnly, Take<&S::get_ReadOnly>},
    {S::kIdBitDepth, Take<&S::get_BitDepth>},
    {S::kIdRangeMin, Take<&S::get_RangeMin>},
    {S::kIdRangeMax, Take<&S::get_RangeMax>},
    {S::kIdCurrentFrame, Take<&S::get_CurrentFrame>},
    {S::kIdReadWriteMode, Take<&S::get_ReadWriteMode>},
    {S::kIdPreviewMode, Take<&S::get_PreviewMode>},
    {S::kIdPreviewWidth, Take<&S::get_PreviewWidth>},
    {S::kIdPreviewHeight, Take<&S::get_PreviewHeight>},
    {S::kIdStorageSize, Take<&S::get_StorageSize>},
    {S::kIdMultipleResolution, Take<&S::get_MultipleResolution>},
    {S::kIdResolution, Take<&S::get_Resolution>},
    {S::kIdIsLossy, Take<&S::get_IsLossy>},
};

} // namespace

void PropertyCache::Store(DISPID id, Variant value)
{
    entries_.insert_or_assign(id, Entry{std::move(value), Origin::Caller});
}

const Variant* PropertyCache::Lookup(DISPID id) const
{
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second.value;
}

void PropertyCache::TakeSnapshot(IHxStream& format, std::u16string_view fileName)
{
    const auto wasChosen = [&](DISPID id) {
        const auto old = entries_.find(id);
        return old != entries_.end() && IsReplayed(id, old->second.origin, fileName == lastFile_);
    };
    std::map<DISPID, Entry> snapshot;
    if (!fileName.empty())
        snapshot.emplace(S::kIdFullPathName, Entry{fileName, Origin::LastFile});
    for (const auto& [id, take] : kSnapshot) {
        const Origin origin = wasChosen(id) ? Origin::CallerForLastFile : Origin::LastFile;
        if (Variant value = take(format); value.vt != VT_EMPTY)
            snapshot.emplace(id, Entry{std::move(value), origin});
    }
    entries_ = std::move(snapshot);
    lastFile_ = fileName;
}

void PropertyCache::Replay(IHxStream& format, std::u16string_view fileToRead) const
{
    const bool isSameFile = !fileToRead.empty() && fileToRead == lastFile_;
    for (const auto& [id, entry] : entries_) {
        if (IsReplayed(id, entry.origin, isSameFile))
            TryPutProperty(format, id, entry.value);
    }
}

void PropertyCache::CopyTo(IHxStreamAttributes& attributes) const
{
    for (const auto& [id, entry] : entries_)
        attributes.put_Item(Variant(id), entry.value);
}

void PropertyCache::Merge(const PropertyCache& other)
{
    for (const auto& [id, entry] : other.entries_)
        entries_.insert_or_assign(id, entry);
    lastFile_ = other.lastFile_;
}

bool PropertyCache::IsReplayed(DISPID id, Origin origin, bool isSameFile)
{
    switch (id) {
    case S::kIdBestFitMode:
    case S::kIdLoadMethod:
    case S::kIdWarningLevel:
    case S::kIdShowProgressMeter:
    case S::kIdPreviewMode:
    case S::kIdCompression:
    case S::kIdFormat:
        return true;
    case S::kIdWidth:
    case S::kIdHeight:
    case S::kIdChannels:
    case S::kIdOriginX:
    case S::kIdOriginY:
    case S::kIdStartFrame:
    case S::kIdEndFrame:
    case S::kIdRangeMin:
    case S::kIdRangeMax:
    case S::kIdResolution:
        return origin == Origin::Caller || (origin == Origin::CallerForLastFile && isSameFile);
    default:
        // The others cannot be set, or are set by opening the file.
        return false;
    }
}

void TryPutProperty(IDispatch& object, DISPID id, const VARIANT& value)
{
    Variant argument(value);
    DISPID argumentName = DISPID_PROPERTYPUT;
    DISPPARAMS arguments{&argument, &argumentName, 1, 1};
    object.Invoke(id, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYPUT, &arguments, nullptr, nullptr,
                  nullptr);
}

} // namespace hx::stream
