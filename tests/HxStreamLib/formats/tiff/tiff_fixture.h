#pragma once

// TIFF files made and taken apart with libtiff alone.

#include "interfaces/HxStreamLib/tiff_tags.types.h"
#include "interfaces/host/attributes.h"
#include "tests/support/streams.h"

#include <tiffio.h>

#include <memory>

namespace hx::test {

/// A tag that libtiff does not know.
struct RawTag {
    std::uint32_t number;
    TIFFDataType type;
    Bytes data;
};

RawTag TextTag(std::uint32_t number, std::string_view text);

/// Marks a file as one of our own.
extern const RawTag kMarker;
/// The same mark under the number that older files give it.
extern const RawTag kOlderMarker;

template <class Number>
RawTag NumberTag(std::uint32_t number, TIFFDataType type, const std::vector<Number>& values)
{
    return {number, type, {AsBytes(values).begin(), AsBytes(values).end()}};
}

struct Page {
    int width = 37;
    int height = 29;
    int bits = 8;
    int samples = 1;
    int format = SAMPLEFORMAT_UINT;
    /// By default grey for one sample, and else RGB.
    int photometric = -1;
    bool planar = false;
    bool tiled = false;
    int rowsPerStrip = 5;
    /// Stores the last strip or tile first.
    bool backwards = false;
    int compression = COMPRESSION_NONE;
    int subfileType = 0;
    std::vector<RawTag> tags;
    /// Sets further fields.
    std::function<void(TIFF*)> more;
};

/// The image that pages like this one give. Each directory of a file has a pattern of its own.
api::Image ExpectedImage(const Page& page, int frames = 1, int firstDirectory = 0);

/// Attributes by name.
using Values = std::vector<std::pair<std::u16string, Variant>>;

void SetAll(const api::Attributes& attributes, const Values& values);
/// These values, and no others.
void ExpectExactly(const api::Attributes& attributes, const Values& values);

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

TiffHandle OpenDirectory(const std::filesystem::path& file, int directory = 0);

/// The bytes of a tag that libtiff does not know; none if the directory lacks it.
Bytes TagBytes(const std::filesystem::path& file, std::uint32_t tag, int directory = 0);

template <class T>
T FieldOf(const std::filesystem::path& file, std::uint32_t tag, int directory = 0)
{
    T value{};
    TIFFGetField(OpenDirectory(file, directory).get(), tag, &value);
    return value;
}

struct TiffTest : StreamTest {
    TiffTest();

    /// `mode` is libtiff's: "wb" is big-endian, and "w8" BigTIFF.
    std::filesystem::path Build(const std::vector<Page>& pages, const char* mode = "wl",
                                const char* name = "built.tif") const;
};

} // namespace hx::test
