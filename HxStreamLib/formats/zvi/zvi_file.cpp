/*
 * Reads a ZVI compound file into sizes, scaling and a place for each image item. The constructor
 * does the parsing in a fixed order: thumbnail size, scaling, then the items, which ReadItem
 * appends to items_ while it widens largest_. Varies needs the complete list, so the three flags
 * that LabelsOf consults are set last. root_ stays open afterwards because ReadThumbnail goes back
 * to its stream on request.
 */
#include "HxStreamLib/formats/zvi/zvi_file.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/formats/zvi/zvi_record.h"
#include "platform/base/byte_reader.h"
#include "platform/text/numbers.h"

namespace hx::stream {
namespace {

constexpr char16_t kThumbnail[] = u"Thumbnail";
constexpr char16_t kContents[] = u"Contents";

constexpr std::int32_t kItemVersions[] = {0x30001001, 0x30001003};
constexpr std::size_t kCoordinateBytes = 5 * sizeof(std::int32_t);

// Places in the thumbnail's stream.
constexpr std::size_t kBitmapOffset = 24;
// A bitmap file has its width 18 bytes in, after 14 bytes of file header and the 4-byte size of
// the next header, so the place is 24 + 18 = 42. The height follows it.
constexpr std::size_t kBitmapSizeOffset = 42;
constexpr std::size_t kBitmapHeadersEnd = 82;

ZviFile::Size ReadThumbnailSize(const ByteStream& thumbnail)
{
    std::uint8_t headers[kBitmapHeadersEnd];
    if (thumbnail.ReadSome(headers) < sizeof headers)
        return {};
    ByteReader in(headers);
    in.Seek(kBitmapSizeOffset);
    // Braces evaluate from left to right, so the width is read before the height.
    return {.width = in.I32(), .height = in.I32()};
}

/// Each axis has a scale, a number, a unit and two more numbers.
ZviFile::Scaling ReadScaling(const Storage& image)
{
    const Storage storage = image.TryOpenStorage(u"Scaling");
    const ByteStream contents = storage ? storage.TryOpenStream(kContents) : ByteStream();
    if (!contents)
        return {};
    ZviRecordReader record(contents);
    ZviFile::Scaling scaling;
    record.Skip(3);
    scaling.x = record.Real();
    record.Skip(1);
    scaling.unit = record.Text();
    record.Skip(2);
    scaling.y = record.Real();
    return scaling;
}

} // namespace

ZviFile::ZviFile(const std::filesystem::path& path)
    : root_(Storage::Open(path)), thumbnailSize_(ReadThumbnailSize(root_.OpenStream(kThumbnail)))
{
    const Storage image = root_.OpenStorage(u"Image");
    scaling_ = ReadScaling(image);
    // ItemCount() is the number of the next item, as ReadItem appends one entry at each call.
    // Without that the loop would open the same item for ever. The first missing number ends it:
    // with items 0, 1 and 3, two are read.
    while (const Storage item = image.TryOpenStorage(u"Item(" + FormatInteger(ItemCount()) + u")"))
        ReadItem(item.OpenStream(kContents));
    Require(!items_.empty(), kInvalidSource, "The file has no image item.");

    zVaries_ = Varies(&Coordinates::z);
    channelVaries_ = Varies(&Coordinates::channel);
    timeVaries_ = Varies(&Coordinates::time);
}

FrameLabels ZviFile::LabelsOf(std::int32_t item) const
{
    const std::optional<Coordinates>& place = items_.at(item);
    FrameLabels labels;
    if (place && zVaries_)
        labels.z = place->z;
    // Widened before the 1 is added, so that the largest 32-bit index does not overflow.
    if (place && channelVaries_)
        labels.channelName = NumberedChannelName(std::int64_t{place->channel} + 1);
    if (place && timeVaries_)
        labels.timePoint = place->time / kSecondsPerDay;
    return labels;
}

Bytes ZviFile::ReadThumbnail() const
{
    Bytes bytes = root_.ReadStream(kThumbnail);
    // The minimum keeps the erasure within a stream shorter than the offset, which then gives no
    // bytes.
    bytes.erase(bytes.begin(), bytes.begin() + std::min(bytes.size(), kBitmapOffset));
    return bytes;
}

void ZviFile::ReadItem(const ByteStream& contents)
{
    ZviRecordReader record(contents);
    // A first field that is not a kLong reads as 0, which is not in the list, and so is refused
    // too.
    Require(std::ranges::count(kItemVersions, record.Integer()) > 0, kInvalidSource,
            "An image item is of an unknown version.");
    record.Skip(3);
    largest_.width = std::max(largest_.width, record.Integer());
    largest_.height = std::max(largest_.height, record.Integer());
    record.Skip(1);
    // Of 8-bit grey (3) and 16-bit grey (4) items the file counts as 4, so the wider samples
    // decide.
    largest_.pixelFormat = std::max(largest_.pixelFormat, record.Integer());
    record.Skip(3);

    // Appended even if no coordinates follow, to keep the index in items_ equal to the item's
    // number.
    std::optional<Coordinates>& place = items_.emplace_back();
    if (const Bytes blob = record.Blob(); blob.size() >= kCoordinateBytes) {
        ByteReader in(blob);
        in.Skip(2 * sizeof(std::int32_t));
        place = {.z = in.I32(), .channel = in.I32(), .time = in.I32()};
    }
}

bool ZviFile::Varies(std::int32_t Coordinates::*index) const
{
    const Coordinates* previous = nullptr;
    for (const std::optional<Coordinates>& place : items_) {
        if (!place)
            continue;
        // Comparing neighbours is enough: if no item differs from the one before it, all are
        // equal. Items without coordinates are passed over.
        if (previous && previous->*index != *place.*index)
            return true;
        previous = &*place;
    }
    return false;
}

} // namespace hx::stream
