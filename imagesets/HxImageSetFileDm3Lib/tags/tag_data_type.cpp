/*
 * Describes tag data by flat lists of 64-bit words and works out sizes and byte swaps by walking
 * those lists. Sizing and swapping recurse over the same layout with a position passed by
 * reference, so a nested type leaves the position just after its own words for its caller to go on
 * from. Copies of a handle share one body, and the methods that write into a body call MakeUnique
 * first. The walks use the words alone, while SameType looks at the code before the words.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_data_type.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream_version.h"
#include "platform/base/byte_swap.h"

#include <algorithm>
#include <array>

namespace hx::dm {
namespace {

using Words = std::span<const std::uint64_t>;

[[noreturn]] void RaiseTooDeep()
{
    RaiseFailureText("A data type nests too deeply.");
}

// Raises where a plain product would wrap: 2^62 values of 8 bytes make 2^65, which would come out
// as 0.
std::uint64_t CheckedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        RaiseFailureText("A data type is larger than 64 bits can count.");
    return product;
}

std::uint64_t CheckedSum(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        RaiseFailureText("A data type is larger than 64 bits can count.");
    return sum;
}

[[noreturn]] void RaiseNoSize()
{
    RaiseFailureText("size has no type.");
}

// A list that ends early reads as zeros, so a struct cut off after its name has no fields and an
// array without its count has no elements.
std::uint64_t NextWord(Words words, std::size_t& at)
{
    return at < words.size() ? words[at++] : 0;
}

/// The size of the type at `at`, which moves past it.
std::uint64_t SizeAt(Words words, std::size_t& at, int depth)
{
    if (depth > kMaxTypeDepth)
        RaiseTooDeep();
    if (at >= words.size())
        return 0;
    const std::uint64_t word = words[at++];
    if (word == kWordStruct) {
        NextWord(words, at);
        const std::uint64_t fields = NextWord(words, at);
        std::uint64_t total = 0;
        // The second condition stops a field count larger than the list, which could otherwise
        // spin through nearly 2^64 empty rounds.
        for (std::uint64_t i = 0; i < fields && at < words.size(); ++i) {
            NextWord(words, at);
            total = CheckedSum(total, SizeAt(words, at, depth + 1));
        }
        return total;
    }
    if (word == kWordArray) {
        // The count stands after the element's words, so the element must be walked first to reach
        // it. The words 20, 2, 5 give 2 bytes times 5, which is 10.
        const std::uint64_t element = SizeAt(words, at, depth + 1);
        return CheckedProduct(NextWord(words, at), element);
    }
    const std::uint64_t size = PrimitiveSize(word);
    if (size == 0)
        RaiseNoSize();
    return size;
}

struct SwapCursor {
    std::uint8_t* data;
    std::uint64_t length;
    std::uint64_t offset = 0;

    bool Done() const { return offset >= length; }
};

// Swaps only values that fit whole. With 10 bytes left and three values of 4, two are swapped and
// the cursor jumps to the end, so the last 2 bytes stay as they are and nothing later is swapped.
// The size must not be 0.
void SwapRun(SwapCursor& cursor, std::uint64_t size, std::uint64_t count)
{
    const std::uint64_t fit = std::min(count, (cursor.length - cursor.offset) / size);
    SwapEachValue({cursor.data + cursor.offset, fit * size}, size);
    cursor.offset = fit < count ? cursor.length : cursor.offset + fit * size;
}

void SwapAt(Words words, std::size_t& at, SwapCursor& cursor, int depth)
{
    if (depth > kMaxTypeDepth)
        RaiseTooDeep();
    if (at >= words.size())
        return;
    const std::uint64_t word = words[at++];
    if (word == kWordStruct) {
        NextWord(words, at);
        const std::uint64_t fields = NextWord(words, at);
        for (std::uint64_t i = 0; i < fields && at < words.size(); ++i) {
            NextWord(words, at);
            SwapAt(words, at, cursor, depth + 1);
        }
        return;
    }
    if (word != kWordArray) {
        const std::uint64_t size = PrimitiveSize(word);
        if (size == 0)
            RaiseNoSize();
        SwapRun(cursor, size, 1);
        return;
    }
    const std::size_t element = at;
    std::size_t after = at;
    const std::uint64_t elementSize = SizeAt(words, after, depth + 1);
    const std::uint64_t count = NextWord(words, after);
    // One type word plus the count: such a run is swapped in one call instead of a recursive call
    // for each value. Other elements of 0 bytes are skipped, as they would never bring the cursor
    // to its end, however large the count.
    const bool primitive = after - element == 2;
    if (primitive)
        SwapRun(cursor, elementSize, count);
    else if (elementSize > 0)
        for (std::uint64_t i = 0; i < count && !cursor.Done(); ++i) {
            std::size_t field = element;
            SwapAt(words, field, cursor, depth + 1);
        }
    // Set even when the data ran out, so that an enclosing struct finds its next field.
    at = after;
}

} // namespace

std::uint64_t PrimitiveSize(std::uint64_t code)
{
    switch (code) {
    case kWordBool:
    case kWordChar:
    case kWordOctet:
        return 1;
    case kWordShort:
    case kWordUShort:
        return 2;
    case kWordLong:
    case kWordULong:
    case kWordFloat:
        return 4;
    case kWordDouble:
    case kWordLongLong:
    case kWordULongLong:
        return 8;
    default:
        return 0;
    }
}

TagDataType::TagDataType(std::uint32_t code, std::initializer_list<std::uint64_t> words)
    : body_(std::make_shared<Body>(Body{code, words}))
{
}

std::span<const std::uint64_t> TagDataType::Words() const
{
    if (body_ == nullptr)
        return {};
    return body_->words;
}

// Makes this handle the sole owner of its body, so that a write does not show in other handles. No
// type gets an empty body with code 0.
void TagDataType::MakeUnique()
{
    if (body_ == nullptr)
        body_ = std::make_shared<Body>();
    else if (body_.use_count() != 1)
        body_ = std::make_shared<Body>(*body_);
}

void TagDataType::AppendWord(std::uint64_t word)
{
    MakeUnique();
    body_->words.push_back(word);
}

void TagDataType::AppendWord(std::int32_t word)
{
    AppendWord(static_cast<std::uint64_t>(static_cast<std::int64_t>(word)));
}

void TagDataType::AppendType(const TagDataType& other)
{
    // Copied first because `other` may be this very object, and a vector must not insert a range
    // of its own elements.
    const std::vector<std::uint64_t> words(other.Words().begin(), other.Words().end());
    MakeUnique();
    body_->words.insert(body_->words.end(), words.begin(), words.end());
}

void TagDataType::SetTypeCode(std::uint32_t code)
{
    // Drops the words as well as the code; other handles that shared the body keep it.
    if (code == 0) {
        body_.reset();
        return;
    }
    MakeUnique();
    body_->code = code;
}

void TagDataType::AssignWords(std::vector<std::uint64_t> words)
{
    MakeUnique();
    body_->words = std::move(words);
}

// The array has code 0 whatever the element's code, so SameType goes by its words. Four shorts
// give 20, 2, 4, and an array of three of those gives 20, 20, 2, 4, 3.
TagDataType TagDataType::MakeArray(const TagDataType& element, std::uint64_t count)
{
    TagDataType array;
    array.AppendWord(std::uint64_t{kWordArray});
    array.AppendType(element);
    array.AppendWord(count);
    return array;
}

void TagDataType::MakeArray(std::uint64_t count)
{
    *this = MakeArray(*this, count);
}

bool TagDataType::IsArray() const
{
    return body_ != nullptr && body_->words.size() > 1 && body_->words[0] == kWordArray;
}

std::uint64_t TagDataType::ArrayLength() const
{
    HX_DM_ASSERT("Tags", body_ != nullptr, "fBody != NULL");
    HX_DM_ASSERT("Tags", IsArray(), "isarray()");
    return body_->words.back();
}

TagDataType TagDataType::ElementType() const
{
    HX_DM_ASSERT("Tags", body_ != nullptr, "fBody != NULL");
    HX_DM_ASSERT("Tags", IsArray(), "isarray()");
    TagDataType element;
    // An array has at least two words, so this range cannot run backwards. The words 20, 20, 2, 4,
    // 3 give 20, 2, 4, again with code 0.
    element.AssignWords({body_->words.begin() + 1, body_->words.end() - 1});
    return element;
}

std::uint64_t TagDataType::ByteSize() const
{
    std::size_t at = 0;
    return SizeAt(Words(), at, 0);
}

bool TagDataType::Equals(const TagDataType& other) const
{
    return std::ranges::equal(Words(), other.Words());
}

bool TagDataType::SameType(const TagDataType& other) const
{
    // Unrelated types such as UShort and ULong share code 0, so it cannot prove a match and the
    // words decide.
    if (TypeCode() != 0 && TypeCode() == other.TypeCode())
        return true;
    return Equals(other);
}

// PointShort has 7 words, so it takes 4 bytes in versions 1 and 2, 36 in version 3 (8 + 28) and 68
// in version 4 (12 + 56).
std::uint64_t TagDataType::StreamSize(std::uint32_t version) const
{
    const std::uint64_t words = Words().size();
    switch (version) {
    case 1:
    case 2:
        return 4;
    case 3:
        return 8 + 4 * words;
    case 4:
        return 12 + 8 * words;
    default:
        RaiseUnknownVersion();
    }
}

// Walks the type once, so data holding several values needs an array type; bytes beyond the one
// value stay as they are.
void TagDataType::SwapValues(std::uint8_t* data, std::uint64_t length) const
{
    SwapCursor cursor{data, length};
    std::size_t at = 0;
    SwapAt(Words(), at, cursor, 0);
}

TagDataType PredefinedType(Predefined which)
{
    using enum Predefined;
    constexpr std::uint64_t S = kWordStruct;
    static const std::array<TagDataType, 24> kTypes = {
        TagDataType(FourCharCode("????"), {}),
        TagDataType(FourCharCode("shor"), {kWordShort}),
        TagDataType(FourCharCode("long"), {kWordLong}),
        TagDataType(0, {kWordUShort}),
        TagDataType(0, {kWordULong}),
        TagDataType(0, {kWordULongLong}),
        TagDataType(0, {kWordLongLong}),
        TagDataType(FourCharCode("sing"), {kWordFloat}),
        TagDataType(FourCharCode("doub"), {kWordDouble}),
        TagDataType(FourCharCode("bool"), {kWordBool}),
        TagDataType(FourCharCode("TEXT"), {kWordChar}),
        TagDataType(0x2D296F63, {kWordOctet}),
        TagDataType(FourCharCode("QDpt"), {S, 0, 2, 0, kWordShort, 0, kWordShort}),
        TagDataType(FourCharCode("lpnt"), {S, 0, 2, 0, kWordLong, 0, kWordLong}),
        TagDataType(0x2D293870, {S, 0, 2, 0, kWordLongLong, 0, kWordLongLong}),
        TagDataType(0x6F626A50, {S, 0, 2, 0, kWordFloat, 0, kWordFloat}),
        TagDataType(FourCharCode("qdrt"),
                    {S, 0, 4, 0, kWordShort, 0, kWordShort, 0, kWordShort, 0, kWordShort}),
        TagDataType(FourCharCode("lrct"),
                    {S, 0, 4, 0, kWordLong, 0, kWordLong, 0, kWordLong, 0, kWordLong}),
        TagDataType(0x2D293872, {S, 0, 4, 0, kWordLongLong, 0, kWordLongLong, 0, kWordLongLong, 0,
                                 kWordLongLong}),
        TagDataType(0x6F626A52,
                    {S, 0, 4, 0, kWordFloat, 0, kWordFloat, 0, kWordFloat, 0, kWordFloat}),
        TagDataType(0x2D296663, {S, 0, 2, 0, kWordFloat, 0, kWordFloat}),
        TagDataType(0x2D296463, {S, 0, 2, 0, kWordDouble, 0, kWordDouble}),
        TagDataType(FourCharCode("tr16"), {S, 0, 3, 0, kWordShort, 0, kWordShort, 0, kWordShort}),
        TagDataType(FourCharCode("tr08"), {kWordLong}),
    };
    // Slots start at 1, and the table must keep the enum's order. The copy shares its body with
    // the table until MakeUnique splits it off before a change.
    return kTypes[static_cast<std::size_t>(which) - 1];
}

TagDataType TypeFromCode(std::uint32_t code)
{
    using enum Predefined;
    // Starts after NoType and passes over types without a code, so both 0 and the code of NoType
    // end as Octet.
    for (int slot = static_cast<int>(Short); slot <= static_cast<int>(Tr08); ++slot) {
        const auto which = static_cast<Predefined>(slot);
        const TagDataType type = PredefinedType(which);
        if (type.TypeCode() != 0 && type.TypeCode() == code && which != Octet)
            return type;
    }
    // Two older codes of the 32-bit point and rectangle.
    if (code == 0x2D296C70)
        return PredefinedType(PointLong);
    if (code == 0x2D296C72)
        return PredefinedType(RectLong);
    return PredefinedType(Octet);
}

} // namespace hx::dm
