/*
 * Holds the entries of one node of a tag tree and carries out the changes to them. A sorted group
 * has unique labels in CompareCharOrder and a list has unlabelled entries in insertion order, both
 * in the same vector of owned entries. A deep copy recurses from Clone through CopyFrom and
 * CopyValue back to Clone, one round for each level of nesting. Methods call each other with the
 * tag lock held, which works because a nested guard finds its thread already holding it.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/char_order.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace hx::dm {
namespace {

// Takes the entry first and the label second, as std::lower_bound passes them. The order must stay
// the one SortBatch sorts by, or searches would miss labels.
bool LabelLess(const std::unique_ptr<TagEntry>& entry, std::string_view label)
{
    return CompareCharOrder(entry->label, label) < 0;
}

std::unique_ptr<TagEntry> ZeroEntry(std::string label)
{
    auto entry = std::make_unique<TagEntry>(std::move(label));
    entry->type = PredefinedType(Predefined::Long);
    // SetDataLength leaves the bytes uninitialised, so the zero has to be written; ReleaseAccess
    // then ends the access that DataPointer began.
    entry->SetDataLength(4);
    std::memset(entry->DataPointer(), 0, 4);
    entry->ReleaseAccess();
    return entry;
}

/// Copies the value of one entry into another: a group deeply, data byte for byte.
void CopyValue(TagEntry& target, TagEntry& source)
{
    if (source.Storage() == StorageClass::Group) {
        target.SetGroup(TagGroup::Clone(*source.Group()));
        return;
    }
    // Raised before the target is touched, so a failed copy leaves it its old value.
    if (!source.loaded)
        RaiseGroupError(kNotConvertible);
    // SetDataLength lets an entry of the right size keep its storage. Without this release, a
    // target with external data of equal length would have the copy written into that outside
    // object.
    target.ReleaseStorage();
    target.type = source.type;
    target.SetDataLength(source.dataLength);
    EntryData from(source);
    EntryData to(target);
    if (source.dataLength > 0)
        std::memcpy(to.Data(), from.Data(), source.dataLength);
}

} // namespace

void RaiseGroupError(GroupError parameter)
{
    RaiseError(kGroupError, parameter);
}

TagGroupRef TagGroup::NewGroup()
{
    return std::make_shared<TagGroup>(true);
}

TagGroupRef TagGroup::NewList()
{
    return std::make_shared<TagGroup>(false);
}

TagGroupRef TagGroup::Clone(const TagGroup& source)
{
    TagLockGuard lock(TagLock());
    auto clone = std::make_shared<TagGroup>(source.sorted_);
    // Set directly rather than through SetFlag2, so it adds no change. The two increments in Clear
    // and CopyFrom leave a fresh clone with a change count of 2, even for an empty source.
    clone->flag2_ = source.flag2_;
    clone->CopyFrom(source);
    return clone;
}

TagGroup::~TagGroup()
{
    // Declared outside the locked scope, so the entries are destroyed after this guard has ended;
    // destructors of nested groups take the lock for themselves.
    std::vector<std::unique_ptr<TagEntry>> entries;
    {
        TagLockGuard lock(TagLock());
        entries.swap(entries_);
    }
}

void TagGroup::SetSorted(bool sorted)
{
    TagLockGuard lock(TagLock());
    if (sorted == sorted_)
        return;
    // Existing entries would break the rules of the other kind: a list's have no labels, and a
    // group's have labels that a list refuses.
    HX_DM_ASSERT("Tags", entries_.empty(), "GetImp()->NumberOfElements( this ) == 0");
    sorted_ = sorted;
    ++changeCount_;
}

void TagGroup::SetFlag2(std::uint8_t flag)
{
    TagLockGuard lock(TagLock());
    if (flag == flag2_)
        return;
    flag2_ = flag;
    ++changeCount_;
}

std::uint64_t TagGroup::NumberOfElements() const
{
    TagLockGuard lock(TagLock());
    // During a batch, entries with equal labels still count separately.
    return entries_.size();
}

// Takes no lock itself, so callers hold it for as long as they use the reference. The entry is
// owned through a pointer, so its address survives insertions beside it, but not its own removal
// or replacement.
TagEntry& TagGroup::Entry(std::uint64_t index) const
{
    if (index >= entries_.size())
        RaiseGroupError(kBadIndex);
    return *entries_[index];
}

std::int64_t TagGroup::FindLabel(std::string_view label) const
{
    TagLockGuard lock(TagLock());
    if (!sorted_)
        RaiseGroupError(kNotAGroup);
    if (label.empty())
        RaiseGroupError(kEmptyLabel);
    // Declared out here because label becomes a view of it and must stay valid for the search
    // below. A search for "a:b" compares with "a_b", the form AddLabelledEntry stores.
    std::string sanitized;
    if (label.find(':') != std::string_view::npos) {
        sanitized = SanitizeLabel(label);
        label = sanitized;
    }
    // Among a few labels, which are unique and in order outside a batch, a look at each finds
    // the one that the search would, for less than the collation's comparisons.
    constexpr std::size_t kFewLabels = 8;
    if (!batching_ && entries_.size() <= kFewLabels) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i]->label == label)
                return static_cast<std::int64_t>(i);
        return -1;
    }
    // The search gives the first entry not less than the label, which may be a different one,
    // hence the comparison after it.
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), label, LabelLess);
    if (found == entries_.end() || (*found)->label != label)
        return -1;
    return found - entries_.begin();
}

bool TagGroup::IsGroupEntry(std::uint64_t index) const
{
    TagLockGuard lock(TagLock());
    return Entry(index).Storage() == StorageClass::Group;
}

std::string TagGroup::GetLabel(std::uint64_t index) const
{
    TagLockGuard lock(TagLock());
    return Entry(index).label;
}

TagDataType TagGroup::GetDataType(std::uint64_t index) const
{
    TagLockGuard lock(TagLock());
    return Entry(index).type;
}

bool TagGroup::IsDataLoaded(std::uint64_t index) const
{
    TagLockGuard lock(TagLock());
    return Entry(index).loaded;
}

std::uint64_t TagGroup::GetDataLength(std::uint64_t index) const
{
    TagLockGuard lock(TagLock());
    return Entry(index).dataLength;
}

bool TagGroup::GetGroupAt(std::uint64_t index, TagGroupRef& group) const
{
    TagLockGuard lock(TagLock());
    // On false the caller's group is left as it was, which the path lookups rely on to return
    // null.
    if (index >= entries_.size() || entries_[index]->Group() == nullptr)
        return false;
    group = entries_[index]->Group();
    return true;
}

bool TagGroup::GetGroupOfKind(std::uint64_t index, TagGroupRef& group, bool wantList) const
{
    TagLockGuard lock(TagLock());
    TagGroupRef held;
    // A sorted group is the kind wanted when wantList is false, so equal values mean a mismatch: a
    // list gives false == true and passes when a list is wanted.
    if (!GetGroupAt(index, held) || held->IsSorted() == wantList)
        return false;
    group = std::move(held);
    return true;
}

std::uint64_t TagGroup::AddEntry(std::unique_ptr<TagEntry> entry)
{
    TagLockGuard lock(TagLock());
    HX_DM_ASSERT("Tags", entry->parent == nullptr, "fParentGroup == NULL");
    std::uint64_t index = entries_.size();
    if (!sorted_) {
        if (!entry->label.empty())
            RaiseGroupError(kLabelInList);
        entries_.push_back(std::move(entry));
    } else {
        if (entry->label.empty())
            RaiseGroupError(kNoLabelInGroup);
        // Comparing with the last label alone is enough to append, since the entries before it are
        // in order. Files written in label order thus never need a search. An equal label is not
        // in order and goes on to replace.
        const bool inOrder =
            entries_.empty() || CompareCharOrder(entries_.back()->label, entry->label) < 0;
        if (inOrder || batching_) {
            // Remembered for the whole batch; if every append was in order, SortBatch has nothing
            // to do. The index returned for an append holds only until that sort.
            batchUnordered_ = batchUnordered_ || !inOrder;
            entries_.push_back(std::move(entry));
        } else {
            // Cannot give the end: the last label is not less than the new one, so dereferencing
            // the result is valid.
            const auto at =
                std::lower_bound(entries_.begin(), entries_.end(), entry->label, LabelLess);
            index = static_cast<std::uint64_t>(at - entries_.begin());
            if ((*at)->label == entry->label)
                *at = std::move(entry);
            else
                entries_.insert(at, std::move(entry));
        }
    }
    ++changeCount_;
    entries_[index]->parent = this;
    return index;
}

TagGroup::Batch::Batch(TagGroup& group) : group_(group)
{
    TagLockGuard lock(TagLock());
    group_.batching_ = true;
}

TagGroup::Batch::~Batch()
{
    TagLockGuard lock(TagLock());
    // Cleared before the sort, so later additions go back to ordered insertion. The group must
    // outlive the batch, which keeps only a reference.
    group_.batching_ = false;
    group_.SortBatch();
}

void TagGroup::SortBatch()
{
    if (!batchUnordered_)
        return;
    batchUnordered_ = false;
    // Stability keeps equal labels in the order they were added, which the pass below depends on.
    std::ranges::stable_sort(entries_, [](const auto& a, const auto& b) {
        return CompareCharOrder(a->label, b->label) < 0;
    });
    // Of equal labels, the one added last stays, as a replacement would leave it.
    std::size_t kept = 0;
    // With b, a1, a2 added, where a1 and a2 share a label, the sort gives a1, a2, b. The pass
    // drops a1, moves a2 to 0 and b to 1, and cuts the vector to 2. Where kept equals i, the
    // self-move leaves the unique_ptr its entry.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const bool replaced =
            i + 1 < entries_.size() && entries_[i + 1]->label == entries_[i]->label;
        if (replaced)
            entries_[i].reset();
        else
            entries_[kept++] = std::move(entries_[i]);
    }
    entries_.resize(kept);
}

std::uint64_t TagGroup::AddLabelledEntry(std::string_view label)
{
    TagLockGuard lock(TagLock());
    // Outside a batch, a label already in the group has its entry replaced by the zero, nested
    // group included. A list accepts only an empty label here.
    return AddEntry(ZeroEntry(SanitizeLabel(label)));
}

std::uint64_t TagGroup::InsertEntry(std::uint64_t index, bool before)
{
    TagLockGuard lock(TagLock());
    if (sorted_)
        RaiseGroupError(kNotAList);
    ++changeCount_;
    const std::uint64_t count = entries_.size();
    // With 3 entries, index 1 gives 1 before and 2 after; index 2 after, or an index from 3 on
    // such as kAppendIndex, gives 3, the end. No index raises an error.
    std::uint64_t at = count;
    if (!before && index < count && index + 1 < count)
        at = index + 1;
    else if (before && index < count)
        at = index;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), ZeroEntry({}));
    entries_[at]->parent = this;
    return at;
}

void TagGroup::RemoveEntry(std::uint64_t index)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = Entry(index);
    ++changeCount_;
    HX_DM_ASSERT("Tags", entry.parent == this, "fParentGroup == parentGroup");
    // Keeps the entry alive past the erase so its parent can be cleared. Later entries move down
    // by one index.
    std::unique_ptr<TagEntry> removed = std::move(entries_[index]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    removed->parent = nullptr;
}

void TagGroup::Clear()
{
    TagLockGuard lock(TagLock());
    ++changeCount_;
    // Swapped out first, so the group is already empty while its old entries are destroyed.
    // Declared after the guard, they go while the lock is held.
    std::vector<std::unique_ptr<TagEntry>> entries;
    entries.swap(entries_);
}

void TagGroup::Reserve(std::uint64_t count)
{
    TagLockGuard lock(TagLock());
    if (count > entries_.max_size())
        throw std::length_error("vector<T> too long");
    entries_.reserve(count);
}

void TagGroup::SetTagGroup(std::uint64_t index, TagGroupRef group)
{
    TagLockGuard lock(TagLock());
    Entry(index).SetGroup(std::move(group));
    ++changeCount_;
}

void TagGroup::CopyFrom(const TagGroup& source)
{
    TagLockGuard lock(TagLock());
    // Clear would otherwise empty the source before it is read.
    if (&source == this)
        return;
    Clear();
    entries_.reserve(source.entries_.size());
    // Appends in the source's order without AddEntry's checks, so the source has to be of the same
    // kind. An entry that is not loaded raises 12 midway, with the old entries gone and those
    // copied so far in place.
    for (const auto& from : source.entries_) {
        auto entry = std::make_unique<TagEntry>(from->label);
        CopyValue(*entry, *from);
        entry->parent = this;
        entries_.push_back(std::move(entry));
    }
    ++changeCount_;
}

void TagGroup::CopyEntryFrom(std::uint64_t index, const TagGroup& source, std::uint64_t sourceIndex)
{
    TagLockGuard lock(TagLock());
    TagEntry& target = Entry(index);
    TagEntry& from = source.Entry(sourceIndex);
    // CopyValue releases the target's storage before reading the source, which would lose the data
    // of an entry copied onto itself.
    if (&target == &from)
        return;
    CopyValue(target, from);
    ++changeCount_;
}

std::shared_ptr<I_Buffer> TagGroup::TakeEntryData(std::uint64_t index)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = Entry(index);
    // Checked before TakeData, so an entry whose data is still in the stream stays in the group.
    if (!entry.loaded)
        RaiseGroupError(kNotConvertible);
    std::shared_ptr<I_Buffer> data = entry.TakeData();
    RemoveEntry(index);
    return data;
}

void TagGroup::Reorder(std::span<const std::uint64_t> order)
{
    TagLockGuard lock(TagLock());
    if (sorted_)
        RaiseGroupError(kNotAList);
    if (order.size() > entries_.size())
        RaiseGroupError(kBadIndex);
    // As many distinct values as there are places, all below that number, make a permutation.
    // Checking them all before the first move leaves the list intact on an error.
    std::vector<bool> seen(order.size());
    for (const std::uint64_t from : order) {
        if (from >= order.size() || seen[from])
            RaiseGroupError(kBadIndex);
        seen[from] = true;
    }
    // An order of 2, 0, 1 turns A, B, C into C, A, B. An order shorter than the list rearranges
    // only that many leading entries.
    std::vector<std::unique_ptr<TagEntry>> moved(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        moved[i] = std::move(entries_[order[i]]);
    std::ranges::move(moved, entries_.begin());
    ++changeCount_;
}

} // namespace hx::dm
