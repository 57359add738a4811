#pragma once

// FITS files as the standard lays them out, made and taken apart without CFITSIO.

#include "interfaces/host/attributes.h"
#include "platform/base/byte_writer.h"
#include "tests/support/frame_labels.h"

namespace hx::test {

struct Hdu {
    /// Without trailing blanks, and without END.
    std::vector<std::string> cards;
    Bytes data;

    /// The trimmed value of a card, without its comment; empty if there is no such card.
    std::string ValueOf(std::string_view keyword) const;

    bool operator==(const Hdu&) const = default;
};

/// With the mandatory cards, followed by `cards`.
Hdu ImageHdu(bool isPrimary, int bitpix, const std::vector<int>& axes,
             const std::vector<std::string>& cards = {}, Bytes data = {});

template <class Sample>
Bytes BigEndian(std::initializer_list<Sample> samples)
{
    ByteWriter out(ByteOrder::Big);
    for (const Sample sample : samples)
        out.Write(sample);
    return out.Release();
}

std::vector<Hdu> HdusOf(const std::filesystem::path& file);

/// The samples, through the image's intensity calibration if it has one.
std::vector<double> CalibratedSamples(const api::Image& image);

struct FitsTest : StreamTest {
    FitsTest() : StreamTest(u"HxStreamLib.HxStreamFITS") {}

    std::filesystem::path FileOf(const std::vector<Hdu>& hdus,
                                 const std::string& name = "in.fits") const;
};

} // namespace hx::test
