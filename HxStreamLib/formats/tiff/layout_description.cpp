#include "HxStreamLib/formats/tiff/layout_description.h"

namespace hx::stream {
namespace {

std::u16string_view TrimmedFront(std::u16string_view text)
{
    const std::size_t start = text.find_first_not_of(u" \t\r\n");
    return start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
}

} // namespace

bool DescribesLayout(std::u16string_view description)
{
    const std::u16string_view text = TrimmedFront(description);
    if (text.starts_with(u"ImageJ="))
        return true;
    // The root element may carry a namespace prefix.
    if (text.starts_with(u"<"))
        return text.find(u"<OME") != std::u16string_view::npos ||
               text.find(u":OME") != std::u16string_view::npos;
    return text.starts_with(u"{") && text.find(u"\"shape\"") != std::u16string_view::npos;
}

} // namespace hx::stream
