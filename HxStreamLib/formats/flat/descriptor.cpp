/*
 * Interprets a descriptor against a file while parsing it, with one token of look-ahead and no
 * syntax tree. Each description fills a fresh candidate, whose statements store values straight
 * into fields that later expressions may use. Syntax errors throw at once, but a failed signature
 * or a read beyond the file only marks the candidate as passed over. Bad arithmetic is noted and
 * judged at the end, in Matches. The first candidate that matches is returned, and parsing stops
 * there.
 */
#include "HxStreamLib/formats/flat/descriptor.h"

#include "HxStreamLib/formats/flat/descriptor_scanner.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::stream {
namespace {

using Class = FlatDescription::Class;
using Field = std::int32_t FlatDescription::*;

template <class Meaning>
struct Word {
    std::string_view spelling;
    Meaning meaning;
};

struct ValueType {
    std::size_t bytes;
    ByteOrder order;
};

struct WordLayout {
    ByteOrder order;
    std::int32_t bitOffset;
};

constexpr Word<Class> kClasses[] = {
    {"IFFCL_BILEVEL", Class::Bilevel},
    {"IFFCL_GRAY", Class::Grey},
    {"IFFCL_PALETTE", Class::Palette},
    {"IFFCL_RGB", Class::Rgb},
};

/// Those that an expression may name.
constexpr Word<Field> kFields[] = {
    {"width", &FlatDescription::width},
    {"height", &FlatDescription::height},
    {"bits", &FlatDescription::bits},
    {"start_offset", &FlatDescription::startOffset},
    {"line_offset", &FlatDescription::lineOffset},
    {"sample_offset", &FlatDescription::sampleOffset},
    {"sample_offset1", &FlatDescription::sampleOffset1},
    {"next_sample", &FlatDescription::nextSample},
    {"palette", &FlatDescription::palette},
};

constexpr Word<ValueType> kValueTypes[] = {
    {"byte", {1, ByteOrder::Little}},  {"ishort", {2, ByteOrder::Little}},
    {"ilong", {4, ByteOrder::Little}}, {"sshort", {2, ByteOrder::Big}},
    {"slong", {4, ByteOrder::Big}},
};

// The words ending in "_high" set a shift of 4, the others 0. A bit_offset statement writes the
// same field, so the later of the two statements counts.
constexpr Word<WordLayout> kWordLayouts[] = {
    {"lsb_msb", {ByteOrder::Little, 0}},      {"lsb_msb_low", {ByteOrder::Little, 0}},
    {"lsb_msb_high", {ByteOrder::Little, 4}}, {"msb_lsb", {ByteOrder::Big, 0}},
    {"msb_lsb_low", {ByteOrder::Big, 0}},     {"msb_lsb_high", {ByteOrder::Big, 4}},
};

/// From the loosest binding to the tightest.
constexpr std::string_view kOperatorLevels[] = {"^", "|", "&", "+-", "*/"};

/// Keeps a descriptor from using up the stack.
constexpr int kDeepestNesting = 200;

/// Evaluates as it parses, one description after the other.
class Parser {
public:
    Parser(const File& file, std::string_view text) : file_(file), scanner_(text) {}

    FlatDescription FindMatch()
    {
        // Descriptions that do not match are still parsed to their closing brace, which puts the
        // look-ahead at the start of the next one. An empty text goes straight to the exception.
        while (token_.kind != DescriptorToken::Kind::End) {
            ParseDescription();
            if (Matches())
                return current_.description;
        }
        Throw(E_INVALIDARG, "No description of the descriptor fits the file.");
    }

private:
    struct Candidate {
        FlatDescription description;
        bool hasLineOffset = false;
        /// The file is of another kind, so what was read from it means nothing.
        bool passedOver = false;
        /// Where arithmetic first went wrong. That is an error only if the file is of this kind.
        std::optional<int> badLine;
    };

    DescriptorToken Advance() { return std::exchange(token_, scanner_.Next()); }

    bool Accept(std::string_view spelling)
    {
        const bool found = token_.Is(spelling);
        if (found)
            Advance();
        return found;
    }

    template <class Meaning, std::size_t kCount>
    std::optional<Meaning> Accept(const Word<Meaning> (&words)[kCount])
    {
        for (const auto& [spelling, meaning] : words) {
            if (Accept(spelling))
                return meaning;
        }
        return std::nullopt;
    }

    // Serves both forms of Accept. For a table the result is an optional that is filled whenever
    // this returns, so callers dereference it without a test.
    template <class Wanted>
    auto Expect(const Wanted& wanted)
    {
        const auto found = Accept(wanted);
        if (!found)
            ThrowSyntaxError();
        return found;
    }

    [[noreturn]] void ThrowSyntaxError() const
    {
        if (token_.kind == DescriptorToken::Kind::End)
            Throw(E_INVALIDARG,
                  fmt::format("The descriptor ends in line {} within a description.", token_.line));
        Throw(E_INVALIDARG, fmt::format("Line {} of the descriptor has a syntax error at \"{}\".",
                                        token_.line, ToUtf8(FromWindows1252(token_.text))));
    }

    void ParseDescription()
    {
        // Replaces the whole candidate, so no field, mark or bad line carries over from the
        // description before.
        current_ = {.description = {.imageClass = *Expect(kClasses)}};
        Expect("{");
        // At least one statement is required; an empty pair of braces is a syntax error.
        do
            ParseStatement();
        while (!Accept("}"));
    }

    void ParseStatement()
    {
        FlatDescription& description = current_.description;
        if (Accept("datatype")) {
            Expect(":");
            const WordLayout layout = *Expect(kWordLayouts);
            description.byteOrder = layout.order;
            description.bitOffset = layout.bitOffset;
        } else if (Accept("byte")) {
            ParseSignature();
        } else {
            // The table kFields leaves bit_offset out, so it can be set here but not named in an
            // expression.
            const Field field =
                Accept("bit_offset") ? &FlatDescription::bitOffset : *Expect(kFields);
            Expect(":");
            description.*field = ParseExpression();
            // Zero is also a value that a descriptor can give, so the field alone would not show
            // whether it was set.
            current_.hasLineOffset |= field == &FlatDescription::lineOffset;
            // The second distance follows the first unless a sample_offset1 statement comes later;
            // one that comes earlier is overwritten here.
            if (field == &FlatDescription::sampleOffset)
                description.sampleOffset1 = description.sampleOffset;
        }
    }

    void ParseSignature()
    {
        Expect(":");
        Expect("@");
        const std::int32_t offset = ParseExpression();
        Expect("=");
        // Cut to a byte because character constants are signed: a character of 0xE9 arrives as -23
        // and has to equal a stored 233.
        const auto expected = static_cast<std::uint8_t>(ParseExpression());
        // A read beyond the file gives 0, which may equal the expected byte, but ReadValue has
        // then set passedOver itself.
        if (ReadValue(offset, {1, ByteOrder::Little}) != expected)
            current_.passedOver = true;
    }

    std::int32_t ParseExpression(std::size_t level = 0)
    {
        // Each level parses its operands one level tighter, and the loop joins them from the left:
        // 8-2-1 is 5, and 1|2+3*4 is 1|14 = 15. Unlike in C, "^" binds looser than "|", so 3^1|1
        // is 3^1 = 2.
        if (level == std::size(kOperatorLevels))
            return ParseOperand();
        std::int32_t value = ParseExpression(level + 1);
        while (token_.kind == DescriptorToken::Kind::Character &&
               kOperatorLevels[level].find(token_.text) != std::string_view::npos) {
            const char sign = Advance().text[0];
            value = Apply(sign, value, ParseExpression(level + 1));
        }
        return value;
    }

    std::int32_t ParseOperand()
    {
        // Counts the operands that are open at once. A number within 199 parentheses is just
        // allowed, one within 200 is not.
        const ScopedValue nested(depth_, depth_ + 1);
        Require(depth_ <= kDeepestNesting, E_INVALIDARG, "The descriptor is nested too deeply.");
        // Gives the value the field has at this point, which is its default if no statement has
        // set it yet.
        if (const std::optional<Field> field = Accept(kFields))
            return current_.description.**field;
        if (Accept("(")) {
            const std::int32_t value = ParseExpression();
            Expect(")");
            return value;
        }
        if (Accept("@")) {
            const std::int32_t offset = ParseExpression();
            Expect("=");
            return ReadValue(offset, *Expect(kValueTypes));
        }
        return ParseNumber();
    }

    /// Numbers up to 0xFFFFFFFF stand for their 32 bits, so that they can serve as masks.
    std::int32_t ParseNumber()
    {
        // A minus belongs to a number only, so one before a parenthesis is a syntax error.
        const bool negative = Accept("-");
        if (token_.kind != DescriptorToken::Kind::Number)
            ThrowSyntaxError();
        const std::int64_t value = Advance().value;
        // Turns 0xFFFFFFFF into -1, which has all 32 bits set. With a minus in front the same
        // number is out of range and counts as bad arithmetic.
        if (!negative && std::in_range<std::uint32_t>(value))
            return static_cast<std::int32_t>(value);
        return Checked(negative ? -value : value);
    }

    // The operands are 32-bit values widened to 64, so no operation here can overflow before
    // Checked looks at it. Even -2147483648 / -1 gives 2147483648, which is then noted as bad.
    std::int32_t Apply(char sign, std::int64_t left, std::int64_t right)
    {
        switch (sign) {
        case '+':
            return Checked(left + right);
        case '-':
            return Checked(left - right);
        case '*':
            return Checked(left * right);
        case '/':
            return right == 0 ? NoteBadArithmetic() : Checked(left / right);
        case '&':
            return Checked(left & right);
        case '|':
            return Checked(left | right);
        default:
            return Checked(left ^ right);
        }
    }

    std::int32_t Checked(std::int64_t value)
    {
        return std::in_range<std::int32_t>(value) ? std::int32_t(value) : NoteBadArithmetic();
    }

    std::int32_t NoteBadArithmetic()
    {
        // Keeps the first bad line. The 0 that is returned lets parsing go on to the end of the
        // description.
        current_.badLine = current_.badLine.value_or(token_.line);
        return 0;
    }

    std::int32_t ReadValue(std::int32_t offset, ValueType type)
    {
        // The zeroed bytes extend short values without a sign, so an ishort of FF FF is 65535,
        // while a four-byte value with its top bit set is negative.
        std::uint8_t bytes[4] = {};
        const MutableByteSpan stored = std::span(bytes).first(type.bytes);
        if (current_.passedOver || offset < 0 || file_.ReadSomeAt(offset, stored) < stored.size()) {
            current_.passedOver = true;
            return 0;
        }
        // Reverses only the bytes that were read: 01 02 as sshort becomes 02 01 00 00, which loads
        // as 258.
        if (type.order == ByteOrder::Big)
            std::ranges::reverse(stored);
        return Load<std::int32_t>(bytes);
    }

    /// Where the samples begin: before the start where that is the red of pixels stored blue first.
    static double FirstByte(const FlatDescription& image)
    {
        if (image.imageClass != FlatDescription::Class::Rgb)
            return image.startOffset;
        // The third channel is counted from the second. With a start of 56 and both distances -1,
        // green lies at -1 and blue at -2, so the samples begin at byte 54. Doubles keep the sums
        // from overflowing.
        const double green = image.sampleOffset;
        const double blue = green + image.sampleOffset1;
        return image.startOffset + std::min({0.0, green, blue});
    }

    /// Completes the description, and tells whether the file is of its kind and long enough.
    bool Matches()
    {
        // Tested before badLine, because values that could not be read are 0 and may have caused a
        // division by zero that says nothing about the descriptor.
        if (current_.passedOver)
            return false;
        if (current_.badLine) {
            Throw(E_INVALIDARG,
                  fmt::format("The descriptor divides by zero or overflows in line {}.",
                              *current_.badLine));
        }
        FlatDescription& image = current_.description;
        // Formed in double, since the product of three 32-bit values can exceed 64 bits. At 1 bit,
        // 10 by 10 samples give 12.5, cut to 12 bytes. Gaps between rows are not counted.
        const double sampleBytes = std::trunc(double(image.bits) * image.height * image.width / 8);
        if (sampleBytes * image.Channels() + FirstByte(image) > double(file_.Size()))
            return false;
        // Filled in only after parsing, so an expression that names an unset line_offset sees 0.
        // Rows are rounded up to 16-bit words: 17 samples of 1 bit take 2 words, or 4 bytes.
        if (!current_.hasLineOffset) {
            const std::int64_t words = (std::int64_t{image.bits} * image.width + 15) / 16;
            image.lineOffset = Narrow<std::int32_t>(2 * words, E_INVALIDARG);
        }
        return true;
    }

    const File& file_;
    // Must be declared before token_, whose initializer already takes the first token from it.
    DescriptorScanner scanner_;
    DescriptorToken token_ = scanner_.Next();
    Candidate current_;
    int depth_ = 0;
};

} // namespace

FlatDescription DescriptorParse(const File& file, std::string_view text)
{
    return Parser(file, text).FindMatch();
}

} // namespace hx::stream
