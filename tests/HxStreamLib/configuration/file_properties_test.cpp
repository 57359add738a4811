#include "HxStreamLib/file_properties/file_prop_info.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"

namespace hx::stream {
namespace {

using enum FilePropertyType;

constexpr std::string_view kExample = R"(<FilePropertyConfig>
  <Name>Default</Name>
  <Description>Metadata shown with images</Description>
  <Count>2</Count>
  <FilePropertyCollection collectionType="NumericID">
    <Name>EXIF</Name>
    <Description>New category</Description>
    <Count>1</Count>
    <FilePropertyInfo propertyType="Double" isStandard="true">
      <Name>Exposure time</Name>
      <Description>New tag</Description>
      <Identifier>33434</Identifier>
      <FilePropertySupport>Normal</FilePropertySupport>
      <Property>Exposure time</Property>
      <IsImageProperty>0</IsImageProperty>
    </FilePropertyInfo>
  </FilePropertyCollection>
  <FilePropertyCollection collectionType="TextID">
    <Name>Camera</Name>
    <Description>New category</Description>
    <Count>1</Count>
    <FilePropertyInfo propertyType="String">
      <Name>Camera Exposure</Name>
      <Description>New tag</Description>
      <Identifier>Exposure</Identifier>
      <FilePropertySupport>Obscure</FilePropertySupport>
      <Property>Camera Exposure</Property>
      <IsImageProperty>1</IsImageProperty>
    </FilePropertyInfo>
  </FilePropertyCollection>
</FilePropertyConfig>)";

class FilePropertiesTest : public test::HostTest {
protected:
    bool LoadText(std::string_view xml)
    {
        WriteWholeFile(file, AsBytes(xml));
        return config.LoadConfig(file);
    }

    bool LoadExampleWith(std::string_view from, std::string_view to)
    {
        return LoadText(ReplaceAll(kExample, from, to));
    }

    const std::filesystem::path file = userFolder / "config.xml";
    CHxStreamFilePropInfo config;
};

TEST_F(FilePropertiesTest, WhatIsAddedIsWrittenInTheExactLayout)
{
    const std::size_t start = kExample.find("  <FilePropertyCollection collectionType=\"TextID\">");
    const std::string exifOnly = fmt::format("{}</FilePropertyConfig>", kExample.substr(0, start));
    ASSERT_TRUE(LoadText(ReplaceAll(exifOnly, "<Count>2", "<Count>1")));

    EXPECT_TRUE(config.ResolvePropertyByTextId(config.FindOrAddCollection(u"Camera"), u"Exposure",
                                               {String, true, FilePropertySupport::Obscure}));
    EXPECT_FALSE(config.SaveIfChanged()) << "there is no user's file";
    EXPECT_FALSE(config.SaveIfChanged(userFolder / "absent" / "config.xml"));
    EXPECT_TRUE(config.SaveIfChanged(file));
    EXPECT_EQ(AsText(ReadWholeFile(file)), kExample);
}

TEST_F(FilePropertiesTest, AnItemIsStoredOnlyAsItsPropertyAllows)
{
    const struct {
        std::string_view from, to;
        FilePropertyRequest request;
        bool stored;
    } cases[] = {
        {"Double", "double", {Double}, true},
        {"Double", "Double", {Any}, true},
        {"Double", "Double", {Integer}, false},
        {"Double", "Date", {String}, true},
        {"Double", "String", {Date}, false},
        {"Normal", "Obscure", {Double}, false},
        {"Normal", "Obscure", {Double, false, FilePropertySupport::Obscure}, true},
        {"Normal", "", {Double, false, FilePropertySupport::Ignore}, false},
        {"<Property>Exposure time", "<Property>", {Double}, false},
        {"33434", "1", {.type = Double, .add = false}, false},
        {"Description>", "AnyName>", {Double}, true},
        {"<Name>EXIF", "<Name>Other", {Double}, false},
    };
    for (const auto& [from, to, request, stored] : cases) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(LoadExampleWith(from, to));
        const auto* item =
            config.ResolvePropertyById(config.FindCollection(u"exif"), 33434, request);
        EXPECT_EQ(item && item->property == u"Exposure time" && item->isStandard, stored);
        EXPECT_EQ(item != nullptr, stored);
    }
    EXPECT_TRUE(config.SaveIfChanged()) << "nothing was added";
}

TEST_F(FilePropertiesTest, AFileOfAnotherLayoutChangesNothing)
{
    ASSERT_TRUE(LoadExampleWith("<Name>Default", "<Name>")) << "an empty name is no damage";
    const std::pair<std::string_view, std::string_view> damages[] = {
        {"<Count>2", "<Count>3"},         {" collectionType=\"TextID\"", ""},
        {" propertyType=\"String\"", ""}, {"<IsImageProperty>1</IsImageProperty>", ""},
        {"</FilePropertyConfig>", ""},
    };
    for (const auto& [from, to] : damages) {
        EXPECT_FALSE(LoadExampleWith(from, to)) << from;
        EXPECT_EQ(config.Config().name, u"");
        EXPECT_EQ(config.Config().collections.size(), 2);
    }
}

TEST_F(FilePropertiesTest, TheDefaultBecomesTheUsersAndGrowsOnceForEachNewItem)
{
    const auto usersFile = userFolder / "Templates/File Properties/VesFilePropertyConfig.xml";
    const auto meetItem = [] {
        CHxStreamFilePropInfo stream;
        EXPECT_TRUE(stream.LocateConfigFile());
        EXPECT_TRUE(stream.ResolvePropertyById(stream.FindCollection(u"EXIF"), 33434, {Double}));
        const int scanner = stream.FindOrAddCollection(u"Scanner");
        const std::u16string name = stream.ResolvePropertyById(scanner, 25, {String})->property;
        EXPECT_TRUE(stream.SaveIfChanged());
        return name;
    };

    EXPECT_EQ(meetItem(), u"Scanner Tag #25");
    EXPECT_TRUE(FileExists(userFolder / "Templates/XML/VesFileProperties.xml"));
    const std::string edited = ReplaceAll(AsText(ReadWholeFile(usersFile)),
                                          "<Property>Scanner Tag #25", "<Property>Slide");
    WriteWholeFile(usersFile, AsBytes(edited));

    EXPECT_EQ(meetItem(), u"Slide");
    EXPECT_EQ(AsText(ReadWholeFile(usersFile)), edited);

    ASSERT_TRUE(config.LocateConfigFile(userFolder / "absent.xml"));
    EXPECT_EQ(config.FindCollection(u"Scanner"), CHxStreamFilePropInfo::kNoCollection)
        << "the default that all streams share has stayed as it was";
}

TEST_F(FilePropertiesTest, EachUsersFileThatCannotBeReadIsKeptBesideTheDefault)
{
    const auto usersFile = userFolder / "Templates/File Properties/VesFilePropertyConfig.xml";
    CreateFolders(usersFile.parent_path());
    const std::string typo = ReplaceAll(kExample, "</FilePropertyConfig>", "</FilePropertyConfg>");

    const std::string truncated(kExample.substr(0, kExample.size() / 2));
    for (const std::string& broken : {typo, truncated, typo}) {
        WriteWholeFile(usersFile, AsBytes(broken));
        CHxStreamFilePropInfo stream;
        ASSERT_TRUE(stream.LocateConfigFile());
        EXPECT_NE(stream.FindCollection(u"EXIF"), CHxStreamFilePropInfo::kNoCollection);
        EXPECT_TRUE(stream.SaveIfChanged());
        EXPECT_TRUE(stream.LoadConfig(usersFile)) << "the default has taken its place";
    }
    const auto kept = [&](std::string_view ending) -> std::string {
        return std::string(AsText(ReadWholeFile(std::filesystem::path(usersFile) += ending)));
    };
    EXPECT_EQ(std::tuple(kept(".unreadable"), kept(".unreadable.1"), kept(".unreadable.2")),
              std::tuple(typo, truncated, typo));
}

TEST_F(FilePropertiesTest, SurvivesDamagedFiles)
{
    test::ExpectSurvivesDamage({test::BytesOf(kExample)}, [&](const Bytes& xml) {
        Require(LoadText(AsText(xml)), E_FAIL);
        config.ResolvePropertyById(config.FindOrAddCollection(u"EXIF"), 7, {String});
        config.SaveIfChanged(file);
    });
}

} // namespace
} // namespace hx::stream
