/*
 * Follows tag paths through nested groups and lists, and makes missing groups on request. FindPath
 * handles a single label itself and gives longer paths to a PathWalk; the other functions build on
 * its result. An index of -1 with a label left over means that only the last step is missing,
 * which the GetOrCreate functions then add. They hold the tag lock across lookup and addition, so
 * no other thread can change the tree in between.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

#include <algorithm>
#include <optional>

namespace hx::dm {
namespace {

// Holds the group reached so far and one pending step, a label or an index, which is entered only
// when another separator follows. In "a:b[2]:c" the walk enters a at the first colon, b at the
// bracket and entry 2 at the second colon, and c stays pending for Result.
class PathWalk {
public:
    PathWalk(const TagGroupRef& root, bool create) : current_(root), create_(create) {}

    /// False, with the failure noted, when the path cannot be followed.
    bool Walk(std::string_view path)
    {
        // The label takes each run of characters between separators whole.
        std::size_t run = 0;
        for (std::size_t at = 0; at < path.size(); ++at) {
            const char c = path[at];
            if (c != ':' && c != '[')
                continue;
            label_.append(path.substr(run, at - run));
            // Groups made by earlier steps stay in the tree when a later one fails.
            if (!Descend(c))
                return false;
            // ReadIndex moves at onto the "]", so the next run starts right after it.
            if (c == '[' && !ReadIndex(path, at))
                return false;
            run = at + 1;
        }
        label_.append(path.substr(std::min(run, path.size())));
        return true;
    }

    PathTarget Result()
    {
        PathTarget target{current_, -1, label_};
        // An index from "[n]" is passed on without a range check, which is left to the group
        // methods that use it. An empty label is not looked up, because FindLabel raises an error
        // for one.
        if (index_)
            target.index = *index_;
        else if (current_->IsSorted() && !label_.empty())
            target.index = current_->FindLabel(label_);
        return target;
    }

    GroupError Failure() const { return failure_; }

private:
    bool Fail(GroupError failure)
    {
        failure_ = failure;
        return false;
    }

    /// Moves into the group that the pending index or label names.
    bool Descend(char separator)
    {
        if (index_) {
            TagGroupRef next;
            // Covers both an index out of range and an entry without a group. Entries named by
            // index are not made, even with create_.
            if (!current_->GetGroupAt(static_cast<std::uint64_t>(*index_), next))
                return Fail(kPathMissing);
            current_ = std::move(next);
            index_.reset();
            return true;
        }
        // Nothing is pending, as with a leading separator, so the walk stays where it is: ":a"
        // leads where "a" does.
        if (label_.empty())
            return true;
        if (!current_->IsSorted())
            return Fail(kPathMissing);
        const std::int64_t found = current_->FindLabel(label_);
        TagGroupRef next;
        if (found >= 0 && current_->GetGroupAt(static_cast<std::uint64_t>(found), next)) {
            current_ = std::move(next);
        } else if (found < 0 && create_) {
            next = TagGroup::NewGroup();
            // AddLabelledEntry makes an entry with the value 0, whose content the new group then
            // replaces. Both the tree and current_ share that group.
            current_->SetTagGroup(current_->AddLabelledEntry(label_), next);
            current_ = std::move(next);
        } else if (!(found >= 0 && create_ && separator == ':')) {
            return Fail(kPathMissing);
        }
        label_.clear();
        return true;
    }

    /// Reads "n]" or "$n]" after a "[".
    bool ReadIndex(std::string_view path, std::size_t& at)
    {
        bool byId = false;
        bool digits = false;
        std::uint64_t number = 0;
        for (++at; at < path.size() && path[at] != ']'; ++at) {
            const char c = path[at];
            // The "$" counts only once and before the digits: "[$5]" is read, "[5$]" is a syntax
            // error.
            if (c == '$' && !byId && !digits) {
                byId = true;
            } else if (c >= '0' && c <= '9') {
                digits = true;
                // Checked before multiplying: the largest number let through, 1844674407370955160,
                // still fits after being multiplied by 10 and increased by 9.
                if (number > (UINT64_MAX - 9) / 10)
                    return Fail(kPathSyntax);
                number = number * 10 + static_cast<std::uint64_t>(c - '0');
            } else {
                return Fail(kPathSyntax);
            }
        }
        // Catches a missing "]" as well as "[]" and "[$]".
        if (at >= path.size() || !digits)
            return Fail(kPathSyntax);
        const std::int64_t index =
            byId ? current_->IndexFromId(number) : static_cast<std::int64_t>(number);
        // IndexFromId gives -1, so an id ends here, as does a number beyond the signed range,
        // which turns negative in the cast.
        if (index < 0)
            return Fail(kPathMissing);
        index_ = index;
        label_.clear();
        return true;
    }

    TagGroupRef current_;
    bool create_;
    std::string label_;
    std::optional<std::int64_t> index_;
    GroupError failure_ = kPathMissing;
};

} // namespace

PathTarget FindPath(const TagGroupRef& root, std::string_view path, bool create)
{
    TagLockGuard lock(TagLock());
    if (std::ranges::none_of(path, [](char c) { return c == ':' || c == '['; })) {
        // One label, the commonest path, leads where the walk would without one.
        PathTarget target{root, -1, std::string(path)};
        if (root->IsSorted() && !path.empty())
            target.index = root->FindLabel(path);
        return target;
    }
    PathWalk walk(root, create);
    if (walk.Walk(path))
        return walk.Result();
    // With create the reason is raised; without it, callers see only the index -1.
    if (create)
        RaiseGroupError(walk.Failure());
    return {root, -1, {}};
}

bool PathExists(const TagGroupRef& root, std::string_view path)
{
    return FindPath(root, path, false).index != -1;
}

std::uint64_t GetOrCreateEntryAtPath(const TagGroupRef& root, TagGroupRef& group,
                                     std::string_view path)
{
    TagLockGuard lock(TagLock());
    PathTarget target = FindPath(root, path, true);
    group = target.group;
    if (target.index != -1)
        return static_cast<std::uint64_t>(target.index);
    // A path such as "" or "a:" names no entry to make.
    if (target.label.empty())
        RaiseGroupError(kEmptyLabel);
    return group->AddLabelledEntry(target.label);
}

TagGroupRef GetOrCreateGroupAtPath(const TagGroupRef& root, std::string_view path, bool wantList)
{
    TagLockGuard lock(TagLock());
    PathTarget target = FindPath(root, path, true);
    if (target.index != -1) {
        const auto index = static_cast<std::uint64_t>(target.index);
        TagGroupRef held;
        // An existing entry is never converted: a plain value or a group of the other kind raises
        // 8 when a list is wanted and 9 otherwise.
        if (!target.group->GetGroupOfKind(index, held, wantList))
            RaiseGroupError(wantList ? kWantedList : kNotAGroup);
        return held;
    }
    TagGroupRef made = wantList ? TagGroup::NewList() : TagGroup::NewGroup();
    // When the path ends in a list with no label, as "a:" does for a list a, this appends the new
    // group to that list. In a sorted group an empty label raises 11.
    target.group->SetTagGroup(target.group->AddLabelledEntry(target.label), made);
    return made;
}

TagGroupRef GetTagGroupAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const PathTarget target = FindPath(root, path, false);
    TagGroupRef group;
    // The result can be ignored: on a mismatch the group stays null, which is what the caller gets
    // for a value or a list.
    if (target.index != -1)
        target.group->GetGroupOfKind(static_cast<std::uint64_t>(target.index), group, false);
    return group;
}

TagGroupRef GetTagListAtPath(const TagGroupRef& root, std::string_view path)
{
    TagLockGuard lock(TagLock());
    const PathTarget target = FindPath(root, path, false);
    TagGroupRef group;
    if (target.index != -1)
        target.group->GetGroupOfKind(static_cast<std::uint64_t>(target.index), group, true);
    return group;
}

} // namespace hx::dm
