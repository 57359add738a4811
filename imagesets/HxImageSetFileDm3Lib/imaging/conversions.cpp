/*
 * Builds one converter for each ordered pair of the eleven scalar types, and converts compound
 * elements by applying such converters to their components. The type pair and its rule letter are
 * template arguments, so the rule is chosen at compile time and the loop only loads, converts and
 * steps. ScalarTypes, kMatrixCodes and both axes of kRules share one order, and a change to one
 * must be made in the others.
 */
#include "imagesets/HxImageSetFileDm3Lib/imaging/conversions.h"

#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/scalar_rules.h"

#include <cstring>
#include <string_view>
#include <tuple>

namespace hx::dm {
namespace {

using ScalarTypes =
    std::tuple<Binary8, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
               std::uint32_t, std::int64_t, std::uint64_t, float, double>;

// Position 3 holds code 1, so int16 is the fourth type in ScalarTypes and has the fourth row and
// column in kRules.
constexpr std::uint32_t kMatrixCodes[kScalarTypeCount] = {14, 9, 6, 1, 10, 7, 11, 39, 40, 2, 12};

// The rule of each pair: rows are sources, columns destinations, both in matrix order.
constexpr std::string_view kRules[kScalarTypeCount] = {
    "KFFFFFFFFFF", // binary8
    "ZKSESESESEE", // int8
    "ZSKEEEEEEEE", // uint8
    "ZSSKSESESEE", // int16
    "ZSSSKEEEEEE", // uint16
    "ZSSSSKSESRE", // int32
    "ZSSSSSKEERE", // uint32
    "ZSSSSSSKSRR", // int64
    "ZSSSSSSSKUU", // uint64
    "ZTTTTTTWWKE", // float
    "ZTTTTTTWWRK", // double
};

// Elements go through memcpy because a byte stride need not keep them aligned for their type.
// Strides are signed, so a negative one walks backwards from the given address.
template <class A, class B, char Rule>
class ScalarConversion final : public DataTypeConversion {
public:
    void Convert(const DataTypeDescriptor&, const DataTypeDescriptor&, std::uint64_t count,
                 const void* source, std::int64_t sourceStride, void* destination,
                 std::int64_t destinationStride) const override
    {
        const auto* from = static_cast<const std::uint8_t*>(source);
        auto* to = static_cast<std::uint8_t*>(destination);
        for (std::uint64_t k = 0; k < count; ++k, from += sourceStride, to += destinationStride) {
            if constexpr (Rule == kSame) {
                // The bytes as they are: a NaN keeps its bits, a binary8 its value.
                std::memcpy(to, from, sizeof(A));
            } else {
                A a;
                std::memcpy(&a, from, sizeof a);
                const B b = ConvertValue<Rule, A, B>(a);
                std::memcpy(to, &b, sizeof b);
            }
        }
    }
};

template <std::size_t Index>
ConversionRef MakeConversion()
{
    // Index 14 gives i = 1 and j = 3: int8 to int16, with rule 'E'.
    constexpr std::size_t i = Index / kScalarTypeCount;
    constexpr std::size_t j = Index % kScalarTypeCount;
    using A = std::tuple_element_t<i, ScalarTypes>;
    using B = std::tuple_element_t<j, ScalarTypes>;
    return std::make_shared<ScalarConversion<A, B, kRules[i][j]>>();
}

template <std::size_t... Index>
std::vector<ConversionRef> MakeConversions(std::index_sequence<Index...>)
{
    return {MakeConversion<Index>()...};
}

} // namespace

int ScalarIndex(std::uint32_t typeCode)
{
    for (int i = 0; i < kScalarTypeCount; ++i)
        if (kMatrixCodes[i] == typeCode)
            return i;
    // Compound codes end here too, so the result must be tested before it is used as an index.
    return -1;
}

std::vector<ConversionRef> CreateScalarConversions()
{
    return MakeConversions(std::make_index_sequence<kScalarTypeCount * kScalarTypeCount>());
}

void TupleConversion::Convert(const DataTypeDescriptor& sourceType,
                              const DataTypeDescriptor& destinationType, std::uint64_t count,
                              const void* source, std::int64_t sourceStride, void* destination,
                              std::int64_t destinationStride) const
{
    const std::uint32_t sourceCount = sourceType.GetComponentCount();
    const std::uint32_t destinationCount = destinationType.GetComponentCount();
    // Components are paired by index, not by place in memory: from type 15 to type 16, Red moves
    // from byte 0 to byte 2. Each pass handles one component of all elements, so source and
    // destination must not overlap when their layouts differ, or a later pass would read bytes
    // already replaced.
    for (std::uint32_t i = 0; i < destinationCount; ++i) {
        const DataTypeDescriptor& to = *destinationType.GetComponentType(i);
        auto* target =
            static_cast<std::uint8_t*>(destination) + destinationType.GetComponentOffset(i);
        // RGB to RGBA gets an alpha of zero; in the other direction the source's alpha is never
        // visited.
        if (i >= sourceCount) {
            to.FillValues(FillValue::Zero, target, count, destinationStride);
            continue;
        }
        const DataTypeDescriptor& from = *sourceType.GetComponentType(i);
        const auto* origin =
            static_cast<const std::uint8_t*>(source) + sourceType.GetComponentOffset(i);
        // Without a conversion for the pair, the target component keeps its old bytes.
        if (const DataTypeConversion* conversion = manager_.FindConversion(from, to))
            conversion->Convert(from, to, count, origin, sourceStride, target, destinationStride);
    }
}

} // namespace hx::dm
