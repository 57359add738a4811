/*
 * Edits custom data, a short list that is searched from the front by GUID, and turns a declared
 * function into its late-bound form.
 */
#include "platform/typelib/model.h"

#include "platform/automation/vartype.h"

#include <algorithm>

namespace hx::typelib {

const Value* CustomData::Find(const GUID& key) const
{
    const auto item = std::ranges::find(items, key, &CustomItem::key);
    return item == items.end() ? nullptr : &item->value;
}

std::u16string_view CustomData::Text(const GUID& key) const
{
    // std::get_if returns null for a null pointer too, so a missing key needs no check of its own.
    // The view returned refers to the stored string and ends with it.
    const auto* text = std::get_if<std::u16string>(Find(key));
    return text ? *text : std::u16string_view();
}

void CustomData::Set(const GUID& key, Value value)
{
    // A known key keeps its place in the order and occurs no second time.
    const auto item = std::ranges::find(items, key, &CustomItem::key);
    if (item == items.end())
        items.push_back({key, std::move(value)});
    else
        item->value = std::move(value);
}

void CustomData::Remove(const GUID& key)
{
    std::erase_if(items, [&](const CustomItem& item) { return item.key == key; });
}

Function ToDispatchForm(Function function)
{
    std::vector<Parameter>& parameters = function.parameters;
    if (!parameters.empty() && (parameters.back().flags & PARAMFLAG_FRETVAL)) {
        function.result = std::move(parameters.back().type);
        parameters.pop_back();
        std::vector<Indirection>& indirections = function.result.indirections;
        // A retval parameter is a pointer to the result, so the outermost pointer goes:
        // `IHxImage**`, {Pointer, Pointer}, becomes {Pointer}.
        if (!indirections.empty() && indirections.front() == Indirection::Pointer)
            indirections.erase(indirections.begin());
    } else if (function.result.vt == VT_HRESULT) {
        function.result = {VT_VOID};
    }
    return function;
}

} // namespace hx::typelib
