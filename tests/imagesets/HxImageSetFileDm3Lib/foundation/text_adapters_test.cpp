/*
 * Checks the conversion of text between code pages and UTF-16, and the lockable buffers. A port
 * wraps a string that the test owns, an adapter joins the port to a code page, and ConvertText
 * carries the text from one adapter to another, so the strings must outlive both. Wide text holds
 * a line break as U+2028, and converting it to a narrow code page writes CR LF. The buffer cases
 * cover counted locks, the states in which resizing is refused, and the lookup of extensions.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hx::dm {
namespace {

TEST(TextAdapters, LineBreaksBecomeSeparatorsAndComeBackAsCrLf)
{
    // Holds all three kinds of break. Each becomes one separator, so 8 narrow characters turn into
    // 7 wide ones, and these come back as 10, since every break is now CR LF.
    const std::string narrow = "a\r\nb\nc\rd";
    const std::u16string wide = NarrowToWide(narrow, kCodePageWindows1252);
    EXPECT_EQ(wide, u"a\u2028b\u2028c\u2028d");
    EXPECT_EQ(WideToNarrow(wide, kCodePageWindows1252), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(WideToNarrow(u"\u2028", kCodePageAnsi), "\r\n");
    EXPECT_EQ(WideSizeOfMultibyte(kCodePageWindows1252, narrow), wide.size());
    // The accented letter takes two bytes in UTF-8 and the separator two more as CR LF.
    EXPECT_EQ(MultibyteSizeOfWide(kCodePageUtf8, u"\u00E9\u2028"), 4u);
    // A run that does not convert ends the text.
    EXPECT_EQ(NarrowToWide("ok\n\xFF\xFE\nmore", kCodePageUtf8), u"ok\u2028");
    std::u16string target;
    WideTextPort port(target);
    ConvertToWideString("x\ny", kCodePageUnspecified, port);
    EXPECT_EQ(target, u"x\u2028y");
}

TEST(TextAdapters, ConvertBetweenCodePages)
{
    std::string latin = "caf\xE9\r\n";
    TextPort latinPort(latin);
    StringProxyTextAdapter source(kCodePageWindows1252, latinPort);
    std::u16string wide;
    WideTextPort widePort(wide);
    WideStringProxyTextAdapter utf16(widePort);
    ConvertText(source, utf16);
    EXPECT_EQ(wide, u"caf\u00E9\u2028");

    std::string utf8;
    TextPort utf8Port(utf8);
    StringProxyTextAdapter utf8Adapter(kCodePageUtf8, utf8Port);
    ConvertText(source, utf8Adapter);
    EXPECT_EQ(utf8, "caf\xC3\xA9\r\n");

    // The same code page copies the bytes, breaks and all.
    std::string copy;
    TextPort copyPort(copy);
    StringProxyTextAdapter same(kCodePageAnsi, copyPort);
    ConvertText(source, same);
    EXPECT_EQ(copy, latin);

    std::string unspecified;
    TextPort unspecifiedPort(unspecified);
    StringProxyTextAdapter open(kCodePageUnspecified, unspecifiedPort);
    // A destination without a code page takes on that of the source, so the UTF-8 bytes arrive as
    // they are.
    ConvertText(utf8Adapter, open);
    EXPECT_EQ(unspecified, utf8);
    EXPECT_EQ(open.codePage, kCodePageUtf8);

    std::u16string empty;
    WideTextPort emptyPort(empty);
    WideStringProxyTextAdapter nothing(emptyPort);
    // `same` still holds the text of the earlier copy, so an empty source has to clear the
    // destination, not leave it alone.
    ConvertText(nothing, same);
    EXPECT_EQ(same.size, 0u);
    EXPECT_EQ(copy, "");
}

TEST(TextAdapters, AFixedDestinationThatIsTooSmallIsNotHandled)
{
    std::u16string wide = u"abcdef";
    WideTextPort port(wide);
    WideStringProxyTextAdapter source(port);
    // Six characters need six bytes in this code page, and an array of three cannot grow.
    std::uint8_t room[3];
    StaticTextAdapter small(kCodePageWindows1252, room, sizeof room);
    try {
        ConvertText(source, small);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kMessageText);
        EXPECT_STREQ(error.what(), "Not handled");
    }
}

TEST(TextAdapters, ConvertersWriteChangesBack)
{
    std::string text = "old";
    TextPort port(text);
    StringProxyTextAdapter source(kCodePageWindows1252, port);
    for (const bool writeBack : {false, true}) {
        // The converter lives for one pass of the loop, and its change has to reach `source` by
        // the time it is destroyed, so the text is checked after the loop.
        TextConverter converter(kCodePageUtf16, source, writeBack);
        TextAdapter& current = converter.Current();
        EXPECT_EQ(current.codePage, kCodePageUtf16);
        std::uint64_t available = 0;
        // Sizes are in bytes: three UTF-16 characters take 6, here and in `size` below.
        std::uint8_t* data = current.Lock(6, available);
        std::memcpy(data, u"new", 6);
        current.size = 6;
        current.written = true;
        current.Unlock();
    }
    EXPECT_EQ(text, "new");
    TextConverter same(kCodePageWindows1252, source, true);
    // When the code pages already agree there is nothing to convert, and the source adapter itself
    // is handed out.
    EXPECT_EQ(&same.Current(), &source);
}

TEST(Buffers, LockInNestsAndResizeOnlyUnlocked)
{
    auto buffer = CreateHandleBuffer(8);
    buffer->Lock();
    buffer->Lock();
    // Locks are counted, so one unlock after two locks leaves the buffer locked.
    buffer->Unlock();
    EXPECT_TRUE(buffer->IsLocked());
    // Returns the text of the error, or an empty string if nothing was thrown, so a missing throw
    // shows as a mismatch.
    const auto assertionOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const FoundationError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(assertionOf([&] { buffer->Resize(16); }),
              "File \"GatanBuffer\", Line 186: Assertion \"fNumLocks == 0\" Failed!");
    // Even a resize to the present size is refused while a lock is held.
    EXPECT_THROW(buffer->Resize(8), FoundationError);
    buffer->Unlock();
    buffer->Resize(16);
    EXPECT_EQ(buffer->GetSize(), 16u);

    auto empty = CreateEmptyHandleBuffer();
    // With no memory to lock the result is null and no lock is counted, so no unlock has to
    // follow.
    EXPECT_EQ(empty->Lock(), nullptr);
    EXPECT_FALSE(empty->IsLocked());
    EXPECT_EQ(assertionOf([&] { empty->CheckValid(false); }),
              "File \"GatanBuffer\", Line 252: Assertion \"GFHandleAllocator().is_ptr_valid( "
              "fHandle ) && !GFHandleAllocator().is_purged( fHandle )\" Failed!");
    EXPECT_NO_THROW(empty->CheckValid(true));

    auto pages = CreatePageAlignedBuffer(5000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages->Lock()) % kPageSize, 0u);
    pages->Unlock();
    EXPECT_FALSE(pages->IsResizable());
    EXPECT_THROW(pages->Resize(1), std::exception);
}

TEST(Buffers, AnswerTheirExtensions)
{
    const std::shared_ptr<I_Buffer> buffer = CreateHandleBuffer(4);
    const std::shared_ptr<I_ObjectExtension> self = buffer;
    EXPECT_EQ(buffer->QueryExtension(self, kBufferId), self);
    EXPECT_EQ(buffer->QueryExtension(self, kObjectExtensionId), self);
    // An identifier the buffer does not answer to yields null, not an error.
    EXPECT_EQ(buffer->QueryExtension(self, Guid("DD377FB8-4700-4B3D-A99F-3D7D2FCFAA7C")), nullptr);
    int seen = 0;
    // `seen` becomes 1 only if the callback runs and gets memory. The lock covers just the
    // callback and is gone afterwards.
    buffer->VisitData(1, [&](std::uint8_t* data) {
        seen = data != nullptr;
        EXPECT_TRUE(buffer->IsLocked());
    });
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(buffer->IsLocked());
}

} // namespace
} // namespace hx::dm
