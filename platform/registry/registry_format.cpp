#include "platform/registry/registry_format.h"

#include "platform/base/error.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx {
namespace {

constexpr std::string_view kFirstLine = "hx registry 1";
constexpr std::string_view kLastLine = "end";
constexpr std::string_view kEscaped = "\\\"\n\r";
constexpr std::string_view kEscapes = "\\\"nr";

std::string Quoted(std::u16string_view text)
{
    std::string quoted = "\"";
    for (const char c : ToUtf8(text)) {
        if (const std::size_t escape = kEscaped.find(c); escape != kEscaped.npos)
            quoted += {'\\', kEscapes[escape]};
        else
            quoted += c;
    }
    return quoted + '"';
}

void AppendKey(std::string& text, const RegistryKey& key, const std::string& path)
{
    if (!key.Values().empty() || key.Subkeys().empty())
        text += fmt::format("[{}]\n", path);
    for (const RegistryValue& value : key.Values())
        text += fmt::format("{}={}\n", Quoted(value.name), Quoted(value.text));
    for (const RegistryKey& subkey : key.Subkeys())
        AppendKey(text, subkey, (path.empty() ? "" : path + '\\') + ToUtf8(subkey.Name()));
}

char TakeCharacter(std::string_view& line)
{
    Require(!line.empty(), REGDB_E_READREGDB);
    const char c = line.front();
    line.remove_prefix(1);
    return c;
}

std::u16string TakeQuoted(std::string_view& line)
{
    Require(TakeCharacter(line) == '"', REGDB_E_READREGDB);
    std::string text;
    for (char c; (c = TakeCharacter(line)) != '"'; text += c) {
        if (c != '\\')
            continue;
        const std::size_t escape = kEscapes.find(TakeCharacter(line));
        Require(escape != kEscapes.npos, REGDB_E_READREGDB);
        c = kEscaped[escape];
    }
    return FromUtf8(text);
}

/// Returns the key that the next line belongs to.
RegistryKey& ParseLine(std::string_view line, RegistryKey& root, RegistryKey& current)
{
    if (line.starts_with('[') && line.ends_with(']'))
        return root.Create(FromUtf8(line.substr(1, line.size() - 2)));
    const std::u16string name = TakeQuoted(line);
    Require(TakeCharacter(line) == '=', REGDB_E_READREGDB);
    const std::u16string text = TakeQuoted(line);
    Require(line.empty(), REGDB_E_READREGDB);
    return current.SetValue(name, text);
}

} // namespace

std::string FormatRegistry(const RegistryKey& root)
{
    std::string body;
    AppendKey(body, root, {});
    return fmt::format("{}\n{}{}\n", kFirstLine, body, kLastLine);
}

RegistryKey ParseRegistry(std::string_view text)
{
    const std::vector<std::string_view> lines = Tokenize(text, "\n");
    Require(!lines.empty() && lines.front() == kFirstLine && lines.back() == kLastLine,
            REGDB_E_READREGDB, "Its first or last line is missing.");

    RegistryKey root;
    RegistryKey* current = &root;
    for (const std::string_view line : std::span(lines).subspan(1, lines.size() - 2)) {
        try {
            current = &ParseLine(line, root, *current);
        } catch (const Error&) {
            Throw(REGDB_E_READREGDB, fmt::format("This line is damaged: {:.80}", line));
        }
    }
    return root;
}

} // namespace hx
