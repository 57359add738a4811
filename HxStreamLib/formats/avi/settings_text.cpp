/*
 * Formats an image's instrument settings as text: a line break stands before each setting, and one
 * more ends a text that is not empty.
 */
#include "HxStreamLib/formats/avi/settings_text.h"

#include "HxStreamLib/core/instrument_settings.h"

namespace hx::stream {

std::string BuildSettingsText(const api::Attributes& attributes)
{
    constexpr char kLineEnd[] = "\r\n";
    std::string text;
    for (const auto& [name, value, unit] : InstrumentSettings(attributes))
        text += kLineEnd + name + " = " + value + (unit.empty() ? "" : " | " + unit);
    return text.empty() ? text : text + kLineEnd;
}

} // namespace hx::stream
