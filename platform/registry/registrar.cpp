/*
 * Turns a registry script into a tree of ScriptKey, then walks that tree beside a RegistryKey to
 * add its keys and values or take them out. Both directions finish parsing before the first
 * change, so a syntax error leaves the registry key as it was. The parser descends with the
 * braces, and each step takes its text from the front of one shared view.
 */
#include "platform/registry/registrar.h"

#include "platform/base/error.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx {
namespace {

// What unregistering does with the key. Whole matters when registering too, where the old key is
// removed first.
enum class Removal { WhenEmpty, Never, Whole };

struct ScriptKey {
    std::u16string name;
    Removal removal = Removal::WhenEmpty;
    std::vector<RegistryValue> values;
    std::vector<ScriptKey> subkeys;
};

class ScriptParser {
public:
    ScriptParser(std::string_view script, const ScriptReplacements& replacements)
        : rest_(TrimLeft(script)), replacements_(replacements)
    {
    }

    ScriptKey Parse()
    {
        ScriptKey root;
        while (!rest_.empty()) {
            Expect("HKCR");
            Expect("{");
            ParseBody(root);
        }
        return root;
    }

private:
    // The opening brace is already taken. A bare val starts a value, so a key of that name has to
    // be quoted, which keeps it from matching the keyword.
    void ParseBody(ScriptKey& key)
    {
        while (!Accept("}")) {
            if (Accept("val")) {
                std::u16string name = TakeText();
                Expect("=");
                key.values.push_back({std::move(name), TakeData()});
            } else {
                key.subkeys.push_back(ParseKey());
            }
        }
    }

    ScriptKey ParseKey()
    {
        ScriptKey key;
        if (Accept("NoRemove"))
            key.removal = Removal::Never;
        else if (Accept("ForceRemove"))
            key.removal = Removal::Whole;
        key.name = TakeText();
        if (key.name.empty())
            Fail("a key name");
        if (Accept("="))
            key.values.push_back({{}, TakeData()});
        if (Accept("{"))
            ParseBody(key);
        return key;
    }

    std::u16string TakeData()
    {
        Expect("s");
        return TakeText();
    }

    // Replacing within each token keeps a quote or a blank in a path from being read as syntax.
    std::u16string TakeText()
    {
        const std::string token = TakeToken();
        const std::vector<std::string_view> pieces = Split(token, '%');
        // Each percent sign adds a piece, so an even count means that one is unpaired. a%MODULE%b
        // gives a, MODULE and b, and the pieces at odd indexes are names.
        if (pieces.size() % 2 == 0)
            Fail("a closing %");
        std::u16string text;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            text += i % 2 == 0 ? FromUtf8(pieces[i]) : Replacement(pieces[i]);
        return text;
    }

    std::u16string Replacement(std::string_view name) const
    {
        if (name.empty())
            return u"%";
        const auto found = replacements_.find(name);
        if (found == replacements_.end())
            Fail(fmt::format("a replacement for %{}%", name));
        return found->second;
    }

    std::string TakeToken()
    {
        if (rest_.empty())
            Fail("more text");
        if (!rest_.starts_with('\''))
            return std::string(Advance(Word().size()));

        // A doubled quote is stepped over as a pair. In 'it''s' the search stops at 3, sees the
        // pair, goes on from 5 and ends at 6.
        std::size_t end = rest_.find('\'', 1);
        while (end != rest_.npos && rest_.substr(end).starts_with("''"))
            end = rest_.find('\'', end + 2);
        if (end == rest_.npos)
            Fail("a closing quote");
        return ReplaceAll(Advance(end + 1).substr(1, end - 1), "''", "'");
    }

    std::string_view Word() const { return rest_.substr(0, rest_.find_first_of(kSpaces)); }

    std::string_view Advance(std::size_t count)
    {
        const std::string_view taken = rest_.substr(0, count);
        rest_ = TrimLeft(rest_.substr(count));
        return taken;
    }

    // At the end of the script the word is empty and matches nothing, so an unclosed brace leads
    // ParseBody on to TakeToken, which throws.
    bool Accept(std::string_view word)
    {
        const bool present = EqualsNoCase(Word(), word);
        if (present)
            Advance(word.size());
        return present;
    }

    void Expect(std::string_view word)
    {
        if (!Accept(word))
            Fail(fmt::format("\"{}\"", word));
    }

    [[noreturn]] void Fail(std::string_view expected) const
    {
        Throw(E_INVALIDARG,
              fmt::format("A registry script lacks {} at \"{:.40}\".", expected, rest_));
    }

    // Views the caller's script, which must outlive the parser; the parsed tree owns its texts.
    std::string_view rest_;
    const ScriptReplacements& replacements_;
};

void Add(const ScriptKey& script, RegistryKey& key)
{
    for (const RegistryValue& value : script.values)
        key.SetValue(value.name, value.text);
    for (const ScriptKey& subkey : script.subkeys) {
        // Create returns an existing key as it is, so without this its old values and subkeys
        // would survive.
        if (subkey.removal == Removal::Whole)
            key.Remove(subkey.name);
        Add(subkey, key.Create(subkey.name));
    }
}

void Remove(const ScriptKey& script, RegistryKey& key)
{
    for (const RegistryValue& value : script.values) {
        // The default value stays for as long as its key does.
        if (!value.name.empty())
            key.RemoveValue(value.name);
    }
    for (const ScriptKey& subkey : script.subkeys) {
        RegistryKey* existing = key.Find(subkey.name);
        if (!existing)
            continue;
        // Subkeys go first, so that a key they leave empty can go in the same pass. Values left in
        // a WhenEmpty key do not keep it.
        Remove(subkey, *existing);
        if (subkey.removal == Removal::Whole ||
            (subkey.removal == Removal::WhenEmpty && existing->Subkeys().empty()))
            key.Remove(subkey.name);
    }
}

} // namespace

void RegisterScript(RegistryKey& root, std::string_view script,
                    const ScriptReplacements& replacements)
{
    Add(ScriptParser(script, replacements).Parse(), root);
}

void UnregisterScript(RegistryKey& root, std::string_view script,
                      const ScriptReplacements& replacements)
{
    Remove(ScriptParser(script, replacements).Parse(), root);
}

} // namespace hx
