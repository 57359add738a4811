#include "HxStreamLib/formats/avi/settings_text.h"

#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::vector<std::string> TextsOf(const api::Attributes& attributes, std::u16string_view key)
{
    const Variant list = attributes.Value(key);
    std::vector<std::string> texts;
    if (list.Type() == (VT_ARRAY | VT_BSTR)) {
        for (const Bstr& text : list.Elements<Bstr>())
            texts.push_back(ToWindows1252(text.View()));
    }
    return texts;
}

} // namespace

std::string BuildSettingsText(const api::Attributes& attributes)
{
    const std::vector<std::string> names = TextsOf(attributes, u"SettingsNameList");
    const std::vector<std::string> values = TextsOf(attributes, u"SettingsValueList");
    const std::vector<std::string> units = TextsOf(attributes, u"SettingsUnitList");
    if (names.empty() || values.size() != names.size())
        return {};

    std::string text(kLineEnd);
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += names[i] + " = " + values[i];
        if (units.size() == names.size() && !units[i].empty())
            text += " | " + units[i];
        text += kLineEnd;
    }
    return text;
}

} // namespace hx::stream
