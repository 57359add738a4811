#pragma once

// The in-memory tree of a DM file: groups of labelled entries, kept in label order, and lists of
// unlabelled ones, kept in insertion order.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_entry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hx::dm {

/// The parameters of the group errors (code 31200).
enum GroupError : std::uint64_t {
    kEmptyLabel = 0,
    kNotAList = 4,
    kPathSyntax = 6,
    kPathMissing = 7,
    kWantedList = 8,
    kNotAGroup = 9,
    kLabelInList = 10,
    kNoLabelInGroup = 11,
    kNotConvertible = 12,
    kBufferTooSmall = 13,
    kBadIndex = 15,
};

[[noreturn]] void RaiseGroupError(GroupError parameter);

/// The index that InsertEntry takes for "after the last".
inline constexpr std::uint64_t kAppendIndex = 2147483647;

/// Every operation holds the tag lock.
class TagGroup {
public:
    /// Empty and sorted.
    static TagGroupRef NewGroup();
    /// Empty and unsorted.
    static TagGroupRef NewList();
    /// A deep copy, with the source's flags.
    static TagGroupRef Clone(const TagGroup& source);

    TagGroup(bool sorted) : sorted_(sorted) {}
    TagGroup(const TagGroup&) = delete;
    TagGroup& operator=(const TagGroup&) = delete;
    ~TagGroup();

    bool IsSorted() const { return sorted_; }
    /// Only an empty group changes its kind.
    void SetSorted(bool sorted);
    std::uint8_t Flag2() const { return flag2_; }
    void SetFlag2(std::uint8_t flag);
    std::uint64_t ChangeCount() const { return changeCount_; }
    void NoteChange() { ++changeCount_; }

    std::uint64_t NumberOfElements() const;
    /// The index of the label in a sorted group, or -1. A ":" is looked for as "_".
    std::int64_t FindLabel(std::string_view label) const;
    bool IsGroupEntry(std::uint64_t index) const;
    std::string GetLabel(std::uint64_t index) const;
    TagDataType GetDataType(std::uint64_t index) const;
    bool IsDataLoaded(std::uint64_t index) const;
    std::uint64_t GetDataLength(std::uint64_t index) const;
    /// False for a bad index or an entry without a group.
    bool GetGroupAt(std::uint64_t index, TagGroupRef& group) const;
    bool GetGroupOfKind(std::uint64_t index, TagGroupRef& group, bool wantList) const;
    std::int64_t IndexFromId(std::uint64_t /*id*/) const { return -1; }
    /// The order of an in-memory group is kept on every insertion.
    void Validate() const {}

    /// Takes an entry: a list only unlabelled ones, appended; a sorted group only labelled ones,
    /// in label order, replacing an entry of the same label.
    std::uint64_t AddEntry(std::unique_ptr<TagEntry> entry);
    /// A new entry with the value 0 as a signed 32-bit integer.
    std::uint64_t AddLabelledEntry(std::string_view label);
    /// Lists only: a new entry with the value 0 beside `index`; gives its index.
    std::uint64_t InsertEntry(std::uint64_t index, bool before);
    void RemoveEntry(std::uint64_t index);
    void Clear();
    void Reserve(std::uint64_t count);
    void SetTagGroup(std::uint64_t index, TagGroupRef group);
    /// Replaces the entries by deep copies of the source's.
    void CopyFrom(const TagGroup& source);
    void CopyEntryFrom(std::uint64_t index, const TagGroup& source, std::uint64_t sourceIndex);
    /// Moves the data out into a buffer and removes the entry.
    std::shared_ptr<I_Buffer> TakeEntryData(std::uint64_t index);
    /// Lists only: entry i becomes the one at order[i]; `order` must be a permutation.
    void Reorder(std::span<const std::uint64_t> order);

    /// The entry at an index; a bad index raises 31200 with 15.
    TagEntry& Entry(std::uint64_t index) const;

    /// While it lives, entries of a sorted group are appended and sorted once at its end, the
    /// later of equal labels kept: the tree AddEntry gives, without its quadratic insertions.
    class Batch {
    public:
        explicit Batch(TagGroup& group);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        TagGroup& group_;
    };

private:
    void SortBatch();

    std::uint64_t changeCount_ = 0;
    std::uint8_t flag2_ = 0;
    bool sorted_;
    bool batching_ = false;
    bool batchUnordered_ = false;
    std::vector<std::unique_ptr<TagEntry>> entries_;
};

/// Where a tag path leads: a group, the index of an entry in it or -1, and the last label.
struct PathTarget {
    TagGroupRef group;
    std::int64_t index = -1;
    std::string label;
};

/// Resolves a path of labels joined by ":", with "[n]" for the entry n of a list. With
/// `create`, missing groups are made and a bad path raises 31200; without, it gives the root
/// and -1.
PathTarget FindPath(const TagGroupRef& root, std::string_view path, bool create);
bool PathExists(const TagGroupRef& root, std::string_view path);
/// The entry at the path, made when missing.
std::uint64_t GetOrCreateEntryAtPath(const TagGroupRef& root, TagGroupRef& group,
                                     std::string_view path);
TagGroupRef GetOrCreateGroupAtPath(const TagGroupRef& root, std::string_view path, bool wantList);
/// The group (or with `wantList`, the list) at a path; null when there is none.
TagGroupRef GetTagGroupAtPath(const TagGroupRef& root, std::string_view path);
TagGroupRef GetTagListAtPath(const TagGroupRef& root, std::string_view path);

} // namespace hx::dm
