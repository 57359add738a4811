#pragma once

// The names that a set file gives to the host's codes, and the names of its elements.

#include <optional>
#include <span>
#include <string_view>

namespace hx::imagesets {

/// The seven dimensions, in the order of every per-dimension array: Z runs fastest in a channel.
enum SetDimensionKind : int {
    kChannelKind = 0,
    kZKind = 1,
    kScanKind = 2,
    kSiteKind = 3,
    kTimeKind = 4,
    kUser1Kind = 5,
    kUser2Kind = 6,
};
inline constexpr int kDimensionKinds = 7;

/// A table of names, each standing for its position.
class NameTable {
public:
    constexpr explicit NameTable(std::span<const std::u16string_view> names) : names_(names) {}

    /// Empty for a code outside the table, which leaves the attribute out.
    std::u16string_view NameOf(int code) const;
    /// Without regard to case; nothing for a name outside the table.
    std::optional<int> CodeOf(std::u16string_view name) const;

private:
    std::span<const std::u16string_view> names_;
};

/// "Channels", "ZPositions", ...: the dimension types of "dimType".
extern const NameTable kDimensionTypeNames;
/// "activeDimension" names the host's codes in another order: scan positions before Z.
extern const NameTable kActiveDimensionNames;
extern const NameTable kWrapTypeNames;
extern const NameTable kZTypeNames;
extern const NameTable kCoordinateTypeNames;

/// The root's identity.
inline constexpr std::u16string_view kSetFileId = u"Tervane Image Sets";
inline constexpr std::u16string_view kSetFileVersion = u"1";

} // namespace hx::imagesets
