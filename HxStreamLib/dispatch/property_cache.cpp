/*
 * Remembers property values as entries sorted by identifier, each marked with where it came from.
 * TakeSnapshot reads a format object through one table of getters and rebuilds the entries; Replay
 * walks a second table of setters and gives a new format object the values that still apply. The
 * marks link the two: what the caller set stays marked as chosen through a snapshot of the same
 * file, named by lastFile_, and loses that standing once another file is closed. Searches are
 * binary, so a change to the entries must keep their order.
 */
#include "HxStreamLib/dispatch/property_cache.h"

#include "interfaces/HxStreamLib/stream_attributes.h"

#include <algorithm>
#include <array>

namespace hx::stream {
namespace {

using S = IHxStream;

/// A getter that fails gives 0.
template <class T>
Variant ValueFrom(IHxStream& format, HRESULT (IHxStream::*getter)(T*))
{
    // What a failed getter may have written is dropped in favour of T{}.
    T value{};
    return SUCCEEDED((format.*getter)(&value)) ? value : T{};
}

/// An empty text gives no value.
Variant ValueFrom(IHxStream& format, HRESULT (IHxStream::*getter)(BSTR*))
{
    Bstr text;
    (format.*getter)(text.Put());
    // The getter's result is not looked at; only a text that arrived counts. TakeSnapshot leaves
    // out the empty Variant, so Lookup then finds no entry rather than an empty text.
    return text.Empty() ? Variant() : Variant(std::move(text));
}

// Binds a getter at compile time, which gives getters of different types one signature and lets
// them share a table. The getter's type picks the overload above.
template <auto getter>
Variant Take(IHxStream& format)
{
    return ValueFrom(format, getter);
}

using Taker = std::pair<DISPID, Variant (*)(IHxStream&)>;

// The order here is free, since kSnapshotById sorts a copy. A stored property that is not listed,
// such as Format or Compression, does not outlive a snapshot.
constexpr Taker kSnapshot[] = {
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

/// In the order of the cache, so that a snapshot is made sorted.
constexpr auto kSnapshotById = [] {
    std::array<Taker, std::size(kSnapshot)> sorted{};
    std::ranges::copy(kSnapshot, sorted.begin());
    std::ranges::sort(sorted, {}, &Taker::first);
    return sorted;
}();

template <class T>
void SetValue(IHxStream& format, HRESULT (IHxStream::*setter)(T), const Variant& value)
{
    // A text is lent to the setter straight from the entry, which goes on owning it; other types
    // are converted to what the setter takes.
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

// OneFile values belong to one file, so Replay gives them only if they were chosen. AllFiles
// values go to the next file even if they come from a mere snapshot.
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

// Also replaces a value left by a snapshot; the mark Caller makes it count for whichever file is
// opened next.
void PropertyCache::Store(DISPID id, Variant value)
{
    Put({id, std::move(value), Origin::Caller});
}

// The pointer leads into entries_, so it holds only until the cache changes.
const Variant* PropertyCache::Lookup(DISPID id) const
{
    const Entry* found = Find(id);
    return found ? &found->value : nullptr;
}

void PropertyCache::TakeSnapshot(IHxStream& format, std::u16string_view fileName)
{
    // Has to be settled before lastFile_ is overwritten below.
    const bool isSameFile = fileName == lastFile_;
    // Both go by rising identifiers, so one pass over the old entries finds what they had.
    auto old = entries_.cbegin();
    // The search only moves forward, so the identifiers asked for must rise. With old entries 3, 7
    // and 9, a request for 7 stops at 7; a later one for 8 starts there and stops at 9, which is
    // no match.
    const auto wasChosen = [&](DISPID id) {
        old = std::ranges::lower_bound(old, entries_.cend(), id, {}, &Entry::id);
        return old != entries_.cend() && old->id == id && IsChosen(old->origin, isSameFile);
    };

    std::vector<Entry> snapshot;
    snapshot.reserve(std::size(kSnapshotById) + 1);
    // The name goes in its place among the others, which spares moving those after it.
    bool isNamePending = !fileName.empty();
    for (const auto& [id, take] : kSnapshotById) {
        // The first identifier above that of the name marks its place; if there is none, the name
        // is added after the loop.
        if (isNamePending && id > S::kIdFullPathName) {
            snapshot.push_back({S::kIdFullPathName, fileName, Origin::LastFile});
            isNamePending = false;
        }
        // Only the mark is carried over, while the value is what the format reports now. If the
        // caller stored StartFrame, closing file A makes it CallerForLastFile, closing A again
        // keeps that, and closing B makes it LastFile.
        const Origin origin = wasChosen(id) ? Origin::CallerForLastFile : Origin::LastFile;
        if (Variant value = take(format); value.vt != VT_EMPTY)
            snapshot.push_back({id, std::move(value), origin});
    }
    if (isNamePending)
        snapshot.push_back({S::kIdFullPathName, fileName, Origin::LastFile});
    // The old entries can go only now, since wasChosen still searched them in the loop.
    entries_ = std::move(snapshot);
    lastFile_ = fileName;
}

void PropertyCache::Replay(IHxStream& format, std::u16string_view fileToRead) const
{
    // An empty name never counts as the same file, even if lastFile_ is empty too.
    const bool isSameFile = !fileToRead.empty() && fileToRead == lastFile_;
    for (const auto& [id, give, scope] : kSettings) {
        const Entry* found = Find(id);
        // A Height that merely came from the last file is held back, while a BestFitMode of the
        // same origin is given.
        if (found && (scope == Scope::AllFiles || IsChosen(found->origin, isSameFile)))
            give(format, found->value);
    }
}

void PropertyCache::CopyTo(IHxStreamAttributes& attributes) const
{
    // Results are not looked at, so a refused value does not stop the rest.
    for (const Entry& entry : entries_)
        attributes.put_Item(Variant(entry.id), entry.value);
}

void PropertyCache::Merge(const PropertyCache& other)
{
    for (const Entry& entry : other.entries_)
        Put(entry);
    // The marks taken over refer to the last file of the other cache, so its name has to come with
    // them.
    lastFile_ = other.lastFile_;
}

const PropertyCache::Entry* PropertyCache::Find(DISPID id) const
{
    const auto found = std::ranges::lower_bound(entries_, id, {}, &Entry::id);
    return found != entries_.end() && found->id == id ? &*found : nullptr;
}

void PropertyCache::Put(Entry entry)
{
    // The lower bound is both where an existing entry would be and where a new one keeps the
    // order. An existing entry gives up its mark along with its value.
    const auto found = std::ranges::lower_bound(entries_, entry.id, {}, &Entry::id);
    if (found != entries_.end() && found->id == entry.id)
        *found = std::move(entry);
    else
        entries_.insert(found, std::move(entry));
}

bool PropertyCache::IsChosen(Origin origin, bool isSameFile)
{
    return origin == Origin::Caller || (origin == Origin::CallerForLastFile && isSameFile);
}

} // namespace hx::stream
