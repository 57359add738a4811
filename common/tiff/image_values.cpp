/*
 * Carries what a directory's tags say about an image over to the host. Texts, record values and
 * lens data are set as properties and attributes, and a tag that is missing or empty leaves the
 * image as it was. Both forms of the image record run through SetRecordValues, which sends the
 * tint to the display as well. TableTint and DisplayLevels set nothing themselves but return what
 * they work out, for the caller to apply.
 */
#include "common/tiff/image_values.h"

#include "common/host_access/extended_properties.h"
#include "common/tiff/private_tags.h"
#include "interfaces/host/display_range.h"
#include "platform/base/byte_order.h"
#include "platform/text/encoding.h"

namespace hx::tiff {
namespace {

/// The extended property of an image that holds its copyright.
constexpr DISPID kCopyrightMember = 11691;
constexpr std::size_t kTintTableBytes = 768;
constexpr std::size_t kTintTableEntries = 256;
// The top bit of a byte, set from 128 upwards.
constexpr std::uint8_t kBright = 0x80;
constexpr double kLargestCode = 65535;

} // namespace

Variant AttributeValue(const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return FromWindows1252(*text);
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return *integer;
    // What is neither text nor integer must be a double; std::get throws for anything else.
    return std::get<double>(value);
}

void SetAuthorValues(const DirectoryTags& tags, const api::Image& image,
                     const api::Attributes& attributes)
{
    if (const std::string_view artist = tags.Text(TIFFTAG_ARTIST); !artist.empty())
        image.SetArtist(FromWindows1252(artist));
    if (const std::string_view copyright = tags.Text(TIFFTAG_COPYRIGHT); !copyright.empty())
        HXU::PutExtendedProperty(image.Raw(), kCopyrightMember,
                                 Variant(FromWindows1252(copyright)));
    for (const auto& [tag, name] :
         {std::pair{TIFFTAG_SOFTWARE, u"Software"}, std::pair{TIFFTAG_MAKE, u"Make"},
          std::pair{TIFFTAG_MODEL, u"Model"}}) {
        if (const std::string_view text = tags.Text(tag); !text.empty())
            attributes.SetValue(name, u"", Variant(FromWindows1252(text)));
    }
}

void SetImageTint(const api::Image& image, const api::Attributes& attributes, LONG tint)
{
    // The display and the attribute are set together, so that what is shown and what is recorded
    // agree.
    image.DisplayChannels().As<api::DisplayTint>().SetTint(tint);
    attributes.SetValue(u"Tint", u"", Variant(tint));
}

namespace {

// Returns whether a tint was set, so a missing record and a record without a tint both give false.
bool SetRecordValues(const std::optional<RecordValues>& record, const api::Image& image,
                     const api::Attributes& attributes)
{
    if (!record)
        return false;
    bool tinted = false;
    for (const auto& [name, value] : *record) {
        if (name == u"Tint") {
            // The record tables store the tint as a 32-bit integer, so this std::get finds its
            // type.
            SetImageTint(image, attributes, std::get<std::int32_t>(value));
            tinted = true;
        } else {
            attributes.SetValue(name, u"", AttributeValue(value));
        }
    }
    return tinted;
}

} // namespace

bool SetImageRecordValues(const DirectoryTags& tags, const api::Image& image,
                          const api::Attributes& attributes)
{
    return SetRecordValues(DecodeVersionedImageInfo(tags.Private(hxttIMAGE_INFO)), image,
                           attributes);
}

bool SetImageRecordValuesOfEitherForm(const DirectoryTags& tags, const api::Image& image,
                                      const api::Attributes& attributes)
{
    const TiffTagEntry& tag = tags.Private(hxttIMAGE_INFO);
    std::optional<RecordValues> record = DecodeVersionedImageInfo(tag);
    // The two forms differ in size, 1349 and 1352 bytes, so a tag can match only one of them.
    if (!record)
        record = DecodeImageInfo(tag);
    return SetRecordValues(record, image, attributes);
}

std::optional<LONG> TableTint(ByteSpan table)
{
    if (table.size() != kTintTableBytes)
        return std::nullopt;
    // The ramps follow one another, so their last entries are bytes 255, 511 and 767.
    const std::uint8_t red = table[kTintTableEntries - 1];
    const std::uint8_t green = table[2 * kTintTableEntries - 1];
    const std::uint8_t blue = table[3 * kTintTableEntries - 1];
    // One channel of 128 or more is enough, since the top bits are combined.
    if (!((red | green | blue) & kBright))
        return std::nullopt;
    // Red is the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
    return LONG(red | green << 8 | blue << 16);
}

void SetLensValues(const DirectoryTags& tags, const api::Attributes& attributes)
{
    const std::vector<double> lens = tags.Private(hxttLENS).Doubles(3);
    // In the order of the numbers in the tag. The loop below relies on there being no more of them
    // than names.
    constexpr std::u16string_view kLens[] = {u"EmissionWavelength", u"NumericalAperture",
                                             u"RefractiveIndex"};
    for (std::size_t i = 0; i < lens.size(); ++i)
        if (lens[i] > kNoLensValue)
            attributes.SetValue(kLens[i], u"", Variant(lens[i]));
}

std::optional<std::pair<double, double>> DisplayLevels(const DirectoryTags& tags, bool isFloat,
                                                       double minimum, double maximum)
{
    // In any type, the low and the high end are the first two 16-bit words.
    const Bytes& words = tags.Private(hxttDISPRANGETAG).data;
    if (words.size() < 2 * sizeof(std::uint16_t))
        return std::nullopt;
    const double low = Load<std::uint16_t>(&words[0]);
    const double high = Load<std::uint16_t>(&words[2]);
    // Two zeros mean that no range was set. Equal levels above 0 are let through.
    if ((low == 0 && high == 0) || high < low)
        return std::nullopt;
    // For integer data the codes are the levels, and `minimum` and `maximum` are not used.
    if (!isFloat)
        return std::pair{low, high};
    const double span = maximum - minimum;
    // Code 0 falls on the minimum and 65535 on the maximum. With values from 10 to 20, code 13107
    // gives 13107 * 10 / 65535 + 10 = 12.
    return std::pair{low * span / kLargestCode + minimum, high * span / kLargestCode + minimum};
}

} // namespace hx::tiff
