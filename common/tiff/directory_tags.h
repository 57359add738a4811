#pragma once

#include "common/tiff/tag_entry.h"

#include <tiffio.h>

#include <map>

namespace hx::tiff {

/// The tags of the directory that a handle holds: the fields that libtiff knows, and beside them
/// the private tags, whose types are whatever the file or the caller says.
class DirectoryTags {
public:
    explicit DirectoryTags(TIFF* handle) : handle_(handle) {}

    /// TIFF_NOTYPE for a tag that is neither a field nor among the private tags.
    TIFFDataType TypeOf(std::uint32_t tag) const;

    /// The value of any tag, or libtiff's default for it. Nothing if there is neither, and for the
    /// few fields that libtiff hands out in several pieces, such as the colour map.
    std::optional<TiffTagEntry> Get(std::uint32_t tag) const;

    /// False unless the tag has the type of the value and takes that many values.
    bool Set(std::uint32_t tag, TiffTagEntry value);

    /// A field of one number, which must have the type in which libtiff keeps it.
    template <class Number>
    Number Field(std::uint32_t tag, Number fallback = 0) const
    {
        TIFFGetFieldDefaulted(handle_, tag, &fallback);
        return fallback;
    }

    /// An ASCII field; empty if it is not set. Valid until the directory or the field changes.
    std::string_view Text(std::uint32_t tag) const;

    /// A private tag, or an entry of no type and no values.
    const TiffTagEntry& Private(std::uint32_t tag) const;

    /// Adds or replaces a private tag. Without values it is not written.
    void SetPrivate(std::uint16_t tag, TiffTagEntry value);
    void RemovePrivate(std::uint32_t tag) { private_.erase(tag); }

    /// Replaces the private tags by those of the directory that libtiff has just read.
    void TakeFromHandle();

    /// Moves the private tags into the directory that libtiff is about to write.
    bool GiveToHandle();

private:
    const TIFFField* KnownField(std::uint32_t tag) const;

    TIFF* handle_;
    std::map<std::uint32_t, TiffTagEntry> private_;
};

} // namespace hx::tiff
