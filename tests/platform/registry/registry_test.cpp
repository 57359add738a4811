/*
 * Checks the registry kept in a text file and the scripts that fill and clear it. Update reads the
 * file, lets a callback change the tree and writes it back, while Root hands out a snapshot.
 * FormatRegistry and ParseRegistry turn a tree into text and back, and several tests compare trees
 * that way. RegisterScript and UnregisterScript work on a bare RegistryKey, so their tests need no
 * file.
 */
#include "platform/files/replacement.h"
#include "platform/registry/registrar.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_format.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <thread>

namespace hx {
namespace {

using namespace std::literals;

// Within a string, two quotes stand for one and %% for a percent sign, so the first value reads
// "Thing's 100%". %MODULE% is filled in from the replacements.
constexpr std::string_view kScript = R"(HKCR {
    Lib.Thing.1 = s 'Thing''s 100%%' { CLSID = s '{12}' NoRemove FORMATS }
    Lib.Thing { CurVer = s 'Lib.Thing.1' }
    NoRemove CLSID {
        ForceRemove {12} { InprocServer32 = s '%MODULE%' { val 'Threading Model' = s 'Both' } }
    }
})";
// The quote and the brace belong to the value; neither may end the string or the block it is put
// into.
const ScriptReplacements kModule = {{"MODULE", u"it's } here.so"}};

TEST(Registry, KeysAreSortedAndValuesKeepTheirOrderThroughTheFile)
{
    const test::ScratchFolder folder;
    // Holds what the text format has to escape or encode: quotes, a backslash, a line break and
    // letters beyond ASCII. It serves as both name and value.
    const std::u16string awkward = u"\u00FF\u00D8 \"a\\b\"\r\n";
    Registry(folder / "r.txt").Update([&](RegistryKey& root) {
        // "z" and "Z" are one value. Setting it again changes the content to 2 but keeps the first
        // spelling and the first place.
        root.Create(u"Top\\b").SetValue(u"z", u"1").SetValue(awkward, awkward).SetValue(u"Z", u"2");
        root.Create(u"TOP\\C]");
        root.Create(u"top\\A");
    });

    const auto root = Registry(folder / "r.txt").Root();
    const auto keys = root->Find(u"tOp")->Subkeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].Name() + keys[1].Name() + keys[2].Name(), u"AbC]");
    // Sorted without regard to case, each key in its own spelling; byte order would put "C]"
    // before "b".
    const RegistryValue expected[] = {{u"z", u"2"}, {awkward, awkward}};
    EXPECT_TRUE(std::ranges::equal(keys[1].Values(), expected));
}

TEST(Registry, WritersThatShareOnlyTheFileLoseNothing)
{
    const test::ScratchFolder folder;
    const auto count = [&] {
        // Each thread has its own Registry object, so nothing but the file can keep the writers
        // apart.
        Registry registry(folder / "r.txt");
        for (int i = 0; i < 25; ++i) {
            registry.Update([](RegistryKey& root) {
                // The old number is read inside the callback, within the same update that stores
                // the new one. Read outside, two writers could both turn 5 into 6. Three threads
                // of 25 steps must reach 75.
                root.SetValue(u"n", FormatInteger(LeadingInt(root.Value(u"n").value_or(u"")) + 1));
            });
        }
    };
    {
        // Each jthread joins when the array goes out of scope, so the count is read after the last
        // update.
        const std::jthread writers[] = {std::jthread(count), std::jthread(count),
                                        std::jthread(count)};
    }
    EXPECT_EQ(Registry(folder / "r.txt").Root()->Value(u"n"), u"75");
}

TEST(Registry, EachUpdateGivesANewRevisionAndLeavesEarlierSnapshotsAlone)
{
    // Whoever keeps what it read from the registry looks at the revision alone to know whether it
    // must read again.
    const test::ScratchFolder folder;
    Registry registry(folder / "r.txt");
    // Taken before the first update and kept; it must still lack "n" after two later ones.
    const auto before = registry.Root();
    const std::uint64_t first = registry.Revision();
    registry.Update([](RegistryKey& root) { root.SetValue(u"n", u"1"); });
    const std::uint64_t second = registry.Revision();
    registry.Update([](RegistryKey& root) { root.SetValue(u"n", u"2"); });

    EXPECT_LT(first, second);
    EXPECT_LT(second, registry.Revision());
    EXPECT_EQ(registry.Root()->Value(u"n"), u"2");
    EXPECT_FALSE(before->Value(u"n"));
}

TEST(Registry, ADamagedFileIsAnErrorAndIsNotOverwritten)
{
    RegistryKey root;
    RegisterScript(root, kScript, kModule);
    const std::string text = FormatRegistry(root);
    // Stops two bytes short of the full text, so the prefix that lacks only the last byte is not
    // tested.
    for (std::size_t size = 0; size + 1 < text.size(); ++size)
        EXPECT_ERROR(REGDB_E_READREGDB, ParseRegistry(text.substr(0, size)));

    const test::ScratchFolder folder;
    WriteWholeFile(folder / "r.txt", AsBytes("hx registry 1\n[a]\n\"x\"=\"y\nend\n"sv));
    Registry registry(folder / "r.txt");
    // The unclosed string makes reading fail before the callback's key can be stored. Root fails
    // in the same way afterwards, which shows that the damaged file was not replaced by a fresh
    // one.
    EXPECT_ERROR(REGDB_E_READREGDB, registry.Update([](RegistryKey& key) { key.Create(u"b"); }));
    EXPECT_ERROR(REGDB_E_READREGDB, registry.Root());
}

/// Each key line is read on from the key line before, and must find the same keys wherever it
/// leaves that one's path.
TEST(Registry, KeyLinesInAnyOrderFindTheirKeys)
{
    // Pairs a path as written with the key it must reach. Case, doubled and trailing backslashes
    // make no difference, and the empty path is the root. Repeated keys take the latest value:
    // a\b\c gets 0, then 2, then 9.
    const std::pair<std::string_view, std::u16string_view> paths[] = {
        {"a\\b\\c", u"a\\b\\c"},       {"a\\b", u"a\\b"},     {"a\\B\\c", u"a\\b\\c"},
        {"a\\b\\d", u"a\\b\\d"},       {"a\\\\b\\", u"a\\b"}, {"A", u"a"},
        {"a\\b\\c\\e", u"a\\b\\c\\e"}, {"0\\b", u"0\\b"},     {"", u""},
        {"a\\b\\c", u"a\\b\\c"}};
    std::string text = "hx registry 1\n";
    RegistryKey expected;
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        const std::u16string value = FormatInteger(std::int64_t(i));
        text += fmt::format("[{}]\n\"v\"=\"{}\"\n", paths[i].first, ToUtf8(value));
        expected.Create(paths[i].second).SetValue(u"v", value);
    }
    EXPECT_EQ(ParseRegistry(text + "end\n"), expected);

    // Each round adds one level, so this path is exactly as deep as allowed and one more "\k" must
    // be refused.
    std::string deepest;
    for (std::size_t depth = 0; depth < RegistryKey::kMaxDepth; ++depth)
        deepest += "\\k";
    const auto registry = [](std::string_view path) {
        return ParseRegistry(fmt::format("hx registry 1\n[{}]\nend\n", path));
    };
    EXPECT_NE(registry(deepest).Find(FromUtf8(deepest)), nullptr);
    EXPECT_ERROR(REGDB_E_READREGDB, registry(deepest + "\\k"));
}

TEST(Registry, FilesBesideItMoveWithIt)
{
    const Registry registry("/opt/lib/r.txt");
    // A path below the registry's folder is recorded relative to it, others in full. ResolvePath
    // goes the other way, so a recorded "a.so" follows the registry to its new folder.
    EXPECT_EQ(registry.RecordedPath("/opt/lib/Help/a.so"), u"Help/a.so");
    EXPECT_EQ(registry.RecordedPath("/opt/other/a.so"), u"/opt/other/a.so");
    EXPECT_EQ(Registry("/moved/r.txt").ResolvePath(u"a.so"), "/moved/a.so");
    EXPECT_EQ(Registry("/moved/r.txt").ResolvePath(u"/opt/a.so"), "/opt/a.so");
}

TEST(Registrar, ForcedKeysAreReplacedAndKeptKeysSurvive)
{
    RegistryKey root;
    // ForceRemove must clear this key away before the new {12} is written.
    root.Create(u"CLSID\\{12}\\Stale");
    RegisterScript(root, kScript, kModule);
    EXPECT_EQ(root.ValueAt(u"Lib.Thing.1"), u"Thing's 100%");
    EXPECT_EQ(root.ValueAt(u"CLSID\\{12}\\InprocServer32"), u"it's } here.so");
    EXPECT_EQ(root.ValueAt(u"CLSID\\{12}\\InprocServer32", u"Threading Model"), u"Both");
    EXPECT_FALSE(root.Find(u"CLSID\\{12}\\Stale"));

    // FORMATS is marked NoRemove, so it survives with TIF, and its parent Lib.Thing.1 stays with
    // its value to hold it. Foreign goes along with {12}, which has no such mark, and CLSID stays
    // empty.
    root.Create(u"Lib.Thing.1\\FORMATS\\TIF");
    root.Create(u"CLSID\\{12}\\Foreign");
    UnregisterScript(root, kScript, kModule);
    RegistryKey expected;
    expected.Create(u"CLSID");
    expected.Create(u"Lib.Thing.1").SetValue({}, u"Thing's 100%").Create(u"FORMATS\\TIF");
    EXPECT_EQ(FormatRegistry(root), FormatRegistry(expected));
}

TEST(Registrar, AFaultyScriptChangesNothing)
{
    // Among the faults are an unclosed block, a root other than HKCR, an open string, a
    // placeholder without replacement and a lone percent sign. Several come after a key has been
    // named, so a script applied while it is being read would leave that key behind.
    for (const char* script : {"HKCR { a", "HKLM { a }", "HKCR { a b = s 'x }", "HKCR { a %NONE% }",
                               "HKCR { a 5% }", "HKCR { a val b }"}) {
        RegistryKey root;
        EXPECT_ERROR(E_INVALIDARG, RegisterScript(root, script)) << script;
        EXPECT_TRUE(root.Subkeys().empty());
    }
}

TEST(Registry, SurvivesDamagedFiles)
{
    RegistryKey root;
    RegisterScript(root, kScript, kModule);
    test::ExpectSurvivesDamage({test::BytesOf(FormatRegistry(root))}, [](const Bytes& text) {
        // Whatever the parser accepts must also be fit to be formatted again.
        FormatRegistry(ParseRegistry(AsText(text)));
    });
}

} // namespace
} // namespace hx
