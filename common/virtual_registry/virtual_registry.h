#pragma once

// The registry as a library reads it at run time: its overlay files first, the real one second.

#include "common/virtual_registry/overlay.h"
#include "platform/registry/registry.h"

namespace HXU {

/// An open key, or none. It shows both registries as they were when its hive was opened, so it
/// needs no lock, and it is closed by going out of scope. One that is not open holds nothing.
class VirtualKey {
public:
    /// Names are measured in characters and data as HxVirtualRegistryValue::Size does.
    struct Info {
        std::size_t subkeyCount = 0;
        std::size_t longestSubkeyName = 0;
        std::size_t valueCount = 0;
        std::size_t longestValueName = 0;
        std::size_t longestValueData = 0;
    };

    VirtualKey() = default;

    explicit operator bool() const { return overlay_ || real_; }
    /// The same key of the same state of both registries.
    bool operator==(const VirtualKey& other) const = default;

    VirtualKey OpenKey(std::u16string_view path) const;

    /// These list what the overlay has, and then what only the real key has.
    std::vector<std::u16string> EnumKeys() const;
    std::vector<HxVirtualRegistryValue> EnumValues() const;
    Info QueryInfoKey() const;

    /// Without a name, the default value. A key of the overlay always has one, if only an empty
    /// one.
    std::optional<HxVirtualRegistryValue> QueryValue(std::u16string_view name = {}) const;

    /// Nothing also for a value that is no text.
    std::optional<std::u16string> QueryText(std::u16string_view name = {}) const;

private:
    friend class HxVirtualRegistry;

    std::shared_ptr<const HxVirtualRegistryKey> overlay_;
    std::shared_ptr<const hx::RegistryKey> real_;
};

/// Safe for any number of threads. Nothing is ever written through it.
class HxVirtualRegistry {
public:
    /// The one of the library that the calling code is compiled into.
    static HxVirtualRegistry& OfThisLibrary();

    /// `real` stands for HKEY_CLASSES_ROOT; the other hives have only what the overlay gives them.
    explicit HxVirtualRegistry(hx::Registry& real) : real_(real) {}

    bool IsLoaded() const;

    /// Loads one file, the files that match a pattern, or the "*.reg" files of a folder. A file
    /// that cannot be read ends the loading.
    void LoadFiles(const std::filesystem::path& path);

    VirtualKey OpenKey(Hive hive, std::u16string_view path = {}) const;

private:
    std::shared_ptr<const RegistryOverlay> Overlay() const;

    hx::Registry& real_;
    mutable std::mutex mutex_;
    /// Loading replaces it, so that open keys keep what they had. Null while nothing is loaded.
    std::shared_ptr<const RegistryOverlay> overlay_;
};

} // namespace HXU
