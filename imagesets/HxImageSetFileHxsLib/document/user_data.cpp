/*
 * Names the elements that hold tagged values, picks the variant type for a TIFF field type, and
 * converts the values' bytes to and from unpadded Base64. The encoder and the decoder share one
 * alphabet, and the decoder's table is built from it at compile time.
 */
#include "imagesets/HxImageSetFileHxsLib/document/user_data.h"

#include <array>
#include <fmt/format.h>

namespace hx::imagesets {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Has an entry for each value of an unsigned char, so a lookup needs no range check.
constexpr std::array<int, 256> MakeSextets()
{
    std::array<int, 256> sextets{};
    sextets.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        sextets[static_cast<unsigned char>(kAlphabet[i])] = int(i);
    return sextets;
}
constexpr std::array<int, 256> kSextets = MakeSextets();

} // namespace

std::u16string UserDataElementName(int tag)
{
    // The name is plain ASCII, so widening it character by character gives correct UTF-16.
    const std::string name = fmt::format("TIFFtag{}", tag);
    return {name.begin(), name.end()};
}

// Signed and unsigned fields of one width share a variant type, so the result does not tell them
// apart.
VARTYPE UserDataVarType(int tiffType)
{
    switch (tiffType) {
    case 1: // BYTE
    case 6: // SBYTE
        return VT_UI1;
    case 2: // ASCII
        return VT_BSTR;
    case 3: // SHORT
    case 8: // SSHORT
        return VT_I2;
    case 4:  // LONG
    case 5:  // RATIONAL
    case 9:  // SLONG
    case 10: // SRATIONAL
        return VT_I4;
    case 11: // FLOAT
        return VT_R4;
    case 12: // DOUBLE
        return VT_R8;
    default:
        return VT_EMPTY;
    }
}

// A rest of one byte adds two characters and a rest of two adds three: 4 bytes take 6 characters
// and 5 take 7.
std::int32_t EncodedUserDataLength(std::size_t bytes)
{
    const std::size_t rest = bytes % 3;
    return std::int32_t(4 * (bytes / 3) + (rest != 0 ? rest + 1 : 0));
}

std::string EncodeUserData(ByteSpan bytes)
{
    std::string text;
    text.reserve(std::size_t(EncodedUserDataLength(bytes.size())));
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(group >> shift) & 0x3F];
    }
    // One byte left gives two characters, two give three.
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // The missing low bytes stay zero. A single 0x4D gives the sextets 19 and 16, which is
        // "TQ".
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (rest == 2)
            group |= std::uint32_t(bytes[i + 1]) << 8;
        for (std::size_t k = 0; k <= rest; ++k)
            text += kAlphabet[(group >> (18 - 6 * k)) & 0x3F];
    }
    return text;
}

Bytes DecodeUserData(std::string_view text)
{
    Bytes bytes;
    bytes.reserve(text.size() * 3 / 4);
    // Only the low `held` bits are still wanted; older ones shift out of the top or are cut off by
    // the cast to a byte.
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int sextet = kSextets[static_cast<unsigned char>(c)];
        if (sextet == kNotInAlphabet)
            break;
        bits = bits << 6 | std::uint32_t(sextet);
        held += 6;
        // At most 6 bits are held before a character, so each one completes at most one byte. "TQ"
        // holds 12 bits, yields 0x4D and leaves 4 padding bits, which are dropped at the end.
        if (held >= 8) {
            held -= 8;
            bytes.push_back(std::uint8_t(bits >> held));
        }
    }
    return bytes;
}

} // namespace hx::imagesets
