/*
 * Tests reading, navigating, building and writing XML documents. Text or bytes become an
 * XmlDocument, whose nodes are reached by position or by name and are written back with Serialize
 * or Save. Blank text between elements is not counted as a child but is kept in the output.
 * Malformed input fails, and entities that a document defines stay unexpanded.
 */
#include "platform/text/encoding.h"
#include "platform/xml/xml.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

namespace hx {
namespace {

TEST(Xml, PositionsCountCommentsButNotBlankText)
{
    const auto document =
        XmlDocument::FromText(u"<?xpacket begin?><r>\n <!-- c -->\n <dc:a k='1'> "
                              u"x<b>&amp;<!--no--></b><![CDATA[<y]]> </dc:a>\n</r>");
    const XmlNode root = document.Root();
    EXPECT_EQ(root.Children().size(), 2u);
    EXPECT_FALSE(root.Child(0).IsElement());
    EXPECT_EQ(root.Child(1).Name(), u"dc:a");
    // The text is gathered from nested elements and CDATA, without comments and without the blanks
    // at both ends.
    EXPECT_EQ(root.Child(1).Text(), u"x&<y");
    EXPECT_EQ(root.FindChild(u"dc:a").Attribute(u"k"), u"1");
    EXPECT_EQ(root.Attribute(u"k"), std::nullopt);
    // A position past the end gives an empty node that can be tested, and only reading from that
    // node throws.
    EXPECT_FALSE(root.Child(2));
    EXPECT_ERROR(E_POINTER, root.Child(2).Text());
}

TEST(Xml, BytesAreReadInTheEncodingThatTheyAnnounce)
{
    // Both characters lie outside ASCII and have different bytes in each of the three encodings,
    // so reading with the wrong one changes the text.
    const std::u16string text = u"<r>\u20AC\u00B5</r>";
    const Bytes files[] = {
        EncodeTextFile(text, TextEncoding::Utf8WithMark),
        EncodeTextFile(text, TextEncoding::Utf16LeWithMark),
        EncodeTextFile(u"<?xml version='1.0' encoding='Windows-1252'?>" + text,
                       TextEncoding::Windows1252),
    };
    for (const Bytes& file : files)
        EXPECT_EQ(XmlDocument::FromBytes(file).Root().Text(), u"\u20AC\u00B5");
}

TEST(Xml, MalformedDocumentsFailAndEntitiesStayShut)
{
    for (const char16_t* text : {u"", u"<a>", u"<a></b>", u"<a/><a/>"})
        EXPECT_ERROR(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), XmlDocument::FromText(text));
    const auto document =
        XmlDocument::FromText(u"<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><r>&e;</r>");
    EXPECT_EQ(document.Root().Text(), u"&e;");
    // Nor is an internal entity expanded, which could otherwise grow a few bytes into gigabytes.
    const auto laughs = XmlDocument::FromText(
        u"<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
        u"<r>&b;&lt;&#65;</r>");
    // The predefined entity and the character reference are still decoded, to < and A. Only the
    // entity declared by the document stays as written.
    EXPECT_EQ(laughs.Root().Text(), u"&b;<A");
}

TEST(Xml, ADeeplyNestedDocumentIsReadWrittenAndFreedWithoutRecursion)
{
    // Deep enough that one stack frame per level could exhaust the stack. The ignored sections in
    // the DOCTYPE are nested equally deep, so that its reading is covered too.
    constexpr int kDepth = 200'000;
    std::u16string text = u"<!DOCTYPE a [";
    for (int i = 0; i < kDepth; ++i)
        text += u"<![IGNORE[";
    for (int i = 0; i < kDepth; ++i)
        text += u"]]>";
    text += u"]>";
    for (int i = 0; i < kDepth; ++i)
        text += u"<a>";
    text += u"x";
    for (int i = 0; i < kDepth; ++i)
        text += u"</a>";
    const auto document = XmlDocument::FromText(text);
    EXPECT_EQ(document.Root().Text(), u"x");
    // Each level takes 3 bytes to open and 4 to close, and the x adds one: 1,400,001 bytes, with
    // the DOCTYPE left out.
    EXPECT_EQ(document.Serialize().size(), 7u * kDepth + 1);
}

TEST(Xml, ABuiltDocumentIsSavedAsItWasBuilt)
{
    const XmlDocument document(u"r");
    document.Root().AppendText(u"\n\t");
    XmlNode element = document.Root().AppendElement(u"a", u"1 < \u00B5");
    element.SetAttribute(u"k", u"old");
    element.SetAttribute(u"k", u"\"new\"");
    // Appended after those there are, from UTF-8 that ends where its view does.
    element.AppendAttribute("z", std::string_view("\xC2\xB5 and more", 2));
    // Setting k again replaced its value instead of adding a second k. The view given for z covers
    // two bytes, which are just the µ, so the words after it must not appear.
    EXPECT_EQ(document.Serialize(),
              "<r>\n\t<a k=\"&quot;new&quot;\" z=\"\xC2\xB5\">1 &lt; \xC2\xB5</a></r>");

    const test::ScratchFolder folder;
    document.Save(folder / "a.xml");
    const XmlDocument loaded = XmlDocument::Load(folder / "a.xml");
    EXPECT_EQ(loaded.Root().Child(0).Attributes().at(0).value, u"\"new\"");
    EXPECT_EQ(loaded.Root().Child(0).AttributeViews().at(0).value, "\"new\"");
}

TEST(Xml, ADeclarationPrependedIsTheFirstNodeAndReadsBack)
{
    XmlDocument document(u"r");
    document.Root().AppendText(u"\r\n\t");
    document.Root().AppendElement(u"a");
    document.PrependDeclaration();
    EXPECT_EQ(document.Serialize(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\r\n\t<a/></r>");
    const XmlDocument back = XmlDocument::FromBytes(AsBytes(document.Serialize()));
    // The declaration comes before the root in the document, but Root still gives the element.
    EXPECT_EQ(back.Root().Name(), u"r");
    EXPECT_EQ(back.Root().Child(0).NameView(), "a");
    // The line break and tab before the element are skipped here as well, so FirstChild agrees
    // with Child(0).
    EXPECT_EQ(back.Root().FirstChild().NameView(), "a");
    EXPECT_FALSE(back.Root().FirstChild().NextSibling());
    EXPECT_EQ(back.Root().Children().size(), 1U);
}

} // namespace
} // namespace hx
