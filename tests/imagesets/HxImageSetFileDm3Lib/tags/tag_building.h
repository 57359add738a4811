#pragma once

// Builders of tag entries, for the tests and benchmarks that make DM files.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace hx::dm::test {

inline void AddValue(TagGroup& group, std::string_view label, const TagDataType& type,
                     ByteSpan data)
{
    auto entry = std::make_unique<TagEntry>(std::string(label));
    entry->type = type;
    entry->SetDataLength(data.size());
    {
        EntryData target(*entry);
        if (!data.empty())
            std::memcpy(target.Data(), data.data(), data.size());
    }
    group.AddEntry(std::move(entry));
}

template <class Number>
void AddNumber(TagGroup& group, std::string_view label, Predefined type, Number value)
{
    AddValue(group, label, PredefinedType(type),
             {reinterpret_cast<const std::uint8_t*>(&value), sizeof value});
}

/// A group, or with `list` a list, entered in `group` under `label`.
inline TagGroupRef AddGroup(TagGroup& group, std::string_view label, bool list = false)
{
    TagGroupRef held = list ? TagGroup::NewList() : TagGroup::NewGroup();
    auto entry = std::make_unique<TagEntry>(std::string(label));
    entry->SetGroup(held);
    group.AddEntry(std::move(entry));
    return held;
}

} // namespace hx::dm::test
