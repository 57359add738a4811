/*
 * Converts between FITS files and lists of header-data units, in both directions. In memory a unit
 * has only its cards and its data; the END card and the padding to whole blocks are added on
 * writing and dropped on reading. The size of the data is not stored anywhere, so reading works it
 * out from the cards.
 */
#include "tests/HxStreamLib/formats/fits/fits_fixture.h"

#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "platform/base/byte_reader.h"
#include "platform/files/file.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx::test {
namespace {

constexpr std::size_t kBlock = 2880;

std::size_t PaddingAfter(std::size_t size)
{
    // The outer remainder makes a full block need nothing: 2880 gives 0, and 3000 gives 2760.
    return (kBlock - size % kBlock) % kBlock;
}

std::string Card(std::string_view keyword, int value)
{
    // The number ends in column 30, as FITS requires of fixed-format integers. The blanks up to 80
    // characters are added when the file is written.
    return fmt::format("{:8}= {:20}", keyword, value);
}

std::size_t DataSize(const Hdu& hdu)
{
    const int axes = LeadingInt(hdu.ValueOf("NAXIS"));
    // BITPIX is negative for floating point, so -32 with 5 x 4 pixels gives 4 x 20 = 80 bytes.
    // Without axes there is no data, where an empty product would leave one sample.
    std::size_t size = axes > 0 ? std::abs(LeadingInt(hdu.ValueOf("BITPIX"))) / 8 : 0;
    for (int i = 1; i <= axes; ++i)
        size *= LeadingInt(hdu.ValueOf(fmt::format("NAXIS{}", i)));
    return size;
}

} // namespace

std::string Hdu::ValueOf(std::string_view keyword) const
{
    for (const std::string_view card : cards) {
        // The padding to 8 characters and the equals sign keep NAXIS from matching NAXIS1.
        if (card.starts_with(fmt::format("{:8}=", keyword)))
            return std::string(Trim(card.substr(9, card.find(" /") - 9)));
    }
    return {};
}

// FITS prescribes the order of the first cards, so those of the caller come last. The data is
// stored as given and must already fit the axes and have its high bytes first.
Hdu ImageHdu(bool isPrimary, int bitpix, const std::vector<int>& axes,
             const std::vector<std::string>& cards, Bytes data)
{
    Hdu hdu{{isPrimary ? "SIMPLE  =                    T" : "XTENSION= 'IMAGE   '",
             Card("BITPIX", bitpix), Card("NAXIS", axes.size())},
            std::move(data)};
    for (int i = 0; const int length : axes)
        hdu.cards.push_back(Card(fmt::format("NAXIS{}", ++i), length));
    if (!isPrimary)
        hdu.cards.insert(hdu.cards.end(), {Card("PCOUNT", 0), Card("GCOUNT", 1)});
    hdu.cards.insert(hdu.cards.end(), cards.begin(), cards.end());
    return hdu;
}

std::vector<Hdu> HdusOf(const std::filesystem::path& file)
{
    const Bytes bytes = ReadWholeFile(file);
    std::vector<Hdu> hdus;
    // Units begin on whole blocks, so the position in the file is enough to find the padding.
    for (ByteReader in(bytes); !in.AtEnd(); in.Skip(PaddingAfter(in.Position()))) {
        Hdu& hdu = hdus.emplace_back();
        for (std::string_view card; (card = TrimRight(AsText(in.Take(80)))) != "END";) {
            // Blank cards are dropped, so a header may be shorter when written again.
            if (!card.empty())
                hdu.cards.emplace_back(card);
        }
        const ByteSpan data = in.Skip(PaddingAfter(in.Position())).Take(DataSize(hdu));
        hdu.data.assign(data.begin(), data.end());
    }
    return hdus;
}

std::vector<double> CalibratedSamples(const api::Image& image)
{
    const api::IntensityCalib calibration = image.IntensityCalibration();
    // Without a calibration the stored samples are already the values.
    if (!calibration)
        return Samples(image);
    return HXU::ToVector<double>(calibration.ConvertValues(HXU::MakeArray(Samples(image))));
}

std::filesystem::path FitsTest::FileOf(const std::vector<Hdu>& hdus, const std::string& name) const
{
    ByteWriter out;
    for (const auto& [cards, data] : hdus) {
        // Pads short cards but does not cut long ones: one of more than 80 characters would shift
        // all that follow.
        for (const std::string& card : cards)
            out.Text(fmt::format("{:80}", card));
        out.Text("END");
        // The blanks complete the END card as well as the block. A block is 36 cards, so there is
        // room for the whole card. Headers are padded with blanks, data with zeros.
        out.Text(std::string(PaddingAfter(out.Size()), ' ')).Append(data);
        out.Zeros(PaddingAfter(out.Size()));
    }
    return MakeFile(name, out.Data());
}

} // namespace hx::test
