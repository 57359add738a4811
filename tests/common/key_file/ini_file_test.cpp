/*
 * Checks how CHxIniFile parses, reloads and merges a text that is written to a scratch folder
 * before each test. One test reads each entry as text, integer and real number. The others follow
 * what a load keeps of the one before it, and what a save needs to find on disk.
 */
#include "common/key_file/ini_file.h"
#include "platform/files/replacement.h"
#include "tests/support/folders.h"

namespace HXU {
namespace {

constexpr std::string_view kText = "[Main]\r\n"
                                   "Gain=\"2.5\"\r\n"
                                   "Name='x'=y\r\n"
                                   "=abc\r\n"
                                   "==\r\n"
                                   "A=1\r\n"
                                   "A=2\r\n"
                                   "Width=\"  42px\"\r\n"
                                   "Late=px42\r\n"
                                   "Large=3000000000\r\n"
                                   "Huge=1e999\r\n"
                                   "Unit=\xB5m\r\n";

class KeyFile : public testing::Test {
protected:
    KeyFile() { hx::WriteWholeFile(path_, hx::AsBytes(kText)); }

    hx::test::ScratchFolder folder_;
    std::filesystem::path path_ = folder_ / "settings.txt";
    CHxIniFile file_;
};

TEST_F(KeyFile, ValuesAreCutUnquotedAndTyped)
{
    ASSERT_EQ(file_.Load(path_), CHxIniFile::kOk);
    // A value ends at a second equals sign and loses its quotes, so Name gives x. A leading equals
    // sign is skipped, which makes abc a key with empty text. The later A wins. Digits may be
    // followed by other text but not preceded by it: 42px gives 42, px42 the default. 1e999 reads
    // as integer 1 but overflows a double.
    const struct {
        const char* key;
        const char* text;
        int integer;
        double real;
    } cases[] = {
        {"Gain", "2.5", 2, 2.5},
        {"Name", "x", -1, -1},
        {"abc", "", -1, -1},
        {"A", "2", 2, 2},
        {"Width", "  42px", 42, 42},
        {"Late", "px42", -1, -1},
        {"Large", "3000000000", -1, 3e9},
        {"Huge", "1e999", 1, -1},
        {"Unit", "\xB5m", -1, -1},
        {"WIDTH", "none", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file_.GetString("Main", c.key, "none"), c.text);
        EXPECT_EQ(file_.GetInt("Main", c.key, -1), c.integer);
        EXPECT_EQ(file_.GetDouble("Main", c.key, -1), c.real);
    }
}

TEST_F(KeyFile, EachLoadStartsAfreshUnlessItsNameIsEmpty)
{
    file_.Load(path_, /*ignoreCase=*/true);
    EXPECT_EQ(file_.GetInt("MAIN", "WIDTH", -1), 42);
    file_.Load(path_);
    EXPECT_FALSE(file_.HasSection("main"));
    // An empty name is refused before the loaded sections are dropped, whereas a missing file
    // drops them.
    EXPECT_EQ(file_.Load(""), CHxIniFile::kBadFileName);
    EXPECT_TRUE(file_.HasSection("Main"));
    EXPECT_EQ(file_.Load(folder_ / "missing"), CHxIniFile::kNoSections);
    EXPECT_FALSE(file_.HasSection("Main"));
}

TEST_F(KeyFile, SaveMergesIntoAnExistingFile)
{
    const auto target = folder_ / "other.txt";
    EXPECT_EQ(file_.Save(path_), CHxIniFile::kNotWritten);
    file_.Load(path_);
    // Saving does not create the file. Once it exists, loaded values replace its own (A turns from
    // 0 to 2) and its other keys stay.
    EXPECT_EQ(file_.Save(target), CHxIniFile::kBadFileName);

    hx::WriteWholeFile(target, hx::AsBytes(std::string_view("[Main]\nA=0\nOwn=7\n")));
    EXPECT_EQ(file_.Save(target), CHxIniFile::kOk);
    CHxIniFile saved;
    saved.Load(target);
    EXPECT_EQ(saved.GetInt("Main", "A", -1), 2);
    EXPECT_EQ(saved.GetInt("Main", "Own", -1), 7);
    EXPECT_EQ(saved.GetString("Main", "Unit"), "\xB5m");
}

} // namespace
} // namespace HXU
