#include "HxStreamLib/metadata/iptc.h"

#include "HxStreamLib/metadata/attribute_target.h"
#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <algorithm>

namespace hx::stream {
namespace {

constexpr std::u16string_view kCollection = u"Adobe IPTC";
constexpr std::u16string_view kGroup = u"IPTC";
constexpr std::u16string_view kCopyright = u"Copyright";
constexpr std::u16string_view kListSeparator = u", ";

constexpr std::uint16_t kIptcResource = 0x0404;
constexpr std::uint8_t kDatasetMark = 0x1C;
constexpr std::uint8_t kApplicationRecord = 2;

constexpr int kUrgency = 10;
constexpr int kRightsNotice = 116;
constexpr int kCaption = 120;
/// The version of the record, and references that mean nothing to a reader.
constexpr int kSkippedDatasets[] = {0, 3, 4, 8, 12};

std::optional<ByteSpan> FindIptcRecord(ByteSpan resources)
{
    // Four bytes of signature, two of id, at least two of name and four of size.
    constexpr std::size_t kSmallestBlock = 12;
    ByteReader in(resources, ByteOrder::Big);
    while (in.Remaining() >= kSmallestBlock && AsText(in.Take(4)) == "8BIM") {
        const std::uint16_t id = in.U16();
        // With its length, the name takes an even number of bytes.
        const std::size_t nameBytes = in.U8() | 1;
        // A name of 4 characters takes 5 bytes after its length byte, and an empty one takes 1,
        // the padding. The size must fit behind it.
        if (in.Remaining() < nameBytes + sizeof(std::uint32_t))
            break;
        const std::uint32_t size = in.Skip(nameBytes).U32();
        // A block that claims more than 65535 bytes, or more than are left, ends the search.
        if (size > UINT16_MAX || size > in.Remaining())
            break;
        const ByteSpan data = in.Take(size);
        if (id == kIptcResource)
            return data;
        // Data of odd size is followed by a padding byte. It may be missing at the end of the
        // resources, hence the minimum.
        in.Skip(std::min(in.Position() % 2, in.Remaining()));
    }
    return std::nullopt;
}

/// A text that several datasets add to, and that is stored only if its main one has.
struct MergedText {
    std::u16string text;
    bool changed = false;

    void AddUnlessEqual(std::u16string_view separator, std::u16string_view value)
    {
        // The text starts as what the image already has, so a caption equal to it but for case is
        // not added again and causes no write.
        if (EqualsNoCase(text, value))
            return;
        AppendListed(text, separator, value);
        changed = true;
    }
};

/// The values of the datasets that share the name of one attribute.
struct ValueList {
    std::u16string_view property;
    std::u16string values = {};
    bool isImageProperty = false;
};

class RecordReader {
public:
    // The configuration and the image are held by reference and must outlive the reader. The
    // description and the notice start from the image's present values, so new text adds to them.
    RecordReader(CHxStreamFilePropInfo& configuration, const api::Image& image, LONG frame,
                 IptcDates dates)
        : configuration_(configuration),
          collection_(configuration.FindOrAddCollection(kCollection)),
          image_(image),
          target_(image, frame, kGroup),
          dates_(dates),
          description_{image.Description()},
          notice_{As<std::u16string>(target_.Of(true).Value(kCopyright))}
    {
    }

    /// A record that is cut short keeps the attributes before the cut, but no merged text.
    void Read(ByteSpan record)
    {
        ByteReader in(record, ByteOrder::Big);
        // A dataset starts with its mark, record, number and a big-endian size: 1C 02 78 00 05 is
        // dataset 120 of the application record, with 5 bytes of data.
        while (!in.AtEnd() && in.U8() == kDatasetMark) {
            // Another record ends the loop in the normal way, and merged texts are stored. If the
            // bytes end right after the mark, the next test returns instead.
            if (!in.AtEnd() && in.U8() != kApplicationRecord)
                break;
            // The number and the size take 3 bytes. Returning here or below, unlike the break
            // above, passes over StoreMergedTexts.
            if (in.Remaining() < sizeof(std::uint8_t) + sizeof(std::uint16_t))
                return;
            const int dataset = in.U8();
            const std::size_t size = in.U16();
            if (size > in.Remaining())
                return;
            TakeDataset(dataset, in.Take(size));
        }
        StoreMergedTexts();
    }

private:
    void TakeDataset(int dataset, ByteSpan data)
    {
        if (std::ranges::count(kSkippedDatasets, dataset) > 0)
            return;
        const auto type =
            dataset == kUrgency ? FilePropertyType::Integer : FilePropertyType::String;
        const FilePropertyInfo* item =
            configuration_.ResolvePropertyById(collection_, dataset, {.type = type});
        if (!item)
            return;

        const std::u16string text = FromWindows1252(UpToNul(AsText(data)));
        // The type configured for the item decides, not the one passed in above, so a text dataset
        // can be stored as a date.
        if (item->type == FilePropertyType::String)
            TakeText(dataset, *item, text);
        else if (item->type == FilePropertyType::Date)
            TakeDate(*item, text);
        else if (!data.empty())
            target_.Store(*item, LONG{data[0]});
    }

    void TakeText(int dataset, const FilePropertyInfo& item, std::u16string_view text)
    {
        const bool isRights = EqualsNoCase(item.property, kCopyright);
        const auto list = std::ranges::find_if(lists_, [&](const ValueList& list) {
            return EqualsNoCase(list.property, item.property);
        });

        // The order of the cases matters. The caption and the rights notice go unlabelled into
        // their own texts; other datasets mapped to the same two attributes must be caught next,
        // or they would overwrite them in Store.
        if (JoinsDescription(item) && dataset == kCaption) {
            description_.AddUnlessEqual(kLineBreak, text);
        } else if (isRights && dataset == kRightsNotice) {
            notice_.AddUnlessEqual(kListSeparator, text);
        } else if (JoinsDescription(item) || isRights) {
            // Leaves description_.changed as it is, so these lines reach the image just when a
            // caption has changed the text.
            AppendListed(description_.text, kLineBreak, LabelledLine(item, text));
        } else if (list != std::end(lists_)) {
            AppendListed(list->values, kListSeparator, text);
            // A list is stored in one place, so the last dataset that joins it decides between
            // image and frame.
            list->isImageProperty = item.isImageProperty;
        } else {
            target_.Store(item, text);
        }
    }

    /// CCYYMMDD is a date, and a text of any other length stays a text.
    void TakeDate(FilePropertyInfo item, std::u16string_view text)
    {
        // The item is a copy, so clearing the flag does not touch the configuration. With
        // AlwaysInIptcGroup even a standard date goes into the IPTC group.
        item.isStandard &= dates_ == IptcDates::AsConfigured;
        if (text.size() != 8)
            return target_.Store(item, text);
        // "20040731" gives 2004, 7 and 31. Eight characters that make no date are dropped.
        const std::optional<DATE> date = DateFromCalendar({
            .year = LeadingInt(text.substr(0, 4)),
            .month = LeadingInt(text.substr(4, 2)),
            .day = LeadingInt(text.substr(6, 2)),
        });
        if (date)
            target_.Store(item, Variant::Date(*date));
    }

    void StoreMergedTexts() const
    {
        if (description_.changed)
            image_.SetDescription(description_.text);
        if (notice_.changed)
            target_.Of(true).SetValue(kCopyright, u"", notice_.text);
        for (const auto& [property, values, isImageProperty] : lists_) {
            if (values.empty())
                continue;
            const api::Attributes& attributes = target_.Of(isImageProperty);
            // Joins the new values to those already in the group: "cell" with "nucleus" and "axon"
            // becomes "cell, nucleus, axon".
            auto joined = As<std::u16string>(attributes.Value(property, kGroup));
            AppendListed(joined, kListSeparator, values);
            attributes.SetValue(property, kGroup, joined);
        }
    }

    CHxStreamFilePropInfo& configuration_;
    const int collection_;
    const api::Image& image_;
    // Must be declared before notice_, which is initialised by reading through it, as members are
    // built in order of declaration.
    const AttributeTarget target_;
    const IptcDates dates_;

    MergedText description_;
    MergedText notice_;
    // The names must match the configured property names, but for case. Any other property that
    // occurs twice is stored twice, by separate calls.
    ValueList lists_[2] = {{u"Categories"}, {u"Keywords"}};
};

} // namespace

void ReadIptc(ByteSpan resources, CHxStreamFilePropInfo& configuration, const api::Image& image,
              LONG frame, IptcDates dates)
{
    // Resources without an IPTC record leave the image and the configuration untouched, as the
    // collection is looked up or added just when a RecordReader is built.
    if (const std::optional<ByteSpan> record = FindIptcRecord(resources))
        RecordReader(configuration, image, frame, dates).Read(*record);
}

} // namespace hx::stream
