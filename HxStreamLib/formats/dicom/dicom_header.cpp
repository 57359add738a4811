/*
 * Finds the pixels of a DICOM file and the few values needed to read them. ReadDicomHeader pulls
 * elements from an ElementScanner until the pixel data turns up, and TakeElement stores those it
 * knows in the header. The scanner remembers where each value ends, so a value may be read in part
 * or not at all before the next call. The transfer syntax is fed back into the scanner, because it
 * decides how the headers of the following elements are laid out. CheckSamples then refuses or
 * evens out what was collected.
 */
#include "HxStreamLib/formats/dicom/dicom_header.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/raster_file.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace hx::stream {
namespace {

/// The group in the high half, the element in the low half.
enum Tag : std::uint32_t {
    kTransferSyntax = 0x0002'0010,
    kSamplesPerPixel = 0x0028'0002,
    kPhotometricInterpretation = 0x0028'0004,
    kPlanarConfiguration = 0x0028'0006,
    kNumberOfFrames = 0x0028'0008,
    kRows = 0x0028'0010,
    kColumns = 0x0028'0011,
    kBitsAllocated = 0x0028'0100,
    kBitsStored = 0x0028'0101,
    kPixelRepresentation = 0x0028'0103,
    kPixelData = 0x7FE0'0010,
    kItem = 0xFFFE'E000,
    kSequenceEnd = 0xFFFE'E0DD,
};

constexpr std::uint16_t kMetaGroup = 0x0002;
constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint32_t kUndefinedLength = 0xFFFF'FFFF;
constexpr std::int64_t kPreambleBytes = 128;
constexpr std::string_view kMagic = "DICM";
constexpr std::uint32_t kLongestText = 128;

constexpr std::string_view kImplicitSyntax = "1.2.840.10008.1.2";

// Other compressed syntaxes need no entry: their pixel data has an undefined length, which
// ReadDicomHeader refuses.
constexpr std::pair<std::string_view, std::string_view> kRefusedSyntaxes[] = {
    {"1.2.840.10008.1.2.2", "big-endian"},
    {"1.2.840.10008.1.2.5", "run-length encoded"},
    {"1.2.840.10008.1.2.1.99", "deflated"},
};

/// The value representations that have two reserved bytes and a length of 32 bits.
constexpr std::string_view kLongForms[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                           "SV", "UC", "UN", "UR", "UT", "UV"};

struct Element {
    std::uint32_t tag = 0;
    std::uint32_t length = 0;
    /// Its writer did not know the representation, so what is nested in it is implicit.
    bool isUnknown = false;
};

/// Walks the elements of a data set. Only the few that are used need a type, so no dictionary does.
class ElementScanner {
public:
    explicit ElementScanner(const std::filesystem::path& path) : file_(path)
    {
        std::array<char, kMagic.size()> magic{};
        file_.SeekBuffered(kPreambleBytes);
        file_.ReadSome(AsMutableBytes(magic));
        // Without the magic after the preamble, the data set is taken to start at the first byte.
        // A file too short to hold it leaves zeros in the array and ends up here too.
        if (!std::ranges::equal(magic, kMagic))
            file_.SeekBuffered(0);
    }

    /// Moves to the value of the next element that is neither a sequence nor inside one.
    Element Next()
    {
        for (;;) {
            // On the first call there is no value to skip, and the scan stays where the
            // constructor left it.
            file_.SeekBuffered(valueEnd_.value_or(file_.Position()));
            const Element element = ReadElement();
            const bool isOpenEnded = element.length == kUndefinedLength;
            // An open-ended element has no end to jump to, so the scan steps into it and reads its
            // contents as elements. A sequence of known length is returned like any other element
            // and skipped whole by the next call.
            valueEnd_ = file_.Position() + (isOpenEnded ? 0 : element.length);
            // Open-ended pixel data is returned so that the caller can refuse it. Pixel data
            // inside an open-ended sequence is passed over, as it is not the image's own.
            if (depth_ == 0 && (!isOpenEnded || element.tag == kPixelData))
                return element;
            TrackNesting(element);
        }
    }

    void SetExplicit(bool isExplicit) { dataSetIsExplicit_ = isExplicit; }
    std::int64_t Position() const { return file_.Position(); }
    std::int64_t Remaining() const { return file_.Size() - file_.Position(); }

    std::int32_t Number(const Element& element)
    {
        // Too short a value gives 0 and is not read, which would run into the next element. Of
        // several numbers, the first counts.
        return element.length < sizeof(std::uint16_t) ? 0 : file_.Read<std::uint16_t>();
    }

    std::string Text(const Element& element)
    {
        // The cap keeps a damaged length from allocating gigabytes; Next skips the rest of the
        // value.
        std::string text(std::min(element.length, kLongestText), '\0');
        file_.ReadBuffered(AsMutableBytes(text));
        return std::string(Trim(UpToNul(text)));
    }

private:
    Element ReadElement()
    {
        std::uint8_t head[8];
        // Every element header takes at least 8 bytes, so fewer mean that the file ended before
        // its pixels.
        Require(file_.ReadSome(head) == sizeof head, kInvalidSource, "The file has no pixel data.");
        const auto group = Load<std::uint16_t>(head);
        const std::uint32_t tag = std::uint32_t{group} << 16 | Load<std::uint16_t>(head + 2);
        const std::string_view representation = AsText({head + 4, 2});
        // The bytes 28 00 10 00 55 53 02 00 are kRows, "US" and a length of 2. In the implicit
        // form, the last four bytes are all length.
        if (!IsExplicit(group, representation))
            return {tag, Load<std::uint32_t>(head + 4)};
        if (std::ranges::find(kLongForms, representation) == std::end(kLongForms))
            return {tag, Load<std::uint16_t>(head + 6)};
        // The last two bytes of the head are reserved here, and the length follows in four more.
        return {tag, file_.Read<std::uint32_t>(), representation == "UN"};
    }

    /// Where no transfer syntax says it, the first element of the group or the data set does.
    bool IsExplicit(std::uint16_t group, std::string_view representation)
    {
        // Items and delimiters have no representation in either form.
        if (group == kItemGroup || implicitDepth_)
            return false;
        // Kept apart because the meta group can be explicit while the data set after it is
        // implicit.
        std::optional<bool>& known = group == kMetaGroup ? metaIsExplicit_ : dataSetIsExplicit_;
        // Two capitals are taken for a representation. An implicit length would have to end in
        // such a pair, as 0x5355 or 21333 does for "US".
        if (!known)
            known =
                std::ranges::all_of(representation, [](char c) { return c >= 'A' && c <= 'Z'; });
        return *known;
    }

    /// Whatever has a length is skipped whole, so only open-ended sequences count.
    void TrackNesting(const Element& element)
    {
        if (element.tag == kSequenceEnd && depth_ > 0) {
            // Compared before the decrement, so the implicit form ends with the very sequence that
            // began it and not with one nested inside.
            if (implicitDepth_ == depth_--)
                implicitDepth_.reset();
        } else if (element.length == kUndefinedLength && element.tag != kItem) {
            ++depth_;
            // Set by the outermost such sequence alone, as elements read in the implicit form are
            // never marked unknown.
            if (element.isUnknown)
                implicitDepth_ = depth_;
        }
    }

    CHxRasterFile file_;
    std::optional<std::int64_t> valueEnd_;
    std::optional<bool> metaIsExplicit_;
    std::optional<bool> dataSetIsExplicit_;
    std::int64_t depth_ = 0;
    /// The depth of the sequence of unknown representation that the scan is in.
    std::optional<std::int64_t> implicitDepth_;
};

void TakeTransferSyntax(ElementScanner& scanner, std::string_view syntax)
{
    for (const auto& [refused, kind] : kRefusedSyntaxes) {
        if (syntax == refused)
            Throw(kInvalidSource, fmt::format("DICOM files that are {} cannot be read.", kind));
    }
    // Replaces any guess. Without a syntax, the first element of the data set decides.
    if (!syntax.empty())
        scanner.SetExplicit(syntax != kImplicitSyntax);
}

void TakeElement(DicomHeader& header, ElementScanner& scanner, const Element& element)
{
    switch (element.tag) {
    case kTransferSyntax:
        TakeTransferSyntax(scanner, scanner.Text(element));
        break;
    case kSamplesPerPixel:
        header.samplesPerPixel = scanner.Number(element);
        break;
    case kPhotometricInterpretation:
        header.isMonochrome = scanner.Text(element).starts_with("MONOCHROME");
        break;
    case kPlanarConfiguration:
        header.isPlanar = scanner.Number(element) == 1;
        break;
    case kNumberOfFrames:
        header.frames = LeadingInt(scanner.Text(element));
        break;
    case kRows:
        header.rows = scanner.Number(element);
        break;
    case kColumns:
        header.columns = scanner.Number(element);
        break;
    case kBitsAllocated:
        header.bitsAllocated = scanner.Number(element);
        break;
    case kBitsStored:
        header.bitsStored = scanner.Number(element);
        break;
    case kPixelRepresentation:
        header.isSigned = scanner.Number(element) == 1;
        break;
    }
}

void CheckSamples(DicomHeader& header)
{
    // Also refuses a file that does not give the bits, as the default is 0.
    if (header.bitsAllocated != 8 && header.bitsAllocated != 16) {
        Throw(kInvalidSource,
              fmt::format("DICOM samples of {} bits cannot be read.", header.bitsAllocated));
    }
    // Four samples were ARGB, CMYK or HSV, which no image holds as it is.
    if (header.samplesPerPixel != 1 && header.samplesPerPixel != 3) {
        Throw(kInvalidSource,
              fmt::format("DICOM pixels of {} samples cannot be read.", header.samplesPerPixel));
    }
    // More stored bits than allocated ones make no sense and count as not given.
    if (header.bitsStored > header.bitsAllocated)
        header.bitsStored = 0;
    header.isPlanar &= header.samplesPerPixel == 3;
}

} // namespace

DicomHeader ReadDicomHeader(const std::filesystem::path& path)
{
    ElementScanner scanner(path);
    DicomHeader header;
    Element element = scanner.Next();
    for (; element.tag != kPixelData; element = scanner.Next()) {
        // An empty element leaves the default in place, such as one frame.
        if (element.length > 0)
            TakeElement(header, scanner, element);
    }
    Require(element.length != kUndefinedLength, kInvalidSource,
            "DICOM files with compressed pixels cannot be read.");
    CheckSamples(header);
    // The scanner stands at the first pixel only as long as nothing has been read since Next
    // returned.
    header.pixelOffset = scanner.Position();
    // If 1000 bytes are announced but 600 are left, this is 600.
    header.pixelBytes = std::min<std::int64_t>(element.length, scanner.Remaining());
    return header;
}

} // namespace hx::stream
