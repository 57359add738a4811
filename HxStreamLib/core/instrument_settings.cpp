#include "HxStreamLib/core/instrument_settings.h"

#include "platform/text/encoding.h"

namespace hx::stream {

std::vector<std::string> TextList(const api::Attributes& attributes, std::u16string_view name)
{
    std::vector<std::string> texts;
    if (const Variant list = attributes.Value(name); list.Type() == (VT_ARRAY | VT_BSTR)) {
        for (const Bstr& text : list.Elements<Bstr>())
            texts.push_back(ToWindows1252(text));
    }
    return texts;
}

std::vector<InstrumentSetting> InstrumentSettings(const api::Attributes& attributes)
{
    const std::vector<std::string> names = TextList(attributes, u"SettingsNameList");
    const std::vector<std::string> values = TextList(attributes, u"SettingsValueList");
    const std::vector<std::string> units = TextList(attributes, u"SettingsUnitList");
    if (values.size() != names.size())
        return {};

    std::vector<InstrumentSetting> settings;
    for (std::size_t i = 0; i < names.size(); ++i)
        settings.push_back({names[i], values[i], units.size() == names.size() ? units[i] : ""});
    return settings;
}

} // namespace hx::stream
