#include "common/virtual_registry/reg_file.h"

#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace HXU {
namespace {

constexpr std::uint8_t kFirstByteOfMark = 0xFF;
/// The registry's own limit. It also bounds the recursion of copying and destroying a tree.
constexpr std::size_t kDeepestKey = 512;
/// Two digits and a comma.
constexpr std::size_t kCharactersPerByte = 3;

std::optional<Hive> HiveNamed(std::string_view name)
{
    constexpr std::pair<std::string_view, Hive> kHives[] = {
        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
        {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
        {"HKEY_CURRENT_USER", Hive::CurrentUser},
    };
    for (const auto& [known, hive] : kHives) {
        if (hx::EqualsNoCase(name, known))
            return hive;
    }
    return std::nullopt;
}

std::string EveryNth(std::string_view characters, std::size_t step)
{
    std::string kept;
    for (std::size_t i = 0; i < characters.size(); i += step)
        kept += characters[i];
    return kept;
}

std::string Unescape(std::string_view text)
{
    return hx::ReplaceAll(text, "\\\"", "\"");
}

/// Drops the first and the last character, whatever they are.
std::u16string Unquote(std::string_view text)
{
    return hx::FromWindows1252(
        hx::UpToNul(text.substr(1, std::max<std::size_t>(text.size(), 2) - 2)));
}

/// Takes the leading hexadecimal digits off the text, and the one character that ends them.
std::uint32_t ReadHexNumber(std::string_view& text)
{
    std::uint32_t number = 0;
    while (!text.empty()) {
        const char digit = hx::ToLower(text.front());
        text.remove_prefix(1);
        if (!hx::IsHexDigit(digit))
            break;
        number = number << 4 | (hx::IsDigit(digit) ? digit - '0' : digit - 'a' + 10);
    }
    return number;
}

std::string ReadHexBytes(std::string_view text, std::size_t most = std::string::npos)
{
    std::string bytes;
    while (!text.empty() && bytes.size() < most)
        bytes += static_cast<char>(ReadHexNumber(text));
    return bytes;
}

std::vector<std::u16string> SplitTextList(std::string_view bytes)
{
    std::vector<std::u16string> texts;
    for (const std::string_view text : hx::Split(bytes, '\0')) {
        if (text.empty())
            break;
        texts.push_back(hx::FromWindows1252(text));
    }
    return texts;
}

std::uint64_t BigEndianNumber(std::string_view bytes)
{
    std::uint64_t number = 0;
    for (const char byte : bytes)
        number = number << 8 | static_cast<std::uint8_t>(byte);
    return number;
}

RegistryType GetValueType(std::string_view data)
{
    if (data.starts_with('"'))
        return RegistryType::Text;
    const std::size_t colon = data.find(':');
    if (colon == data.npos)
        return RegistryType::None;
    const std::string_view type = data.substr(0, colon);
    if (hx::StartsWithNoCase(type, "dword"))
        return RegistryType::Dword;
    if (!hx::StartsWithNoCase(type, "hex"))
        return RegistryType::None;

    const std::string_view kind = type.substr(std::string_view("hex").size());
    if (!kind.starts_with('('))
        return RegistryType::Binary;
    if (kind.starts_with("(2)"))
        return RegistryType::ExpandableText;
    if (kind.starts_with("(7)"))
        return RegistryType::TextList;
    return kind.starts_with("(b)") ? RegistryType::Qword : RegistryType::None;
}

HxVirtualRegistryValue::Data ConvertData(RegistryType type, std::string_view data,
                                         std::size_t characterSize)
{
    std::string_view numbers = data.substr(data.find(':') + 1);
    switch (type) {
    case RegistryType::Text:
        return Unquote(data);
    case RegistryType::Dword:
        return ReadHexNumber(numbers);
    case RegistryType::Qword:
        return BigEndianNumber(ReadHexBytes(numbers, sizeof(std::uint64_t)));
    case RegistryType::Binary: {
        const std::string bytes = ReadHexBytes(numbers, (numbers.size() + 1) / kCharactersPerByte);
        return hx::Bytes(bytes.begin(), bytes.end());
    }
    case RegistryType::ExpandableText:
        return hx::FromWindows1252(hx::UpToNul(EveryNth(ReadHexBytes(numbers), characterSize)));
    case RegistryType::TextList:
        return SplitTextList(EveryNth(ReadHexBytes(numbers), characterSize));
    case RegistryType::None:
        break;
    }
    return {};
}

/// The position of the quote that ends the name of a value line, or npos.
std::size_t EndOfName(std::string_view line)
{
    std::size_t end = line.find("\"=", 1);
    while (end != line.npos && line[end - 1] == '\\')
        end = line.find("\"=", end + 1);
    return end;
}

/// Takes a continuation mark off the end of the line, and tells whether there was one.
bool TakeContinuationMark(std::string_view& line)
{
    const bool continues = line.ends_with('\\');
    line.remove_suffix(continues ? 1 : 0);
    return continues;
}

class RegFileParser {
public:
    RegFileParser(RegistryOverlay& overlay, std::size_t characterSize)
        : overlay_(overlay), characterSize_(characterSize)
    {
    }

    /// False ends the file.
    bool ParseLine(std::string_view line)
    {
        if (line.starts_with('['))
            return EnterSection(line.substr(1));
        if (!key_)
            return true;
        if (line.starts_with('"'))
            BeginValue(hx::TrimRight(line));
        else if (line.starts_with('@'))
            SetDefault(hx::TrimRight(line));
        else if (pending_)
            ContinueValue(hx::Trim(line));
        return true;
    }

private:
    struct PendingValue {
        std::string name;
        std::string data;
    };

    bool EnterSection(std::string_view header)
    {
        const std::size_t separator = header.find('\\');
        const std::optional<Hive> hive = HiveNamed(header.substr(0, separator));
        if (separator == header.npos || !hive)
            return false;
        std::string_view path = header.substr(separator + 1);
        path.remove_suffix(path.empty() ? 0 : 1);
        const std::vector<std::string_view> steps = hx::Tokenize(path, "\\");
        if (steps.size() > kDeepestKey)
            return false;

        pending_.reset();
        key_ = &overlay_.FindOrAddRoot(*hive);
        for (const std::string_view step : steps)
            key_ = &key_->FindOrAddSubkey(hx::FromWindows1252(step));
        return true;
    }

    void SetDefault(std::string_view line)
    {
        if (const std::size_t quote = line.find('"'); quote != line.npos)
            key_->defaultText = Unquote(line.substr(quote));
    }

    void BeginValue(std::string_view line)
    {
        pending_.reset();
        const bool continues = TakeContinuationMark(line);
        const std::size_t end = EndOfName(line);
        if (end == line.npos)
            return;
        pending_ = {Unescape(line.substr(1, end - 1)), Unescape(line.substr(end + 2))};
        if (!continues)
            StoreValue();
    }

    void ContinueValue(std::string_view line)
    {
        const bool continues = TakeContinuationMark(line);
        pending_->data += line;
        if (!continues)
            StoreValue();
    }

    void StoreValue()
    {
        const RegistryType type = GetValueType(pending_->data);
        key_->SetValue({hx::FromWindows1252(pending_->name), type,
                        ConvertData(type, pending_->data, characterSize_)});
        pending_.reset();
    }

    RegistryOverlay& overlay_;
    const std::size_t characterSize_;
    HxVirtualRegistryKey* key_ = nullptr;
    std::optional<PendingValue> pending_;
};

} // namespace

void ParseRegFile(hx::ByteSpan file, RegistryOverlay& overlay)
{
    if (file.size() < 2)
        return;
    const std::size_t characterSize = file.front() == kFirstByteOfMark ? 2 : 1;
    const std::string text = EveryNth(hx::AsText(file.subspan(characterSize)), characterSize);
    const std::vector<std::string_view> lines = hx::Tokenize(text, "\r\n");

    RegFileParser parser(overlay, characterSize);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!parser.ParseLine(lines[i]))
            break;
    }
}

} // namespace HXU
