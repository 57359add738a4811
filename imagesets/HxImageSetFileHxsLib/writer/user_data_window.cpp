/*
 * Keeps the element of the set being saved, and its level, between Open and the end of the
 * returned Opening, so that WriteUserData can append to it.
 */
#include "imagesets/HxImageSetFileHxsLib/writer/user_data_window.h"

#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/writer/layout_text.h"
#include "platform/base/error.h"

namespace hx::imagesets {

UserDataWindow::Opening UserDataWindow::Open(XmlNode element, int level)
{
    element_ = element;
    level_ = level;
    // The caller must hold this object: its destructor clears element_, after which WriteUserData
    // fails.
    return Opening(*this);
}

XmlNode UserDataWindow::WriteUserData(std::u16string_view name, VARTYPE type, std::int32_t length)
{
    Require(IsOpen(), E_FAIL, "user data is only taken while a set is being saved");
    AppendLineBreaks(element_, 1);
    AppendIndentText(element_, level_);
    XmlNode item = element_.AppendElement(name);
    AppendLineBreaks(element_, 1);
    // Signed 16-bit, so a type with bit 0x8000 is written as a negative number.
    item.SetAttribute(u"vType", FormatInt(std::int16_t(type)));
    item.SetAttribute(u"length", FormatInt(length));
    return item;
}

void UserDataWindow::AppendCurrentIndent(XmlNode& element) const
{
    AppendIndentText(element, level_);
}

} // namespace hx::imagesets
