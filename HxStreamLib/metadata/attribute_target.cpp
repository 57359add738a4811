/*
 * Stores the items of a file's metadata as attributes of the image or of the frame, as the item's
 * configuration says. Items named as a description go into one text instead, which callers build
 * with LabelledLine and AppendListed.
 */
#include "HxStreamLib/metadata/attribute_target.h"

#include "interfaces/host/frame.h"

namespace hx::stream {

// group_ is a view, so the caller's text must outlive this object.
AttributeTarget::AttributeTarget(const api::Image& image, LONG frame, std::u16string_view group)
    : image_(image.Attributes()), frame_(image.Frame(frame).Attributes()), group_(group)
{
}

void AttributeTarget::Store(const FilePropertyInfo& item, const Variant& value) const
{
    Of(item.isImageProperty).SetValue(item.property, item.isStandard ? u"" : group_, value);
}

bool JoinsDescription(const FilePropertyInfo& item)
{
    return EqualsNoCase(item.property, u"Description");
}

std::u16string LabelledLine(const FilePropertyInfo& item, std::u16string_view value)
{
    return (item.name + u" = ").append(value);
}

void AppendListed(std::u16string& list, std::u16string_view separator, std::u16string_view text)
{
    if (!list.empty())
        list += separator;
    list += text;
}

} // namespace hx::stream
