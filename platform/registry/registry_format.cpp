#include "platform/registry/registry_format.h"

#include "platform/base/error.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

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

/// The lines of a text that are not empty, taken from either end.
class NonEmptyLines {
public:
    explicit NonEmptyLines(std::string_view text) : text_(text) {}

    std::optional<std::string_view> TakeFirst()
    {
        text_.remove_prefix(std::min(text_.find_first_not_of('\n'), text_.size()));
        if (text_.empty())
            return std::nullopt;
        const std::string_view line = text_.substr(0, text_.find('\n'));
        text_.remove_prefix(line.size());
        return line;
    }

    std::optional<std::string_view> TakeLast()
    {
        text_ = text_.substr(0, text_.find_last_not_of('\n') + 1);
        if (text_.empty())
            return std::nullopt;
        const std::string_view line = text_.substr(text_.find_last_of('\n') + 1);
        text_.remove_suffix(line.size());
        return line;
    }

private:
    std::string_view text_;
};

/// The text between the quotes that open `line`, with its escapes undone; `line` is left after the
/// closing quote. The registry is read at the start of every process, so a text without escapes,
/// as nearly all are, is converted straight from the line.
std::u16string TakeQuoted(std::string_view& line)
{
    Require(line.starts_with('"'), REGDB_E_READREGDB);
    line.remove_prefix(1);
    std::string unescaped;
    for (;;) {
        // Searched for one character at a time, which the library does many bytes at a time.
        const std::size_t quote = line.find('"');
        const std::size_t special = std::min(line.substr(0, quote).find('\\'), quote);
        Require(special != line.npos, REGDB_E_READREGDB);
        const std::string_view plain = line.substr(0, special);
        const bool closes = line[special] == '"';
        line.remove_prefix(plain.size() + 1);
        if (closes && unescaped.empty())
            return FromUtf8(plain);
        unescaped += plain;
        if (closes)
            return FromUtf8(unescaped);
        const std::size_t escape = line.empty() ? kEscapes.npos : kEscapes.find(line.front());
        Require(escape != kEscapes.npos, REGDB_E_READREGDB);
        unescaped += kEscaped[escape];
        line.remove_prefix(1);
    }
}

/// The keys from the root down to the one that the last key line named, each beside the name that
/// the line gave it. A file lists its keys in order, so that each line shares most of its path with
/// the one before: those keys are taken again as they are, and only the rest are looked up.
class KeyChain {
public:
    explicit KeyChain(RegistryKey& root) : keys_{&root} {}

    /// The key at `path`, created with its parents if need be, as RegistryKey::Create does.
    RegistryKey& Open(std::string_view path)
    {
        std::size_t depth = 0;
        for (std::string_view name; !(name = TakeName(path)).empty(); ++depth) {
            Require(depth < RegistryKey::kMaxDepth, E_INVALIDARG, "Invalid registry key name.");
            if (depth < names_.size() && names_[depth] == name)
                continue;
            // A key's siblings move as it is added, and so do the keys below them.
            names_.resize(depth);
            keys_.resize(depth + 1);
            RegistryKey& key = keys_.back()->Child(FromUtf8(name));
            names_.push_back(name);
            keys_.push_back(&key);
        }
        names_.resize(depth);
        keys_.resize(depth + 1);
        return *keys_.back();
    }

private:
    /// The first name of the path, which it leaves without it: empty at the end. The empty names
    /// that doubled or outer backslashes leave are passed over.
    static std::string_view TakeName(std::string_view& path)
    {
        path.remove_prefix(std::min(path.find_first_not_of('\\'), path.size()));
        const std::string_view name = path.substr(0, path.find('\\'));
        path.remove_prefix(name.size());
        return name;
    }

    std::vector<std::string_view> names_;
    std::vector<RegistryKey*> keys_;
};

/// Returns the key that the next line belongs to.
RegistryKey& ParseLine(std::string_view line, KeyChain& keys, RegistryKey& current)
{
    if (line.starts_with('[') && line.ends_with(']'))
        return keys.Open(line.substr(1, line.size() - 2));
    std::u16string name = TakeQuoted(line);
    Require(line.starts_with('='), REGDB_E_READREGDB);
    line.remove_prefix(1);
    std::u16string text = TakeQuoted(line);
    Require(line.empty(), REGDB_E_READREGDB);
    return current.SetValue({std::move(name), std::move(text)});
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
    NonEmptyLines lines(text);
    const std::optional<std::string_view> first = lines.TakeFirst();
    const std::optional<std::string_view> last = lines.TakeLast();
    Require(first == kFirstLine && last == kLastLine, REGDB_E_READREGDB,
            "Its first or last line is missing.");

    RegistryKey root;
    KeyChain keys(root);
    RegistryKey* current = &root;
    while (const std::optional<std::string_view> line = lines.TakeFirst()) {
        try {
            current = &ParseLine(*line, keys, *current);
        } catch (const Error&) {
            Throw(REGDB_E_READREGDB, fmt::format("This line is damaged: {:.80}", *line));
        }
    }
    return root;
}

} // namespace hx
