#pragma once

#include "HxStreamLib/file_properties/configuration.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/image.h"

namespace hx::stream {

inline constexpr std::u16string_view kLineBreak = u"\r\n";

/// The attributes of an image and of one of its frames, between which the configuration shares out
/// the items of a file.
class AttributeTarget {
public:
    /// `group` takes the items that are not standard.
    AttributeTarget(const api::Image& image, LONG frame, std::u16string_view group);

    const api::Attributes& Of(bool isImageProperty) const
    {
        return isImageProperty ? image_ : frame_;
    }

    void Store(const FilePropertyInfo& item, const Variant& value) const;

private:
    api::Attributes image_;
    api::Attributes frame_;
    std::u16string_view group_;
};

/// Whether the item has no attribute of its own, but joins the image's description.
bool JoinsDescription(const FilePropertyInfo& item);

/// "name = value", the line of such an item.
std::u16string LabelledLine(const FilePropertyInfo& item, std::u16string_view value);

/// Appends to a list, with the separator unless the list is empty.
void AppendListed(std::u16string& list, std::u16string_view separator, std::u16string_view text);

} // namespace hx::stream
