/*
 * Converts runs of numbers whose types are known only at run time. `ConvertElements` nests two
 * calls of `WithMachineType` to turn both codes into C++ types, then `ConvertRun` handles whole
 * blocks and finally the remainder. `Convert` defines the result for a single value, and the
 * shortcut in `ConvertBlock` has to agree with it, or a result would depend on an element's
 * position in the run.
 */
#include "common/values/element_conversion.h"

#include "platform/base/numeric.h"

namespace HXU {
namespace {

/// Calls `action` with a zero of the machine type that holds an element; false when there is none.
template <class Action>
bool WithMachineType(VARTYPE type, Action action)
{
    const auto run = [&](auto zero) {
        action(zero);
        return true;
    };
    switch (hx::BaseType(type)) {
    case VT_I1:
    case VT_UI1:
        return run(std::uint8_t{});
    case VT_I2:
        return run(std::int16_t{});
    case VT_UI2:
        return run(std::uint16_t{});
    case VT_I4:
        return run(std::int32_t{});
    case VT_UI4:
        return run(std::uint32_t{});
    case VT_R4:
        return run(float{});
    case VT_R8:
    case VT_DATE:
        return run(double{});
    case VT_I8:
    case VT_INT:
    case VT_INT_PTR:
        return run(std::int64_t{});
    case VT_UI8:
    case VT_UINT:
    case VT_VOID:
    case VT_PTR:
    case VT_UINT_PTR:
        return run(std::uint64_t{});
    default:
        return false;
    }
}

template <class Target, class Source>
Target Convert(Source value)
{
    // A plain cast is defined for these pairs. Integers wrap, so 300 becomes 44 in a byte.
    if constexpr (std::is_integral_v<Source> || std::is_floating_point_v<Target>) {
        return static_cast<Target>(value);
    } else if constexpr (std::is_signed_v<Target>) {
        return hx::Truncate<Target>(value);
    } else {
        // Values from 2^63 up to 2^64 fit only the unsigned type and are cast directly. The others
        // pass through a signed integer, so that -1.0 becomes 255 in a byte; casting a negative
        // number straight to an unsigned type is undefined.
        if (sizeof(Target) == 8 && value >= 0x1p63 && value < 0x1p64)
            return static_cast<Target>(value);
        return static_cast<Target>(hx::Truncate<std::int64_t>(value));
    }
}

/// Loops of a fixed length are the ones that the compiler turns into vector instructions.
constexpr std::size_t kBlockSize = 64;

template <class Real>
bool BlockFitsInt32(const Real* values)
{
    // Misfits are counted instead of ending the loop early, which keeps its length fixed. The
    // negated comparison also counts NaN as a misfit.
    int misfits = 0;
    for (std::size_t i = 0; i < kBlockSize; ++i)
        misfits += !(std::abs(values[i]) < Real{0x1p31});
    return misfits == 0;
}

template <class Source, class Target>
void ConvertBlock(const Source* __restrict source, Target* __restrict target)
{
    if constexpr (std::is_floating_point_v<Source> && std::is_integral_v<Target>) {
        // Once every value fits 32 bits the plain cast is defined. Going through the signed type
        // keeps negative values in line with `Convert`: -1.5 becomes -1, then 255 in a byte.
        if (BlockFitsInt32(source)) {
            for (std::size_t i = 0; i < kBlockSize; ++i)
                target[i] = static_cast<Target>(static_cast<std::int32_t>(source[i]));
            return;
        }
    }
    for (std::size_t i = 0; i < kBlockSize; ++i)
        target[i] = Convert<Target>(source[i]);
}

template <class Source, class Target>
void ConvertRun(const Source* source, Target* target, std::size_t count)
{
    std::size_t i = 0;
    // A run of 150 elements takes two blocks, 128 elements, and leaves 22 for the loop below.
    for (; i + kBlockSize <= count; i += kBlockSize)
        ConvertBlock(source + i, target + i);
    for (; i < count; ++i)
        target[i] = Convert<Target>(source[i]);
}

} // namespace

bool IsConvertibleNumber(VARTYPE type)
{
    // Runs the same switch with an action that does nothing, so the supported types are listed
    // just once.
    return WithMachineType(type, [](auto) {});
}

void ConvertElements(VARTYPE sourceType, const void* source, VARTYPE targetType, void* target,
                     std::size_t count)
{
    // The results of `WithMachineType` are ignored below, so without this check an unsupported
    // type would silently leave the target unwritten.
    hx::Require(IsConvertibleNumber(sourceType) && IsConvertibleNumber(targetType),
                DISP_E_BADVARTYPE);
    WithMachineType(sourceType, [&]<class Source>(Source) {
        WithMachineType(targetType, [&]<class Target>(Target) {
            ConvertRun(static_cast<const Source*>(source), static_cast<Target*>(target), count);
        });
    });
}

} // namespace HXU
