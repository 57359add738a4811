/*
 * Lays out set files by appending white space as text nodes to the parent, around each new element
 * and never inside it.
 */
#include "imagesets/HxImageSetFileHxsLib/writer/layout_text.h"

#include <algorithm>

namespace hx::imagesets {
namespace {

constexpr int kMostTabs = 8;
constexpr int kMostLineBreaks = 3;

} // namespace

void AppendIndentText(XmlNode& node, int level)
{
    // Clamping precedes the cast, so level -1 gives no tabs instead of a huge length.
    node.AppendText(std::u16string(std::size_t(std::clamp(level, 0, kMostTabs)), u'\t'));
}

void AppendLineBreaks(XmlNode& node, int count)
{
    std::u16string text;
    for (int i = 0; i < std::clamp(count, 0, kMostLineBreaks); ++i)
        text += u"\r\n";
    node.AppendText(text);
}

XmlNode AppendSectionElement(XmlNode& parent, std::u16string_view name, int level)
{
    // After a sibling that already ended its line, this break leaves an empty line.
    AppendLineBreaks(parent, 1);
    AppendIndentText(parent, level);
    XmlNode element = parent.AppendElement(name);
    AppendLineBreaks(parent, 1);
    return element;
}

XmlNode AppendItemElement(XmlNode& parent, std::u16string_view name, int level)
{
    AppendIndentText(parent, level);
    XmlNode element = parent.AppendElement(name);
    // Ends the line, so the next item needs only its tabs.
    AppendLineBreaks(parent, 1);
    return element;
}

} // namespace hx::imagesets
