/*
 * Keeps the items of a collection in the order they were added and finds them by number or text
 * through two indexes. These hold positions, not pointers, because the vector may move its items
 * as it grows.
 */
#include "HxStreamLib/file_properties/configuration.h"

#include "platform/text/numbers.h"

namespace hx::stream {

FilePropertyCollection::FilePropertyCollection(std::u16string name, std::u16string description,
                                               bool hasNumericIds)
    : name_(std::move(name)), description_(std::move(description)), hasNumericIds_(hasNumericIds)
{
}

const FilePropertyInfo* FilePropertyCollection::FindPropertyById(LONG id) const
{
    // In a collection of texts, a number such as 271 that is not indexed is looked for as "#271".
    if (const auto found = byNumber_.find(id); found != byNumber_.end())
        return &properties_[found->second];
    // Of an item in a collection of texts, the file keeps only the text.
    return hasNumericIds_ ? nullptr : FindPropertyByTextId(TextIdOfNumber(id));
}

const FilePropertyInfo* FilePropertyCollection::FindPropertyByTextId(std::u16string_view id) const
{
    const auto found = byText_.find(id);
    return found == byText_.end() ? nullptr : &properties_[found->second];
}

const FilePropertyInfo& FilePropertyCollection::Add(FilePropertyInfo property)
{
    const std::size_t index = properties_.size();
    const FilePropertyInfo& added = properties_.emplace_back(std::move(property));
    // The first item keeps an identifier; a later one with the same is stored, but not found by
    // it.
    byNumber_.try_emplace(added.numericId, index);
    byText_.try_emplace(added.textId, index);
    return added;
}

std::u16string TextIdOfNumber(LONG id)
{
    return u'#' + FormatInteger(id);
}

} // namespace hx::stream
