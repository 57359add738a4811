#pragma once

// The host's application settings. A format's section is its class name, such as "HxStreampng";
// what all formats share is in "FileOpen".

#include "common/host_access/application.h"

namespace hx::stream {

inline constexpr std::u16string_view kSettingsGroup = u"Application";

/// `fallback` if the setting is absent or of no use, or there is no host.
template <class T>
T ReadSetting(std::u16string_view section, std::u16string_view key, T fallback) noexcept
{
    ToHResult(
        [&] { fallback = As<T>(HXU::GetHostSetting(kSettingsGroup, section, key, fallback)); });
    return fallback;
}

/// A setting that cannot be stored is no reason to fail what the caller asked for.
template <class T>
void SaveSetting(std::u16string_view section, std::u16string_view key, T value) noexcept
{
    ToHResult([&] { HXU::SetHostSetting(kSettingsGroup, section, key, value); });
}

} // namespace hx::stream
