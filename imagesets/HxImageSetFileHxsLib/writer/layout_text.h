#pragma once

// The white space that a set file holds between its elements: CR LF line breaks, and a tab for
// each level of nesting.

#include "platform/xml/xml.h"

namespace hx::imagesets {

/// The level of the "ImageSet" elements; the root's own is 1.
inline constexpr int kSetElementLevel = 2;

/// As many tabs as the level, 8 at most.
void AppendIndentText(XmlNode& node, int level);
/// 3 at most.
void AppendLineBreaks(XmlNode& node, int count);

/// Appends an element that stands on a line of its own under its parent: a section of a set.
XmlNode AppendSectionElement(XmlNode& parent, std::u16string_view name, int level);
/// Appends an item of a list, at the start of its line.
XmlNode AppendItemElement(XmlNode& parent, std::u16string_view name, int level);

} // namespace hx::imagesets
