#include "common/virtual_registry/virtual_registry.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using testing::ElementsAre;
using Data = HxVirtualRegistryValue::Data;
using Texts = std::vector<std::u16string>;

class VirtualRegistryTest : public testing::Test {
protected:
    void WriteFile(const char* name, const std::string& body, bool wide = false) const
    {
        const auto encoding =
            wide ? hx::TextEncoding::Utf16LeWithMark : hx::TextEncoding::Windows1252;
        hx::WriteWholeFile(folder / name,
                           hx::EncodeTextFile(hx::FromUtf8("REGEDIT4\r\n\r\n" + body), encoding));
    }

    void Load(const std::string& body, bool wide = false)
    {
        WriteFile("one.vreg", body, wide);
        registry.LoadFiles(folder / "one.vreg");
    }

    VirtualKey Open(std::u16string_view path) const
    {
        return registry.OpenKey(Hive::ClassesRoot, path);
    }

    static Texts ValueNames(const VirtualKey& key)
    {
        Texts names;
        for (const HxVirtualRegistryValue& value : key.EnumValues())
            names.push_back(value.name);
        return names;
    }

    const hx::test::ScratchFolder folder;
    hx::Registry real{folder / "registry.txt"};
    HxVirtualRegistry registry{real};
};

TEST_F(VirtualRegistryTest, DataOfEveryType)
{
    using enum RegistryType;
    const struct {
        std::string text;
        RegistryType type;
        Data data;
        std::size_t size;
        bool wide = false;
    } cases[] = {
        {R"("X:\\dir")", Text, u"X:\\\\dir", 8},
        {R"("say \"=\""  )", Text, u"say \"=\"", 8},
        {"\"", Text, u"", 1},
        {"\"µm\"", Text, u"µm", 3},
        {"\"\u0141b\"", Text, u"Ab", 3, true},
        {"dword:0000000A", Dword, 10U, 4},
        {"DWORD:a", Dword, 10U, 4},
        {"hex:01,02,ff", Binary, hx::Bytes{1, 2, 255}, 3},
        {"hex:01,\\\r\n  02,\\ \r\n\t03", Binary, hx::Bytes{1, 2, 3}, 3},
        {"hex(2):41,00,42,00", ExpandableText, u"A", 2},
        {"hex(2):41,00,42,00", ExpandableText, u"AB", 3, true},
        {"hex(7):41,42,00,43,00,00,44", TextList, Texts{u"AB", u"C"}, 6},
        {"hex(7):41,00,00,00,43,00", TextList, Texts{u"A", u"C"}, 5, true},
        {"hex(b):00,00,00,00,00,00,01,00", Qword, std::uint64_t(256), 8},
        {"hex(B):01", None, {}, 0},
        {"hex(4):01,00,00,00", None, {}, 0},
        {"123", None, {}, 0},
        {"", None, {}, 0},
    };
    for (const auto& [text, type, data, size, wide] : cases) {
        SCOPED_TRACE(text);
        Load("[HKEY_CLASSES_ROOT\\Key]\r\n\"v\"=" + text + "\r\n", wide);
        const auto value = Open(u"key").QueryValue(u"V");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, type);
        EXPECT_TRUE(value->data == data);
        EXPECT_EQ(value->Size(), size);
    }
}

TEST_F(VirtualRegistryTest, StrayLinesAreIgnoredAndAnUnknownHiveEndsTheFile)
{
    Load(R"("early"="1"
[hkey_local_machine\Software\Hx]
@="default"
; a comment
"dropped"=hex:01,\
"a\"=b"="1"
"no name
 "indented"="1"
"last"="2"
[HKEY_CURRENT_USER\Blank] 
[HKEY_USERS\Other]
[HKEY_CURRENT_USER\Late]
)");
    const VirtualKey key = registry.OpenKey(Hive::LocalMachine, u"software\\hx");
    EXPECT_EQ(key.QueryText(), u"default");
    EXPECT_THAT(ValueNames(key), ElementsAre(u"a\"=b", u"last"));
    EXPECT_THAT(registry.OpenKey(Hive::CurrentUser).EnumKeys(), ElementsAre(u"Blank]"));
}

TEST_F(VirtualRegistryTest, FilesAreFoundByPatternOrFolderAndMerge)
{
    WriteFile("Hx0.vreg", "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\Never]");
    registry.LoadFiles(folder / "Hx*.vreg");
    EXPECT_FALSE(registry.IsLoaded());

    WriteFile("Hx1.vreg", "[HKEY_CLASSES_ROOT\\Key]\n\"a\"=\"1\"\n\"b\"=\"1\"");
    WriteFile("hx2.VREG", "[HKEY_CLASSES_ROOT\\KEY]\n\"c\"=\"2\"\n\"A\"=\"2\"");
    WriteFile("Hx3.reg", "[HKEY_CLASSES_ROOT\\Key]\n\"d\"=\"3\"");
    registry.LoadFiles(folder / "Hx*.vreg");
    EXPECT_TRUE(registry.IsLoaded());
    EXPECT_THAT(Open(u"").EnumKeys(), ElementsAre(u"Key"));
    const VirtualKey before = Open(u"Key");
    EXPECT_EQ(before.QueryText(u"a"), u"2");

    registry.LoadFiles(folder.Path());
    EXPECT_THAT(ValueNames(Open(u"Key")), ElementsAre(u"a", u"b", u"c", u"d"));
    EXPECT_THAT(ValueNames(before), ElementsAre(u"a", u"b", u"c"));
}

TEST_F(VirtualRegistryTest, TheOverlayComesBeforeTheRealRegistry)
{
    real.Update([](hx::RegistryKey& root) {
        root.Create(u"Key")
            .SetValue(u"", u"hidden")
            .SetValue(u"real", u"r")
            .SetValue(u"both", u"r");
        root.Create(u"Key\\Alpha\\Deep").SetValue(u"", u"deep");
        root.Create(u"Key\\Beta");
        root.Create(u"Key\\gamma");
    });
    Load(R"([HKEY_CLASSES_ROOT\Key]
"Both"="overlay text"
"number"=dword:1
[HKEY_CLASSES_ROOT\Key\Gamma]
[HKEY_CLASSES_ROOT\Key\Delta\Own]
)");
    const VirtualKey key = Open(u"Key");
    EXPECT_THAT(key.EnumKeys(), ElementsAre(u"Gamma", u"Delta", u"Alpha", u"Beta"));
    EXPECT_THAT(key.OpenKey(u"Delta").EnumKeys(), ElementsAre(u"Own"));
    EXPECT_THAT(ValueNames(key), ElementsAre(u"Both", u"number", u"", u"real"));
    EXPECT_EQ(key.QueryText(u"both"), u"overlay text");
    EXPECT_EQ(key.QueryText(u"real"), u"r");
    EXPECT_EQ(key.QueryText(), u"");
    EXPECT_FALSE(key.QueryText(u"number"));
    EXPECT_EQ(key.OpenKey(u"alpha\\deep").QueryText(), u"deep");
    EXPECT_FALSE(key.OpenKey(u"Absent"));
    EXPECT_THAT(key.QueryInfoKey(), testing::FieldsAre(4, 5, 4, 6, 13));
}

void VisitAll(const VirtualKey& key)
{
    key.QueryInfoKey();
    for (const HxVirtualRegistryValue& value : key.EnumValues())
        key.QueryText(value.name);
    for (const std::u16string& name : key.EnumKeys()) {
        if (const VirtualKey subkey = key.OpenKey(name); subkey && !name.empty())
            VisitAll(subkey);
    }
}

TEST_F(VirtualRegistryTest, SurvivesDamagedFiles)
{
    constexpr std::u16string_view kText = uR"(REGEDIT4

[HKEY_CLASSES_ROOT\Key\Inner]
@="say \"a\""
"number"=dword:0000000A
"bytes"=hex:01,02,\
  03
"list"=hex(7):41,00,00,00,43,00
[HKEY_CLASSES_ROOT\Other]
"path"=hex(2):41,00,42,00
"wide"=hex(b):00,00,00,00,00,00,01,00
)";
    hx::test::ExpectSurvivesDamage({hx::EncodeTextFile(kText, hx::TextEncoding::Windows1252),
                                    hx::EncodeTextFile(kText, hx::TextEncoding::Utf16LeWithMark)},
                                   [&](const hx::Bytes& bytes) {
                                       // Loading adds to what is there, and a case must not
                                       // depend on those before it.
                                       HxVirtualRegistry fresh{real};
                                       hx::WriteWholeFile(folder / "one.vreg", bytes);
                                       fresh.LoadFiles(folder / "one.vreg");
                                       VisitAll(fresh.OpenKey(Hive::ClassesRoot, u""));
                                   });
}

} // namespace
} // namespace HXU
