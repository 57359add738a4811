/*
 * Reads the two parts of a Bio-Rad PIC file that are not pixels. ReadPicHeader decodes the fixed
 * header and refuses a file without the right id. ReadPicNotes walks the chain of notes from an
 * offset that the caller must work out, since it depends on the size of the planes, and keeps one
 * kind of comment and the distance axes, which TakeAxis splits into fields.
 */
#include "HxStreamLib/formats/pic/pic_header.h"

#include "HxStreamLib/core/messages.h"
#include "platform/base/byte_reader.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

constexpr std::size_t kFileIdOffset = 54;
constexpr std::uint16_t kFileId = 12345;

constexpr std::size_t kNoteBytes = 96;
constexpr std::size_t kNoteTextBytes = 80;
constexpr std::int16_t kCommentNote = 1;
constexpr std::int16_t kAxisNote = 20;
constexpr std::int16_t kChosenComment = 1;
constexpr std::int32_t kDistanceAxis = 1;

/// As in "AXIS_2 001 0.000000e+00 2.999667e-01 microns".
void TakeAxis(PicNotes& notes, std::string_view text)
{
    enum { kName, kKind, kOrigin, kIncrement, kUnit };
    const std::vector<std::string_view> fields = Split(text, ' ');
    // In the example "001" reads as 1, a distance axis. The pixel width is then field 3,
    // 0.2999667.
    if (fields.size() <= kUnit || LeadingInt(fields[kKind]) != kDistanceAxis)
        return;
    if (fields[kName] == "AXIS_2")
        notes.pixelWidth = LeadingDouble(fields[kIncrement]);
    else if (fields[kName] == "AXIS_3")
        notes.pixelHeight = LeadingDouble(fields[kIncrement]);
    else
        return;
    // The fields are views into text, so the difference of the pointers is the position of the
    // unit. Taking all from there keeps a unit of several words whole.
    notes.unit = Trim(text.substr(fields[kUnit].data() - text.data()));
}

} // namespace

PicHeader ReadPicHeader(const File& file)
{
    const Bytes bytes = file.ReadAt(0, PicHeader::kSize);
    ByteReader in(bytes);
    PicHeader header;
    header.width = in.I16();
    header.height = in.I16();
    header.planes = in.I16();
    header.hasNotes = in.Skip(4).I32() != 0;
    header.hasByteSamples = in.I16() != 0;
    Require(in.Seek(kFileIdOffset).U16() == kFileId, kInvalidSource,
            "The file is no Bio-Rad PIC file.");
    return header;
}

PicNotes ReadPicNotes(const File& file, std::uint64_t offset)
{
    PicNotes notes;
    std::uint8_t note[kNoteBytes];
    // A note without a successor is still used before the loop ends, while one that is cut short
    // is not.
    for (bool more = true; more && file.ReadSomeAt(offset, note) == kNoteBytes;
         offset += kNoteBytes) {
        // The fields read or skipped here fill the note exactly: 2 + 4 + 2 + 2 + 2 + 4 + 80 = 96
        // bytes.
        ByteReader in(note);
        more = in.Skip(2).I32() != 0;
        const std::int16_t status = in.Skip(2).I16();
        const std::int16_t type = in.I16();
        const std::string_view text = in.Skip(4).FixedText(kNoteTextBytes);
        if (type == kCommentNote && status == kChosenComment)
            notes.comment = text;
        else if (type == kAxisNote)
            TakeAxis(notes, text);
    }
    return notes;
}

} // namespace hx::stream
