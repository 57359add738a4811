/*
 * Times the reading of a signed 16-bit FITS stack through the stream against CFITSIO, on a file
 * with a handmade header.
 */
#include "bench/HxStreamLib/formats/stack_file.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"

#include <fmt/format.h>

// The platform has defined LONGLONG already, with the same width.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace hx::bench {
namespace {

// FITS files are made up of blocks of this many bytes, for the header as for the data.
constexpr std::size_t kBlock = 2880;

std::string Header()
{
    const auto card = [](std::string_view keyword, auto value) {
        // 8 + 2 + 20 + 50 characters make the 80 that a card must have.
        return fmt::format("{:8}= {:>20}{:50}", keyword, value, "");
    };
    const std::string cards = card("SIMPLE", 'T') + card("BITPIX", 16) + card("NAXIS", 3) +
                              card("NAXIS1", StackFile::kSide) + card("NAXIS2", StackFile::kSide) +
                              card("NAXIS3", StackFile::kPlanes) + "END";
    // Pads the cards with spaces to one full block, so that the pixels start at the next.
    return fmt::format("{:{}}", cards, kBlock);
}

void ReadWithCfitsio(const std::filesystem::path& path)
{
    constexpr std::size_t kSamples = StackFile::kPixelBytes / sizeof(short);
    const Memory samples = FreshMemory(StackFile::kPixelBytes);
    fitsfile* file = nullptr;
    int status = 0;
    // Takes the path literally, without CFITSIO's extended file name syntax. Once the status is
    // set, later calls do nothing, so one check at the end is enough.
    fits_open_diskfile(&file, path.c_str(), READONLY, &status);
    fits_read_img(file, TSHORT, 1, kSamples, nullptr, samples.get(), nullptr, &status);
    fits_close_file(file, &status);
    Require(status == 0, E_FAIL);
}

/// Signed samples are the dearest, since the stream has to make them unsigned.
void ReadSignedFitsStack(benchmark::State& state)
{
    // The last argument fills up the final data block.
    const StackFile file(".fits", AsBytes(Header()), kBlock - StackFile::kPixelBytes % kBlock);
    Compare(
        state, {1.2, "CFITSIO"}, [&] { file.ReadThroughStream(); },
        [&] { ReadWithCfitsio(file.Path()); });
}
HX_BENCHMARK(ReadSignedFitsStack);

} // namespace
} // namespace hx::bench
