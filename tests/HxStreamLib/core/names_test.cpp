/*
 * Checks small helpers that need no stream: cutting and cleaning file names, filling in text
 * resources, and turning a wavelength into a colour.
 */
#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/texts.h"
#include "HxStreamLib/core/wavelength.h"

#include <gtest/gtest.h>

namespace hx::stream {
namespace {

TEST(FileNames, AreCutAtTheLastSeparatorAndDot)
{
    EXPECT_EQ(HxFileNameFromPath(u"/data/run.1/x.tif"), u"x.tif");
    EXPECT_EQ(BaseName(u"run/cells.ome.TIF"), u"cells.ome");
    EXPECT_EQ(Extension(u"run/cells.ome.TIF"), u"TIF");
    // Neither a dot in a folder's name nor one that starts the file's name begins an extension.
    EXPECT_EQ(Extension(u"run.1/.hidden"), u"");
}

TEST(FileNames, BecomeSafeForAStorage)
{
    const std::u16string longName(40, u'a');
    EXPECT_EQ(HxMakeSafeName(u"a/b*c!d\\"), u"a_b_c_d_");
    EXPECT_EQ(HxMakeSafeName(longName + u"z"), longName.substr(0, 31));
    // The whole name is held to 31 characters, and the suffix is kept at the cost of the name: 20
    // + 11.
    EXPECT_EQ(HxMakeSafeName(longName, u" Data Files"), longName.substr(0, 20) + u" Data Files");
}

TEST(Texts, TakeTheirArgumentsLiterally)
{
    EXPECT_EQ(HxFormatStringResource(kNumberedTagText, {u"100%s", u"#25"}), u"100%s Tag #25");
}

TEST(Wavelength, GivesAColourAlsoBeyondTheVisibleRange)
{
    // A COLORREF has red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue.
    const std::pair<LONG, COLORREF> kColors[] = {
        {250, 0x0000FF}, {340, 0x7F00FF}, {440, 0xFF0000}, {465, 0xFF7F00},  {500, 0x7FFF00},
        {520, 0x00FF24}, {600, 0x00B0FF}, {700, 0x5A00FF}, {1064, 0xFF00FF},
    };
    for (const auto& [nanometers, color] : kColors)
        EXPECT_EQ(HxWavelengthToRgb(nanometers), color) << nanometers;
}

} // namespace
} // namespace hx::stream
