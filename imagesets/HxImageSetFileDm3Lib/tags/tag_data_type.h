#pragma once

// The type of a tag's data: a list of type words, shared by handles and copied on write.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hx::dm {

/// The words of a type: a primitive code, a struct (15, name, count, then name and type for each
/// field) or an array (20, the element's type, the count).
enum TypeWord : std::uint64_t {
    kWordShort = 2,
    kWordLong = 3,
    kWordUShort = 4,
    kWordULong = 5,
    kWordFloat = 6,
    kWordDouble = 7,
    kWordBool = 8,
    kWordChar = 9,
    kWordOctet = 10,
    kWordLongLong = 11,
    kWordULongLong = 12,
    kWordStruct = 15,
    kWordArray = 20,
};

/// A four-character code as stored: the first character in the most significant byte.
constexpr std::uint32_t FourCharCode(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

/// The code of a type read from a stream with its words.
inline constexpr std::uint32_t kWordListCode = FourCharCode("%%%%");

/// Types nest at most this deep: an array of arrays of ... counts one level each.
inline constexpr int kMaxTypeDepth = 64;

/// Bytes of one value of a primitive code; 0 for a code without a size.
std::uint64_t PrimitiveSize(std::uint64_t code);

class TagDataType {
public:
    /// No type.
    TagDataType() = default;
    TagDataType(std::uint32_t code, std::initializer_list<std::uint64_t> words);

    bool IsNull() const { return body_ == nullptr; }
    std::uint32_t TypeCode() const { return body_ ? body_->code : 0; }
    std::span<const std::uint64_t> Words() const;

    void AppendWord(std::uint64_t word);
    /// Widened with its sign.
    void AppendWord(std::int32_t word);
    void AppendType(const TagDataType& other);
    /// The code 0 makes this no type.
    void SetTypeCode(std::uint32_t code);
    /// Words appended from a stream, in one step.
    void AssignWords(std::vector<std::uint64_t> words);

    static TagDataType MakeArray(const TagDataType& element, std::uint64_t count);
    void MakeArray(std::uint64_t count);

    bool IsArray() const;
    /// The last word of an array.
    std::uint64_t ArrayLength() const;
    /// The words between the first and the last of an array.
    TagDataType ElementType() const;

    /// Bytes of one value of the type; 0 for no type. A code without a size raises "size has no
    /// type.", and a size beyond 64 bits raises 28803.
    std::uint64_t ByteSize() const;
    bool Equals(const TagDataType& other) const;
    /// The same non-zero code, or else equal words.
    bool SameType(const TagDataType& other) const;
    /// Bytes of the type's encoding in a stream of the version.
    std::uint64_t StreamSize(std::uint32_t version) const;
    /// Reverses the bytes of every value of 2, 4 or 8 bytes in place; it is its own inverse. It
    /// goes no further than `length` bytes.
    void SwapValues(std::uint8_t* data, std::uint64_t length) const;

private:
    struct Body {
        std::uint32_t code = 0;
        std::vector<std::uint64_t> words;
    };

    void MakeUnique();

    std::shared_ptr<Body> body_;
};

/// The types that the library names, in the order of their slots.
enum class Predefined {
    NoType = 1,
    Short,
    Long,
    UShort,
    ULong,
    ULongLong,
    LongLong,
    Float,
    Double,
    Bool,
    Text,
    Octet,
    PointShort,
    PointLong,
    PointLongLong,
    PointFloat,
    RectShort,
    RectLong,
    RectLongLong,
    RectFloat,
    ComplexFloat,
    ComplexDouble,
    Tr16,
    Tr08,
};

/// A copy of a predefined type.
TagDataType PredefinedType(Predefined which);

/// The predefined type of a four-character code; the octet type for a code it does not list.
TagDataType TypeFromCode(std::uint32_t code);

} // namespace hx::dm
