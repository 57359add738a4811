#pragma once

#include "interfaces/HxStreamLib/stream.h"

#include <vector>

namespace hx::stream {

/// The properties of a stream while it has no open file: what its caller has set for the next
/// file, and what the last file had when it was closed.
class PropertyCache {
public:
    /// Keeps a value that the caller has set.
    void Store(DISPID id, Variant value);

    /// Null if there is none.
    const Variant* Lookup(DISPID id) const;

    void Clear() { entries_.clear(); }

    /// Replaces all values by those of a format object that has this file open.
    void TakeSnapshot(IHxStream& format, std::u16string_view fileName);

    /// Sets the properties of a format object that has just opened a file. The part of the last
    /// file that was read says nothing about another: it is asked for again only if the caller had
    /// chosen it, and `fileToRead` is that same file.
    void Replay(IHxStream& format, std::u16string_view fileToRead) const;

    /// Puts every value into the attributes of another stream, which takes what it can.
    void CopyTo(IHxStreamAttributes& attributes) const;

    /// Takes over the values of another cache, each as what it is there.
    void Merge(const PropertyCache& other);

private:
    enum class Origin {
        Caller,
        /// A snapshot of a property that the caller had set.
        CallerForLastFile,
        LastFile,
    };

    struct Entry {
        DISPID id;
        Variant value;
        Origin origin;
    };

    /// Whether a value is what the caller wants of the file in hand.
    static bool IsChosen(Origin origin, bool isSameFile);

    const Entry* Find(DISPID id) const;
    void Put(Entry entry);

    /// Sorted by id. A few dozen entries, rebuilt at every Close: a map would cost more.
    std::vector<Entry> entries_;
    std::u16string lastFile_;
};

} // namespace hx::stream
