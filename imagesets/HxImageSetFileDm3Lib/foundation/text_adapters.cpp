/*
 * Converts text between code pages and line break forms, with UTF-16 as the middle step.
 * ConvertText copies the bytes where the code pages agree; otherwise ReadAll copies the source
 * out, NarrowToWide and WideToNarrow convert it run by run between line breaks, and Store puts it
 * into the destination. The adapters differ in how Lock finds room: a fixed range, a buffer that
 * grows, or a region that a provider hands out and takes back in Unlock. An adapter's `size` has
 * to be set before Unlock, since the provider adapters commit by it. TextConverter runs
 * ConvertText on construction and, if asked, back again on destruction.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/buffers.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cstring>

namespace hx::dm {
namespace {

// The one wide form of CR, LF and CR LF, so wide text from NarrowToWide holds neither of those
// characters.
constexpr char16_t kLineSeparator = u'\u2028';

/// One run of text between line breaks. Nothing for a code page that cannot hold it.
std::u16string WidenRun(std::string_view run, std::uint32_t codePage)
{
    if (codePage == kCodePageWindows1252)
        return FromWindows1252(run);
    // Invalid UTF-8 falls through to the empty result. Callers pass only runs that are not empty,
    // so they can take an empty result as failure.
    if (codePage == kCodePageUtf8 && IsValidUtf8(run))
        return FromUtf8(run);
    return {};
}

// Expects a resolved code page: the ANSI and unspecified values match neither case and would give
// an empty result.
std::string NarrowRun(std::u16string_view run, std::uint32_t codePage)
{
    if (codePage == kCodePageWindows1252)
        return ToWindows1252(run);
    if (codePage == kCodePageUtf8)
        return ToUtf8(run);
    return {};
}

/// The length of the line break at `at`: CR LF counts as one break.
template <class Char>
std::size_t BreakLength(std::basic_string_view<Char> text, std::size_t at)
{
    // `at` must lie inside the text. "\r\n" gives 2, while "\n\r" gives 1 at each character and so
    // counts as two breaks.
    return text[at] == Char('\r') && at + 1 < text.size() && text[at + 1] == Char('\n') ? 2 : 1;
}

std::string ReadAll(TextAdapter& adapter)
{
    std::uint64_t available = 0;
    const std::uint8_t* data = adapter.Lock(adapter.size, available);
    std::string bytes;
    // The bytes are copied out before Unlock, after which the pointer may no longer hold. A null
    // pointer gives empty text.
    if (data != nullptr)
        bytes.assign(reinterpret_cast<const char*>(data), std::min(adapter.size, available));
    adapter.Unlock();
    return bytes;
}

// Replaces the adapter's text. A fixed range of 8 bytes refuses 10 bytes before anything is
// copied, while a buffer grows in Lock.
void Store(TextAdapter& adapter, std::string_view bytes)
{
    std::uint64_t available = 0;
    // Empty text still asks for one byte, so a buffer adapter of size 0 grows before it is locked.
    std::uint8_t* data = adapter.Lock(std::max<std::uint64_t>(bytes.size(), 1), available);
    if (available < bytes.size()) {
        // Raising leaves the function, so the lock has to be given back first.
        adapter.Unlock();
        RaiseMessageText("Not handled");
    }
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    // Set before Unlock, because the provider adapters commit exactly this much of the region.
    adapter.size = bytes.size();
    adapter.resized = true;
    adapter.Unlock();
}

void CopyBytes(TextAdapter& source, TextAdapter& destination)
{
    std::uint64_t sourceAvailable = 0;
    const std::uint8_t* from = source.Lock(source.size, sourceAvailable);
    std::uint64_t available = 0;
    std::uint8_t* to = destination.Lock(source.size, available);
    // Bounded by both locked ranges as well as by the text, so the copy stays inside each of them.
    const std::uint64_t count = std::min({available, source.size, sourceAvailable});
    if (count > 0)
        std::memcpy(to, from, count);
    destination.size = count;
    destination.resized = true;
    destination.Unlock();
    source.Unlock();
    if (destination.codePage == kCodePageUnspecified)
        destination.codePage = source.codePage;
}

} // namespace

std::uint32_t ResolveCodePage(std::uint32_t codePage, std::uint32_t fallback)
{
    // The order matters: an unspecified page first becomes the fallback, and the default fallback,
    // ANSI, then becomes Windows-1252. UTF-8 and UTF-16 pass through unchanged.
    if (codePage == kCodePageUnspecified)
        codePage = fallback;
    return codePage == kCodePageAnsi ? kCodePageWindows1252 : codePage;
}

// "a\r\nb" becomes "a", U+2028, "b": three units. Text before a run that fails is kept, its
// separators included.
std::u16string NarrowToWide(std::string_view text, std::uint32_t codePage)
{
    codePage = ResolveCodePage(codePage);
    std::u16string wide;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        // Between two adjacent breaks the run is empty and is skipped; converting it would look
        // like a failure and end the text.
        if (end > at) {
            const std::u16string run = WidenRun(text.substr(at, end - at), codePage);
            // A run that does not convert ends the text there.
            if (run.empty())
                return wide;
            wide += run;
        }
        // The last run has no break after it, so no separator is added. Text that ends in a break
        // gets one, and the loop condition then stops.
        if (end == text.size())
            break;
        wide += kLineSeparator;
        at = end + BreakLength(text, end);
    }
    return wide;
}

// The reverse of NarrowToWide, except that breaks come back as CR LF whatever they were: "a\nb"
// widened and narrowed again is "a\r\nb".
std::string WideToNarrow(std::u16string_view text, std::uint32_t codePage)
{
    codePage = ResolveCodePage(codePage);
    std::string narrow;
    std::size_t at = 0;
    while (at < text.size()) {
        // U+2028 counts as a break here, so it never reaches NarrowRun as a character.
        const std::size_t end = std::min(text.find_first_of(u"\r\n\u2028", at), text.size());
        if (end > at) {
            const std::string run = NarrowRun(text.substr(at, end - at), codePage);
            if (run.empty())
                return narrow;
            narrow += run;
        }
        if (end == text.size())
            break;
        narrow += "\r\n";
        at = end + BreakLength(text, end);
    }
    return narrow;
}

// Runs the whole conversion and counts UTF-16 units, not bytes, so the size agrees with
// NarrowToWide at the cost of converting twice.
std::uint64_t WideSizeOfMultibyte(std::uint32_t codePage, std::string_view text)
{
    return NarrowToWide(text, codePage).size();
}

// Counts bytes: the three units of "a\nb" give 4 in Windows-1252, because the break grows to CR
// LF.
std::uint64_t MultibyteSizeOfWide(std::uint32_t codePage, std::u16string_view text)
{
    return WideToNarrow(text, codePage).size();
}

void ConvertToWideString(std::string_view text, std::uint32_t codePage, WideRegionProvider& target)
{
    const std::u16string wide = NarrowToWide(text, codePage);
    target.Assign({wide.data(), wide.size()});
}

void ConvertText(TextAdapter& source, TextAdapter& destination)
{
    // Converting in place would lock one adapter twice.
    if (&source == &destination)
        return;
    const std::uint32_t from = ResolveCodePage(source.codePage);
    const std::uint32_t to = ResolveCodePage(destination.codePage);
    // The destination resolved to Windows-1252 only for want of a page of its own, so it takes the
    // source's page and bytes instead.
    if (from != to && destination.codePage == kCodePageUnspecified) {
        destination.codePage = source.codePage;
        CopyBytes(source, destination);
        return;
    }
    const bool specified = source.codePage != kCodePageUnspecified;
    // Equal pages keep their line breaks as they are. A source with no page is copied unconverted
    // to a narrow destination such as UTF-8, and read as Windows-1252 only for a UTF-16 one.
    if (from == to || (!specified && from != kCodePageUtf16 && to != kCodePageUtf16)) {
        CopyBytes(source, destination);
        return;
    }
    const std::string bytes = ReadAll(source);
    std::u16string wide;
    // A UTF-16 source keeps its breaks here; the destination is then narrow, and WideToNarrow
    // turns them into CR LF.
    if (from == kCodePageUtf16)
        wide = FromUtf16Le(AsBytes(bytes));
    else
        wide = NarrowToWide(bytes, from);
    if (to == kCodePageUtf16) {
        const Bytes units = ToUtf16Le(wide);
        Store(destination, AsText(units));
    } else {
        Store(destination, WideToNarrow(wide, to));
    }
}

StaticTextAdapter::StaticTextAdapter(std::uint32_t codePage, std::uint8_t* begin,
                                     std::uint64_t length)
    : TextAdapter(codePage, length), begin_(begin), length_(length)
{
}

// `available` stays the full range even after Store has set a smaller `size`, so later, longer
// text can still use all of it.
std::uint8_t* StaticTextAdapter::Lock(std::uint64_t, std::uint64_t& available)
{
    available = length_;
    return begin_;
}

// The base is initialised first, so the size is read before the pointer is moved away. The buffer
// must not be null.
BufferTextAdapter::BufferTextAdapter(std::uint32_t codePage, std::shared_ptr<I_Buffer> buffer)
    : TextAdapter(codePage, buffer->GetSize()), buffer_(std::move(buffer))
{
}

BufferTextAdapter::BufferTextAdapter(std::uint32_t codePage, std::uint64_t size)
    : BufferTextAdapter(codePage, CreateHandleBuffer(size))
{
}

// Grows but never shrinks: asking 10 of a 4-byte buffer resizes it to 10, and asking 4 of a
// 10-byte one offers all 10.
std::uint8_t* BufferTextAdapter::Lock(std::uint64_t requested, std::uint64_t& available)
{
    if (buffer_->GetSize() < requested)
        buffer_->Resize(requested);
    available = std::max(buffer_->GetSize(), requested);
    return buffer_->Lock();
}

void BufferTextAdapter::Unlock()
{
    buffer_->Unlock();
}

StringProxyTextAdapter::StringProxyTextAdapter(std::uint32_t codePage, RegionProvider& provider)
    : TextAdapter(codePage, provider.View().size()), provider_(provider)
{
}

std::uint8_t* StringProxyTextAdapter::Lock(std::uint64_t requested, std::uint64_t& available)
{
    region_ = {};
    // Asks for room for the present text too, even when the caller wants less. The token is kept
    // for Unlock.
    token_ = provider_.Acquire(std::max(size, requested), region_);
    available = static_cast<std::uint64_t>(region_.capacityEnd - region_.begin);
    return reinterpret_cast<std::uint8_t*>(region_.begin);
}

void StringProxyTextAdapter::Unlock()
{
    const auto capacity = static_cast<std::uint64_t>(region_.capacityEnd - region_.begin);
    // With room for 8 and a size of 10, 8 characters are committed and 2 reported as not stored.
    const std::uint64_t stored = std::min(capacity, size);
    region_.filled = region_.begin + stored;
    region_.notStored = size - stored;
    if (token_ != 0)
        provider_.Commit(token_, region_);
    // Cleared so that a second Unlock commits nothing.
    token_ = 0;
}

WideStringProxyTextAdapter::WideStringProxyTextAdapter(WideRegionProvider& provider)
    : TextAdapter(kCodePageUtf16, 2 * provider.View().size()), provider_(provider)
{
}

std::uint8_t* WideStringProxyTextAdapter::Lock(std::uint64_t requested, std::uint64_t& available)
{
    region_ = {};
    // Bytes round up to whole units: 5 bytes ask for 3 units, offered as 6 bytes.
    token_ = provider_.Acquire((std::max(size, requested) + 1) / 2, region_);
    available = 2 * static_cast<std::uint64_t>(region_.capacityEnd - region_.begin);
    return reinterpret_cast<std::uint8_t*>(region_.begin);
}

void WideStringProxyTextAdapter::Unlock()
{
    const auto capacity = static_cast<std::uint64_t>(region_.capacityEnd - region_.begin);
    // Rounds down, unlike Lock: a size of 5 bytes commits 2 units, so half a unit is never stored.
    const std::uint64_t stored = std::min(capacity, size / 2);
    region_.filled = region_.begin + stored;
    region_.notStored = size / 2 - stored;
    if (token_ != 0)
        provider_.Commit(token_, region_);
    token_ = 0;
}

TextConverter::TextConverter(std::uint32_t codePage, TextAdapter& source, bool writeBack)
    : source_(source), writeBack_(writeBack)
{
    // With equal pages there is no temporary: the user works on the source directly, and
    // `writeBack` plays no part.
    if (ResolveCodePage(codePage) == ResolveCodePage(source.codePage))
        return;
    // Half the source's size is only a first guess; the conversion grows the buffer and sets the
    // true size.
    temporary_ = std::make_unique<BufferTextAdapter>(codePage, source.size / 2);
    ConvertText(source, *temporary_);
    // Only what the user of the converter changes is written back.
    temporary_->written = false;
    // The conversion above has just set this flag; left set, it would make the destructor write
    // back untouched text.
    temporary_->resized = false;
}

// The source must outlive the converter. Locking sets neither flag, so a user who changes the
// bytes has to set one for the change to return.
TextConverter::~TextConverter()
{
    if (temporary_ && writeBack_ && (temporary_->written || temporary_->resized)) {
        try {
            ConvertText(*temporary_, source_);
        } catch (const std::exception&) {
            // A destructor cannot report it; the source keeps its text.
        }
    }
}

// The reference to a temporary ends with the converter.
TextAdapter& TextConverter::Current()
{
    if (temporary_)
        return *temporary_;
    return source_;
}

} // namespace hx::dm
