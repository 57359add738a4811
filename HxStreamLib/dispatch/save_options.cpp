/*
 * Reads one numbered save option of a format from its directory key, turns its texts into typed
 * values, and tells by the return value whether the walk goes on. ReadSaveOption opens the key and
 * ReadValues fills the option with the help of the small translators. The type has to be known
 * before the default and the bounds, since it decides how their texts are read.
 */
#include "HxStreamLib/dispatch/save_options.h"

#include "HxStreamLib/dispatch/format_directory.h"
#include "platform/text/numbers.h"

namespace hx::stream {
namespace {

// The comparison is exact, case included; an unknown name keeps what the option already had.
hxsguiGuiRepresentation GuiNamed(std::u16string_view name, hxsguiGuiRepresentation otherwise)
{
    if (name == u"Edit")
        return hxsguiEdit;
    if (name == u"Slider")
        return hxsguiSlider;
    return name == u"File Selector" ? hxsguiFile : otherwise;
}

hxsovtValueType TypeNamed(std::u16string_view name, hxsovtValueType otherwise)
{
    if (name == u"int")
        return hxsovtInteger;
    if (name == u"float")
        return hxsovtFloat;
    return name == u"string" ? hxsovtString : otherwise;
}

Variant TypedValue(const std::u16string& text, hxsovtValueType type)
{
    switch (type) {
    case hxsovtInteger:
        return LeadingInt(text);
    case hxsovtFloat:
        return static_cast<float>(LeadingDouble(text));
    case hxsovtString:
        return text;
    }
    return {};
}

/// Stops at the first value that is missing, and tells whether none was.
bool ReadValues(const HXU::VirtualKey& key, SaveOptionInfo& option)
{
    const auto description = key.QueryText(u"Description");
    if (!description)
        return false;
    option.description = *description;

    const auto gui = key.QueryText(u"GUI Representation");
    if (!gui)
        return false;
    option.gui = GuiNamed(*gui, option.gui);

    const auto type = key.QueryText(u"Type");
    if (!type)
        return false;
    option.valueType = TypeNamed(*type, option.valueType);

    const auto initial = key.QueryText(u"ValueDefault");
    const auto maximum = key.QueryText(u"ValueMax");
    const auto minimum = key.QueryText(u"ValueMin");
    const auto propertyId = key.QueryText(u"DISPID");
    // These four are checked together before one of them is stored. If one is missing, the
    // description, the representation and the type have already been replaced.
    if (!initial || !maximum || !minimum || !propertyId)
        return false;
    option.initial = TypedValue(*initial, option.valueType);
    option.maximum = TypedValue(*maximum, option.valueType);
    option.minimum = TypedValue(*minimum, option.valueType);
    option.propertyId = LeadingInt(*propertyId);
    return true;
}

} // namespace

LONG ReadSaveOption(std::u16string_view formatKey, LONG number, SaveOptionInfo& option)
{
    // A caller may start its next walk with the result that ended the last.
    if (number == kLastSaveOption || number == kNoSaveOption)
        number = 1;
    const HXU::VirtualKey options = OpenSaveOptionsKey(formatKey);
    if (!ReadValues(options.OpenKey(FormatInteger(number)), option))
        return kNoSaveOption;
    // With options 1 to 3 the results are 1, 2 and 0, and passing 0 starts over at 1. Only the
    // presence of the next key is tested, not its values. The wider type keeps the addition from
    // overflowing at the largest LONG.
    return options.OpenKey(FormatInteger(std::int64_t(number) + 1)) ? number : kLastSaveOption;
}

} // namespace hx::stream
