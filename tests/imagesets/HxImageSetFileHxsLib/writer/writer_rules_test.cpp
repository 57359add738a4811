/*
 * Checks the rules for writing a set file: the white space around elements, the indices that a
 * saved section keeps, the form in which frame paths are stored and the time when user data may be
 * written. The XML tests compare the whole serialized text, so a single tab or line break too many
 * fails them. The path tests create no folders and take relative names from the working folder.
 */
#include "imagesets/HxImageSetFileHxsLib/writer/layout_text.h"
#include "imagesets/HxImageSetFileHxsLib/writer/saved_sections.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"
#include "imagesets/HxImageSetFileHxsLib/writer/user_data_window.h"
#include "platform/files/paths.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

TEST(SetLayoutTextTest, IndentsAndBreaksWithinTheirLimits)
{
    XmlDocument document(u"r");
    XmlNode root = document.Root();
    // The indent stops at 8 tabs, so 12 gives 8; the line breaks below stop at 3, so 5 gives 3.
    AppendIndentText(root, 12);
    AppendLineBreaks(root, 5);
    AppendIndentText(root, 2);
    // The item adds its own 3 tabs to the 2 already there, which makes 5, and ends its line
    // itself.
    XmlNode item = AppendItemElement(root, u"a", 3);
    AppendSectionElement(item, u"b", 4);
    EXPECT_EQ(document.Serialize(),
              "<r>\t\t\t\t\t\t\t\t\r\n\r\n\r\n\t\t\t\t\t<a>\r\n\t\t\t\t<b/>\r\n"
              "</a>\r\n</r>");
}

TEST(SavedSectionTest, KeepsARunOrTheListedIndicesAndCountsWithinThem)
{
    const SavedSection run{.location = 2, .extent = 2};
    EXPECT_FALSE(run.Contains(1));
    EXPECT_TRUE(run.Contains(3));
    EXPECT_FALSE(run.Contains(4));
    EXPECT_EQ(run.SavedCount(), 2);
    // An index outside the run is clamped into it.
    EXPECT_EQ(run.Remap(3), 1);
    EXPECT_EQ(run.Remap(0), 0);
    EXPECT_EQ(run.Remap(9), 1);
    // Both ends are included: 2 and 2 + 2 - 1 = 3.
    EXPECT_EQ(run.Span(), (std::pair<LONG, LONG>{2, 3}));

    // The entries are written in index order, so 4 is the second written.
    const SavedSection listed{.values = {4, 1}};
    EXPECT_TRUE(listed.Contains(1));
    EXPECT_FALSE(listed.Contains(2));
    EXPECT_EQ(listed.SavedCount(), 2);
    EXPECT_EQ(listed.Remap(4), 1);
    EXPECT_EQ(listed.Remap(1), 0);
    // Index 3 is not listed, yet Remap still answers 0, so only Contains tells it from a saved
    // index.
    EXPECT_EQ(listed.Remap(3), 0);
    EXPECT_EQ(listed.Span(), (std::pair<LONG, LONG>{1, 4}));
}

TEST(StoredFramePathTest, NamesFramesBelowTheSetFilesFolderRelatively)
{
    const std::filesystem::path folder = SetFileFolder("/data/sets/run1.xml");
    EXPECT_EQ(folder, "/data/sets");
    EXPECT_EQ(StoredFramePath("/data/sets/run1/img.tif", folder), u"run1/img.tif");
    // The folder must match as a whole path component: sets2 merely begins like sets.
    EXPECT_EQ(StoredFramePath("/data/sets2/img.tif", folder), u"/data/sets2/img.tif");
    // A set file in the root folder names every frame in full.
    EXPECT_EQ(SetFileFolder("/run1.xml"), std::filesystem::path());
    EXPECT_EQ(StoredFramePath("/img.tif", SetFileFolder("/run1.xml")), u"/img.tif");
    // Paths relative to the working folder are the files that they name there.
    const std::filesystem::path working = std::filesystem::current_path();
    EXPECT_EQ(StoredFramePath("sets/run1/img.tif", SetFileFolder("sets/run1.xml")),
              u"run1/img.tif");
    EXPECT_EQ(StoredFramePath("sets/img.tif", folder), PathText(working / "sets/img.tif"));
    EXPECT_EQ(StoredFramePath("../img.tif", SetFileFolder(working / "run1.xml")),
              PathText(working.parent_path() / "img.tif"));
}

TEST(UserDataWindowTest, TakesUserDataOnlyWhileASetIsOpenForIt)
{
    UserDataWindow window;
    EXPECT_ERROR(E_FAIL, window.WriteUserData(u"TIFFtag305", VT_BSTR, 6));
    XmlDocument document(u"ImageSet");
    {
        // The window closes when the opening leaves this scope. Its 3 is the indent both of the
        // tag and of AppendCurrentIndent.
        const UserDataWindow::Opening opening = window.Open(document.Root(), 3);
        XmlNode tag = window.WriteUserData(u"TIFFtag305", VT_BSTR, 6);
        tag.AppendText(u"YQBiAA");
        window.AppendCurrentIndent(tag);
    }
    EXPECT_EQ(document.Serialize(), "<ImageSet>\r\n\t\t\t<TIFFtag305 vType=\"8\" length=\"6\">"
                                    "YQBiAA\t\t\t</TIFFtag305>\r\n</ImageSet>");
    EXPECT_ERROR(E_FAIL, window.WriteUserData(u"TIFFtag305", VT_BSTR, 6));
}

} // namespace
} // namespace hx::imagesets
