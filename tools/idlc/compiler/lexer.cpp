/*
 * Turns source text into a list of tokens in one forward pass. The scanner keeps the unread rest
 * of the text, and its reading steps take their characters through one function that also counts
 * newlines, so positions stay in step with the text. Doc comments are held back until the next
 * token is added, which carries them off, while trailing ones go to the first token of the latest
 * line. Malformed input is reported at the current line.
 */
#include "tools/idlc/compiler/lexer.h"

#include "platform/base/guid.h"

#include <algorithm>
#include <utility>

namespace hx::idl {
namespace {

constexpr std::size_t kGuidLength = 36;
constexpr std::string_view kSymbols = "[](){};:,=*+-/%|&^~";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNameCharacter(char c)
{
    return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendDocLine(std::string& doc, std::string_view line)
{
    if (line.starts_with(' '))
        line.remove_prefix(1);
    if (!doc.empty())
        doc += '\n';
    // In a blank line there is no last character to find: npos + 1 wraps to 0, and an empty line
    // is added.
    doc += line.substr(0, line.find_last_not_of(" \t\r") + 1);
}

class Lexer {
public:
    Lexer(std::string_view file, std::string_view source) : rest_(source), where_{file, 1} {}

    std::vector<Token> Run()
    {
        while (!rest_.empty())
            Step();
        Add(TokenKind::End, {});
        return std::move(tokens_);
    }

private:
    void Step()
    {
        const char first = rest_.front();
        if (first == ' ' || first == '\t' || first == '\r' || first == '\n')
            Take(1);
        else if (rest_.starts_with("//"))
            ReadLineComment();
        else if (rest_.starts_with("/*"))
            SkipBlockComment();
        else if (first == '"')
            ReadText();
        else if (IsNameCharacter(first))
            ReadWord();
        else if (rest_.starts_with("<<") || rest_.starts_with(">>"))
            Add(TokenKind::Symbol, Take(2));
        else if (kSymbols.find(first) != std::string_view::npos)
            Add(TokenKind::Symbol, Take(1));
        else
            Fail(where_, "unexpected character '{}'", first);
    }

    std::string_view Take(std::size_t count)
    {
        // The count may exceed what is left, or even be npos: substr clamps it, so a line comment
        // at the very end of the file needs no newline.
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        where_.line += static_cast<int>(std::ranges::count(taken, '\n'));
        return taken;
    }

    void Add(TokenKind kind, std::string_view text)
    {
        // In `A = 1, ///< first` the comment belongs to A and not to the comma, so the index of
        // the first token on the line is kept.
        if (tokens_.empty() || tokens_.back().where.line != where_.line)
            firstOfLine_ = tokens_.size();
        tokens_.push_back({kind, std::string(text), where_, std::exchange(doc_, {})});
    }

    void ReadLineComment()
    {
        const std::string_view comment = Take(rest_.find('\n'));
        if (comment.starts_with("///<") && !tokens_.empty())
            AppendDocLine(tokens_[firstOfLine_].doc, comment.substr(4));
        else if (comment.starts_with("///") && !comment.starts_with("////"))
            AppendDocLine(doc_, comment.substr(3));
    }

    void SkipBlockComment()
    {
        const std::size_t end = rest_.find("*/", 2);
        if (end == std::string_view::npos)
            Fail(where_, "the comment is not closed");
        Take(end + 2);
    }

    void ReadText()
    {
        std::string value;
        Take(1);
        while (!rest_.starts_with('"')) {
            if (rest_.empty() || rest_.starts_with('\n'))
                Fail(where_, "the text is not closed");
            const char c = Take(1).front();
            value += c == '\\' ? ReadEscape() : c;
        }
        Take(1);
        Add(TokenKind::Text, value);
    }

    char ReadEscape()
    {
        constexpr std::string_view kLetters = "nrt\"\\";
        constexpr std::string_view kMeanings = "\n\r\t\"\\";
        // At the end of the text the empty view finds nothing and the escape is refused, so Take
        // below has a character to take.
        const std::size_t index = kLetters.find_first_of(rest_.substr(0, 1));
        if (index == std::string_view::npos)
            Fail(where_, "unknown escape sequence");
        Take(1);
        return kMeanings[index];
    }

    void ReadWord()
    {
        // A GUID is tried first, since its hyphens would otherwise split it into several tokens.
        if (ParseGuid(rest_.substr(0, kGuidLength)))
            return Add(TokenKind::Guid, Take(kGuidLength));

        const bool isNumber = IsDigit(rest_.front());
        std::size_t length = 1;
        while (length < rest_.size() &&
               (IsNameCharacter(rest_[length]) || (isNumber && ContinuesReal(length))))
            ++length;
        Add(isNumber ? TokenKind::Number : TokenKind::Name, Take(length));
    }

    bool ContinuesReal(std::size_t index) const
    {
        // `1.5e-3` is one token, but `0x1e+2` is three, because the e of a hexadecimal number is a
        // digit and starts no exponent.
        const bool isSign = rest_[index] == '-' || rest_[index] == '+';
        const bool followsExponent = rest_[index - 1] == 'e' || rest_[index - 1] == 'E';
        return rest_[index] == '.' || (isSign && followsExponent && !rest_.starts_with("0x"));
    }

    std::string_view rest_;
    Location where_;
    std::string doc_;
    std::vector<Token> tokens_;
    std::size_t firstOfLine_ = 0;
};

} // namespace

std::vector<Token> Tokenize(std::string_view file, std::string_view source)
{
    return Lexer(file, source).Run();
}

} // namespace hx::idl
