#include "bench/support/ratio.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

namespace hx::bench {
namespace {

/// A file of `sections` Z positions of one byte each, of one wavelength of light: the most planes
/// that a file of its size can hold.
TemporaryFile ManySectionsDv(std::int32_t sections)
{
    ByteWriter out(ByteOrder::Little);
    out.I32(1).I32(1).I32(sections).I32(0).Zeros(1024 - 16);
    out.Patch<std::uint16_t>(96, 0xC0A0).Patch<std::int16_t>(196, 1).Patch<std::int16_t>(198, 525);
    out.Zeros(std::size_t(sections));
    TemporaryFile file("bench", ".dv");
    File(file.Path(), File::Mode::Update).Write(out.Data());
    return file;
}

void ReadProperties(const std::filesystem::path& path)
{
    const auto stream = api::Stream::Create(u"HxStreamLib.HxStream");
    stream.Open(PathText(path), hxSTREAM_READ_PROPERTIES);
    stream.Read().Close();
}

/// Every frame is given its channel's name and wavelength, its colours and its Z.
void ReadPropertiesOfManyDvSections(benchmark::State& state)
{
    const TemporaryFile few = ManySectionsDv(20000);
    const TemporaryFile many = ManySectionsDv(200000);
    Compare(
        state, kLinearGrowth, [&] { ReadProperties(many.Path()); },
        [&] { ReadProperties(few.Path()); });
}
HX_BENCHMARK(ReadPropertiesOfManyDvSections);

} // namespace
} // namespace hx::bench
