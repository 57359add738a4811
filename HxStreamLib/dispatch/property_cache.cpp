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

template <class T>
void SetValue(IHxStream& format, HRESULT (IHxStream::*setter)(T), const Variant& value)
{
    if constexpr (std::is_same_v<T, BSTR>)
        (format.*setter)(value.bstrVal);
    else
        (format.*setter)(value.As<T>());
}

/// A format that refuses the value keeps its own.
template <auto setter>
void Give(IHxStream& format, const Variant& value)
{
    SetValue(format, setter, value);
}

enum class Scope { OneFile, AllFiles };

struct Setting {
    DISPID id;
    void (*give)(IHxStream&, const Variant&);
    Scope scope;
};

/// The other properties cannot be set, or are set by opening the file. PreviewMode changes
/// ShowProgressMeter, so it comes before it.
constexpr Setting kSettings[] = {
    {S::kIdHeight, Give<&S::put_Height>, Scope::OneFile},
    {S::kIdWidth, Give<&S::put_Width>, Scope::OneFile},
    {S::kIdChannels, Give<&S::put_Channels>, Scope::OneFile},
    {S::kIdFormat, Give<&S::put_Format>, Scope::AllFiles},
    {S::kIdEndFrame, Give<&S::put_EndFrame>, Scope::OneFile},
    {S::kIdStartFrame, Give<&S::put_StartFrame>, Scope::OneFile},
    {S::kIdOriginX, Give<&S::put_OriginX>, Scope::OneFile},
    {S::kIdOriginY, Give<&S::put_OriginY>, Scope::OneFile},
    {S::kIdBestFitMode, Give<&S::put_BestFitMode>, Scope::AllFiles},
    {S::kIdWarningLevel, Give<&S::put_WarningLevel>, Scope::AllFiles},
    {S::kIdPreviewMode, Give<&S::put_PreviewMode>, Scope::AllFiles},
    {S::kIdRangeMin, Give<&S::put_RangeMin>, Scope::OneFile},
    {S::kIdRangeMax, Give<&S::put_RangeMax>, Scope::OneFile},
    {S::kIdShowProgressMeter, Give<&S::put_ShowProgressMeter>, Scope::AllFiles},
    {S::kIdLoadMethod, Give<&S::put_LoadMethod>, Scope::AllFiles},
    {S::kIdCompression, Give<&S::put_Compression>, Scope::AllFiles},
    {S::kIdResolution, Give<&S::put_Resolution>, Scope::OneFile},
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
    const bool isSameFile = fileName == lastFile_;
    const auto wasChosen = [&](DISPID id) {
        const auto old = entries_.find(id);
        return old != entries_.end() && IsChosen(old->second.origin, isSameFile);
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
    for (const auto& [id, give, scope] : kSettings) {
        const auto found = entries_.find(id);
        if (found == entries_.end())
            continue;
        if (scope == Scope::AllFiles || IsChosen(found->second.origin, isSameFile))
            give(format, found->second.value);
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

bool PropertyCache::IsChosen(Origin origin, bool isSameFile)
{
    return origin == Origin::Caller || (origin == Origin::CallerForLastFile && isSameFile);
}

} // namespace hx::stream
